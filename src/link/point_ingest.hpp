#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/clock.hpp"
#include "common/live_point.hpp"
#include "common/shared_value.hpp"
#include "display/hand_over_list.hpp"
#include "link/point_stream.hpp"
#include "link/record_writer.hpp"
#include "logging/repeat_limit.hpp"
#include "thinning/node_dic_list.hpp"
#include "types/cloud_extent.hpp"

namespace tervalo::link {

// What the point thread reads afresh for each datagram.
struct IngestSwitches {
    bool record = false;     // the save switch is on and the phone's storage is not full
    std::string recordPath;  // the run's point record file (app data folder + mobileSavePath)
    // Recording is wanted but the storage is full: the admitted points count as not recorded.
    bool withheld = false;
    float resolution = 0.01f;
};

// Counters of the point stream, read by any thread. A datagram is counted once it is fully
// handled: its points handed over and, with recording on, its records in the file.
struct PointStreamCounters {
    std::atomic<uint64_t> pointDatagrams{0}, pointsReceived{0}, pointsAdmitted{0};
    std::atomic<uint64_t> pointsRejected{0}, pointDatagramFailures{0};
    // The record file's writer: records written and lost, and waits of the point thread for it.
    RecordCounters records;
};

// The point thread's work on one datagram: decode, cell test and admit, record append, extent,
// hand-over. The production point thread and the benchmarks run this same class.
//
// The records go to a writer thread that keeps the run's file open and gathers them into large
// writes; the point thread waits for it only when a run's file is opened (so that a file that
// cannot be opened drops the datagram, as it always has) and when its bounded queue is full.
// A datagram that arrives while recording is on is admitted only when it can be recorded: one
// without a run file is dropped, so that no cell is taken whose points are not in the file.
class PointIngest {
public:
    PointIngest(thinning::NodeDicList& cells, display::HandOverList& handOver,
                SharedValue<CloudExtent>& extent, std::atomic<bool>& pointCloudIsReceive,
                const Clock& clock, RecordWriter::Limits recordLimits = {});

    // Handles one datagram. Returns false when it could not be handled (logged, counted).
    bool handle(std::span<const std::byte> datagram, const IngestSwitches& switches);
    // Waits until every record of the datagrams handled so far is in the file.
    void flushRecords() { writer_.flush(); }

    PointStreamCounters counters;
    // A record write found the storage (or the file-size limit) full.
    std::atomic<bool> storageFull{false};
    // The failed datagrams' lines, at most one a second.
    logging::RepeatLimit failureLog{"[PCRError]pointCloudData process error:"};

private:
    // Running totals of the point thread, published to `counters` in datagram order.
    struct Totals {
        uint64_t datagrams = 0, received = 0, admitted = 0, rejected = 0, failures = 0;
    };

    bool fail(const std::string& error);
    // Drops the datagram unadmitted and counts it as failed (`fail` logs the error first).
    bool drop();
    // Queues the datagram's records and publishes the totals once they are in the file.
    void count(std::span<const std::byte> records);

    PointDatagramProcessor processor_;
    display::HandOverList& handOver_;
    SharedValue<CloudExtent>& extent_;
    std::atomic<bool>& pointCloudIsReceive_;
    const Clock& clock_;
    std::vector<LivePoint> vertices_;
    std::vector<std::byte> records_;
    int64_t lastNoPathLogMs_ = INT64_MIN / 2;
    Totals totals_;
    // Last: it ends (writing what it holds and publishing the last totals) before the rest goes.
    RecordWriter writer_;
};

// Takes the cells of a run's point records (whole 20-byte records; a trailing part is ignored)
// at the cell size `resolution`, as the point path would have taken them from the datagrams
// they came from. Returns the number of cells taken.
size_t admitRecordedCells(thinning::NodeDicList& cells, std::span<const std::byte> records,
                          float resolution);

}  // namespace tervalo::link
