#include "link/point_ingest.hpp"

#include <algorithm>
#include <array>
#include <cstring>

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
    return drop();
}

bool PointIngest::drop() {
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
    const bool record = switches.record;
    if (record && switches.recordPath.empty()) {
        // Recording is on but the run has no name: the datagram is dropped before its cells are
        // taken, as when the run's file cannot be opened, so that a later datagram with the name
        // admits and records those points. Said at most once a second.
        const int64_t now = clock_.steadyMs();
        if (now - lastNoPathLogMs_ >= 1000) {
            logging::error(
                "[PCRError]pointCloudData process error:no run file name, the points are not "
                "recorded");
            lastNoPathLogMs_ = now;
        }
        writer_.close();
        return drop();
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
    // Their cells are taken with no record in the file: each is a point not recorded.
    if (!record && switches.withheld) counters.records.recordsLost += result.admitted;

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

// A record holds the label, then the scene's x, y, z (the scanner's x, z, y) and the colour; the
// cell is that of the scanner-frame point, as in the datagram.
size_t admitRecordedCells(thinning::NodeDicList& cells, std::span<const std::byte> records,
                          float resolution) {
    constexpr size_t Batch = 4096;
    const CellGrid grid(resolution);
    std::vector<thinning::CellKey> keys(Batch);
    std::vector<uint8_t> admitted(Batch);
    size_t taken = 0;
    const size_t n = records.size() / PointFileRecordSize;
    for (size_t start = 0; start < n; start += Batch) {
        const size_t end = std::min(n, start + Batch);
        size_t m = 0;
        for (size_t i = start; i < end; ++i) {
            const std::byte* record = records.data() + i * PointFileRecordSize;
            std::array<float, 4> point{};  // scanner x, y, z; the colour is not needed
            std::memcpy(&point[0], record + 4, 4);
            std::memcpy(&point[1], record + 12, 4);
            std::memcpy(&point[2], record + 8, 4);
            m += grid.cellOf(reinterpret_cast<const std::byte*>(point.data()), keys[m]);
        }
        taken += cells.admitBatch(keys.data(), m, admitted.data(), resolution);
    }
    return taken;
}

}  // namespace tervalo::link
