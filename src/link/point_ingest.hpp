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
#include "display/node_dic_list.hpp"
#include "link/point_stream.hpp"

namespace tervalo::link {

// The cloud's extent in the scene frame, published whole. `getAxis`: it holds at least one
// point. maxAxisValue and minAxisValue copy the height range (scene y).
struct CloudExtent {
    float maxAxisX = 0, maxAxisY = 0, maxAxisZ = -99999;
    float minAxisX = 0, minAxisY = 0, minAxisZ = 99999;
    float maxAxisValue = 0, minAxisValue = 0;
    bool getAxis = false;

    // The extent after pointClear.
    static CloudExtent cleared() {
        CloudExtent e;
        e.maxAxisX = e.maxAxisY = e.maxAxisZ = -99999;
        e.minAxisX = e.minAxisY = e.minAxisZ = 99999;
        return e;
    }
};

// What the point thread reads afresh for each datagram.
struct IngestSwitches {
    bool record = false;     // the save switch is on and the phone's storage is not full
    std::string recordPath;  // the run's point record file (app data folder + mobileSavePath)
    float resolution = 0.01f;
};

// Counters of the point stream, read by any thread.
struct PointStreamCounters {
    std::atomic<uint64_t> pointDatagrams{0}, pointsReceived{0}, pointsAdmitted{0};
    std::atomic<uint64_t> pointsRejected{0}, pointDatagramFailures{0};
};

// The point thread's work on one datagram: decode, cell test and admit, record append, extent,
// hand-over. The production point thread and the benchmarks run this same class.
class PointIngest {
public:
    PointIngest(display::NodeDicList& cells, display::HandOverList& handOver,
                SharedValue<CloudExtent>& extent, std::atomic<bool>& pointCloudIsReceive,
                const Clock& clock);

    // Handles one datagram. Returns false when it could not be handled (logged, counted).
    bool handle(std::span<const std::byte> datagram, const IngestSwitches& switches);

    PointStreamCounters counters;
    // A record write found the storage (or the file-size limit) full.
    std::atomic<bool> storageFull{false};

private:
    bool fail(const std::string& error);

    PointDatagramProcessor processor_;
    display::HandOverList& handOver_;
    SharedValue<CloudExtent>& extent_;
    std::atomic<bool>& pointCloudIsReceive_;
    const Clock& clock_;
    std::vector<LivePoint> vertices_;
    std::vector<std::byte> records_;
    int64_t lastNoPathLogMs_ = INT64_MIN / 2;
};

}  // namespace tervalo::link
