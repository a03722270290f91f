#include "link/point_ingest.hpp"

#include <algorithm>

#include "link/record_file.hpp"
#include "logging/logger.hpp"
#include "net/point_datagram.hpp"

namespace tervalo::link {

PointIngest::PointIngest(thinning::NodeDicList& cells, display::HandOverList& handOver,
                         SharedValue<CloudExtent>& extent, std::atomic<bool>& pointCloudIsReceive,
                         const Clock& clock, RecordWriter::Limits recordLimits)
    : processor_(cells),
      handOver_(handOver),
      extent_(extent),
      pointCloudIsReceive_(pointCloudIsReceive),
      clock_(clock),
      writer_("Point Cloud Data", PointFileRecordSize, counters.records, storageFull,
              recordLimits) {
    vertices_.reserve(net::MaxPointsPerDatagram);
    records_.reserve(net::MaxPointsPerDatagram * PointFileRecordSize);
}

bool PointIngest::fail(const std::string& error) {
    failureLog.error(clock_.steadyMs(), "[PCRError]pointCloudData process error:" + error);
    extent_.update([](CloudExtent& e) { e.getAxis = false; });
    pointCloudIsReceive_ = false;
    ++totals_.failures;
    ++totals_.datagrams;
    count({});
    return false;
}

// The totals go with the datagram's records and are published once those are in the file, so a
// reader of the counters finds every counted record there.
void PointIngest::count(std::span<const std::byte> records) {
    writer_.append(records, [this, t = totals_] {
        counters.pointDatagrams = t.datagrams;
        counters.pointsReceived = t.received;
        counters.pointsAdmitted = t.admitted;
        counters.pointsRejected = t.rejected;
        counters.pointDatagramFailures = t.failures;
    });
}

bool PointIngest::handle(std::span<const std::byte> datagram, const IngestSwitches& switches) {
    // Recording follows the switches datagram by datagram: the first datagram with recording on
    // opens (creates) the run's file, and it stays open while the path stays the same.
    bool record = switches.record;
    if (record && switches.recordPath.empty()) {
        // No run name: nothing can be recorded. Said at most once a second.
        const int64_t now = clock_.steadyMs();
        if (now - lastNoPathLogMs_ >= 1000) {
            logging::error(
                "[PCRError]pointCloudData process error:no run file name, the points are not "
                "recorded");
            lastNoPathLogMs_ = now;
        }
        record = false;
    }
    if (!record) {
        writer_.close();
    } else if (writer_.path() != switches.recordPath) {
        if (auto error = writer_.open(switches.recordPath)) return fail(*error);
    }
    pointCloudIsReceive_ = true;

    PointDatagramResult result;
    if (auto error = processor_.process(datagram, switches.resolution, record, result, vertices_,
                                        records_)) {
        return fail(*error);
    }
    totals_.received += result.points;
    totals_.admitted += result.admitted;
    totals_.rejected += result.rejected;

    extent_.update([&](CloudExtent& e) {
        if (result.hasExtent) {
            e.maxAxisX = std::max(e.maxAxisX, result.maxX);
            e.minAxisX = std::min(e.minAxisX, result.minX);
            e.maxAxisY = std::max(e.maxAxisY, result.maxY);
            e.minAxisY = std::min(e.minAxisY, result.minY);
            e.maxAxisZ = std::max(e.maxAxisZ, result.maxZ);
            e.minAxisZ = std::min(e.minAxisZ, result.minZ);
            e.getAxis = true;
        }
        e.maxAxisValue = e.maxAxisY;
        e.minAxisValue = e.minAxisY;
    });

    if (!vertices_.empty()) handOver_.append(vertices_.data(), vertices_.size());
    vertices_.clear();
    ++totals_.datagrams;
    count(records_);
    records_.clear();
    return true;
}

}  // namespace tervalo::link
