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

    // Cell keys of the points that can be placed on the grid. Branch-free, so the divisions of
    // successive points overlap: a point that cannot be placed is written and then not counted.
    keys_.resize(n);
    accepted_.resize(n);
    size_t m = 0;
    float minX = 1e30f, minY = 1e30f, minZ = 1e30f, maxX = -1e30f, maxY = -1e30f, maxZ = -1e30f;
    const std::byte* base = datagram.data();
    constexpr float Low = -2147483648.0f, High = 2147483648.0f;
    for (size_t k = 0; k < n; ++k) {
        float xyz[3];
        std::memcpy(xyz, base + k * net::PointRecordSize, sizeof xyz);
        const float qx = xyz[0] / r, qy = xyz[1] / r, qz = xyz[2] / r;
        // NaN fails every comparison; infinities and huge values fail the range.
        const bool ok =
            (qx >= Low) & (qx < High) & (qy >= Low) & (qy < High) & (qz >= Low) & (qz < High);
        keys_[m] = {static_cast<int32_t>(ok ? qx : 0.0f), static_cast<int32_t>(ok ? qy : 0.0f),
                    static_cast<int32_t>(ok ? qz : 0.0f)};
        accepted_[m] = static_cast<uint32_t>(k);
        m += ok;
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

    const size_t pointBase = admittedOut.size();
    admittedOut.resize(pointBase + admittedCount);
    const size_t recordBase = recordsOut.size();
    if (record) recordsOut.resize(recordBase + admittedCount * PointFileRecordSize);
    LivePoint* out = admittedOut.data() + pointBase;
    std::byte* rec = record ? recordsOut.data() + recordBase : nullptr;
    for (size_t j = 0; j < m; ++j) {
        if (!admitted_[j]) continue;
        const net::ScannerPoint p =
            net::readPointRecord(base + accepted_[j] * net::PointRecordSize);
        *out++ = {
            p.x, p.z, p.y, ByteToUnit[p.r], ByteToUnit[p.g], ByteToUnit[p.b], ByteToUnit[p.a]};
        if (rec) {
            const float scene[3] = {p.x, p.z, p.y};
            std::memcpy(rec, &result.label, 4);
            std::memcpy(rec + 4, scene, 12);
            std::memcpy(rec + 16, base + accepted_[j] * net::PointRecordSize + 12, 4);
            rec += PointFileRecordSize;
        }
    }
    return std::nullopt;
}

}  // namespace tervalo::link
