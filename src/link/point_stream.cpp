#include "link/point_stream.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "net/point_datagram.hpp"

namespace tervalo::link {

namespace {
// Colour bytes as v / 255, looked up: the same floats as the division, without four divisions
// per admitted point.
const std::array<float, 256> ByteToUnit = [] {
    std::array<float, 256> table{};
    for (int v = 0; v < 256; ++v) table[static_cast<size_t>(v)] = static_cast<float>(v) / 255.0f;
    return table;
}();
}  // namespace

std::optional<std::string> PointDatagramProcessor::process(std::span<const std::byte> datagram,
                                                           float r, bool record,
                                                           PointDatagramResult& result,
                                                           std::vector<LivePoint>& admittedOut,
                                                           std::vector<std::byte>& recordsOut) {
    result = {};
    if (datagram.size() < net::PointRecordSize) {
        return "a datagram of " + std::to_string(datagram.size()) + " bytes has no label";
    }
    result.label = net::readU32(datagram.data() + 12);
    const size_t n = net::pointCountOf(datagram.size());
    result.points = n;
    if (n == 0) return std::nullopt;

    // Cell keys of the points that can be placed on the grid: a point that cannot be placed is
    // written and then not counted.
    keys_.resize(n);
    accepted_.resize(n);
    size_t m = 0;
    float minX = 1e30f, minY = 1e30f, minZ = 1e30f, maxX = -1e30f, maxY = -1e30f, maxZ = -1e30f;
    const std::byte* base = datagram.data();
    const CellGrid grid(r);
    for (size_t k = 0; k < n; ++k) {
        const std::byte* record = base + k * net::PointRecordSize;
        const bool ok = grid.cellOf(record, keys_[m]);
        accepted_[m] = static_cast<uint32_t>(k);
        m += ok;
        float xyz[3];
        std::memcpy(xyz, record, sizeof xyz);
        // Scene frame: y is the scanner's z (up), z the scanner's y.
        minX = ok ? std::min(minX, xyz[0]) : minX, maxX = ok ? std::max(maxX, xyz[0]) : maxX;
        minY = ok ? std::min(minY, xyz[2]) : minY, maxY = ok ? std::max(maxY, xyz[2]) : maxY;
        minZ = ok ? std::min(minZ, xyz[1]) : minZ, maxZ = ok ? std::max(maxZ, xyz[1]) : maxZ;
    }
    result.rejected = n - m;
    if (m == 0) return std::nullopt;
    result.hasExtent = true;
    result.minX = minX, result.minY = minY, result.minZ = minZ;
    result.maxX = maxX, result.maxY = maxY, result.maxZ = maxZ;

    admitted_.resize(m);
    const size_t admittedCount = cells_.admitBatch(keys_.data(), m, admitted_.data(), r);
    result.admitted = admittedCount;
    if (admittedCount == 0) return std::nullopt;

    // The admitted records' indices, in order, gathered without a branch (admission is close to
    // a coin toss at fine resolutions, which no branch predictor follows).
    size_t w = 0;
    for (size_t j = 0; j < m; ++j) {
        accepted_[w] = accepted_[j];
        w += admitted_[j];
    }

    const size_t pointBase = admittedOut.size();
    admittedOut.resize(pointBase + admittedCount);
    LivePoint* out = admittedOut.data() + pointBase;
    for (size_t j = 0; j < admittedCount; ++j) {
        const net::ScannerPoint p =
            net::readPointRecord(base + accepted_[j] * net::PointRecordSize);
        out[j] = {
            p.x, p.z, p.y, ByteToUnit[p.r], ByteToUnit[p.g], ByteToUnit[p.b], ByteToUnit[p.a]};
    }
    if (!record) return std::nullopt;
    const size_t recordBase = recordsOut.size();
    recordsOut.resize(recordBase + admittedCount * PointFileRecordSize);
    std::byte* rec = recordsOut.data() + recordBase;
    for (size_t j = 0; j < admittedCount; ++j, rec += PointFileRecordSize) {
        const std::byte* point = base + accepted_[j] * net::PointRecordSize;
        const float scene[3] = {out[j].x, out[j].y, out[j].z};
        std::memcpy(rec, &result.label, 4);
        std::memcpy(rec + 4, scene, 12);
        std::memcpy(rec + 16, point + 12, 4);
    }
    return std::nullopt;
}

}  // namespace tervalo::link
