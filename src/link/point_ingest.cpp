#include "link/point_ingest.hpp"

#include <algorithm>

#include "link/record_file.hpp"
#include "logging/logger.hpp"
#include "net/point_datagram.hpp"

namespace tervalo::link {

PointIngest::PointIngest(display::NodeDicList& cells, display::HandOverList& handOver,
                         SharedValue<CloudExtent>& extent, std::atomic<bool>& pointCloudIsReceive,
                         const Clock& clock)
    : processor_(cells),
      handOver_(handOver),
      extent_(extent),
      pointCloudIsReceive_(pointCloudIsReceive),
      clock_(clock) {
    vertices_.reserve(net::MaxPointsPerDatagram);
    records_.reserve(net::MaxPointsPerDatagram * PointFileRecordSize);
}

// Counted once the datagram is fully handled, so a reader of the counter sees its effects.
bool PointIngest::fail(const std::string& error) {
    logging::error("[PCRError]pointCloudData process error:" + error);
    extent_.update([](CloudExtent& e) { e.getAxis = false; });
    pointCloudIsReceive_ = false;
    ++counters.pointDatagramFailures;
    ++counters.pointDatagrams;
    return false;
}

bool PointIngest::handle(std::span<const std::byte> datagram, const IngestSwitches& switches) {
    // Recording follows the switches datagram by datagram; the file is open for this one only.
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
    RecordFile file;
    if (record) {
        if (auto error = file.open(switches.recordPath, PointFileRecordSize)) return fail(*error);
    }
    pointCloudIsReceive_ = true;

    PointDatagramResult result;
    if (auto error = processor_.process(datagram, switches.resolution, record, result, vertices_,
                                        records_)) {
        return fail(*error);
    }
    counters.pointsReceived += result.points;
    counters.pointsAdmitted += result.admitted;
    counters.pointsRejected += result.rejected;

    if (record && !records_.empty()) {
        auto error = file.write(records_);
        if (!error) error = file.close();
        if (error) {
            if (isStorageFull(file.lastError())) storageFull = true;
            logging::error(std::string("[BinaryWriterError] Binary Writer ") +
                           (file.created() ? "OpenOrCreate" : "Append") +
                           " Point Cloud Data Error : " + *error);
        }
    }
    file.close();
    records_.clear();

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
    ++counters.pointDatagrams;
    return true;
}

}  // namespace tervalo::link
