#include "link/point_stream.hpp"

#include <algorithm>
#include <cstring>

#include "link/point_datagram.hpp"

namespace tervalo::link {

std::optional<std::string> PointDatagramProcessor::process(std::span<const std::byte> datagram,
                                                           float r, bool record,
                                                           PointDatagramResult& result,
                                                           std::vector<LivePoint>& admittedOut,
                                                           std::vector<std::byte>& recordsOut) {
    result = {};
    if (datagram.size() < PointRecordSize) {
        return "a datagram of " + std::to_string(datagram.size()) + " bytes has no label";
    }
    result.label = readU32(datagram.data() + 12);
    const size_t n = pointCountOf(datagram.size());
    result.points = n;
    if (n == 0) return std::nullopt;

    // Cell keys of the points that can be placed on the grid.
    keys_.resize(n);
    accepted_.resize(n);
    size_t m = 0;
    float minX = 1e30f, minY = 1e30f, minZ = 1e30f, maxX = -1e30f, maxY = -1e30f, maxZ = -1e30f;
    const std::byte* base = datagram.data();
    for (size_t k = 0; k < n; ++k) {
        float xyz[3];
        std::memcpy(xyz, base + k * PointRecordSize, sizeof xyz);
        const auto ix = cellIndex(xyz[0], r), iy = cellIndex(xyz[1], r), iz = cellIndex(xyz[2], r);
        if (!ix || !iy || !iz) continue;
        keys_[m] = {*ix, *iy, *iz};
        accepted_[m] = static_cast<uint32_t>(k);
        ++m;
        // Scene frame: y is the scanner's z (up), z the scanner's y.
        minX = std::min(minX, xyz[0]), maxX = std::max(maxX, xyz[0]);
        minY = std::min(minY, xyz[2]), maxY = std::max(maxY, xyz[2]);
        minZ = std::min(minZ, xyz[1]), maxZ = std::max(maxZ, xyz[1]);
    }
    result.rejected = n - m;
    if (m == 0) return std::nullopt;
    result.hasExtent = true;
    result.minX = minX, result.minY = minY, result.minZ = minZ;
    result.maxX = maxX, result.maxY = maxY, result.maxZ = maxZ;

    admitted_.resize(m);
    const size_t admittedCount = cells_.admitBatch(keys_.data(), m, admitted_.data());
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
        const ScannerPoint p = readPointRecord(base + accepted_[j] * PointRecordSize);
        *out++ = {p.x, p.z, p.y, p.r / 255.0f, p.g / 255.0f, p.b / 255.0f, p.a / 255.0f};
        if (rec) {
            const float scene[3] = {p.x, p.z, p.y};
            std::memcpy(rec, &result.label, 4);
            std::memcpy(rec + 4, scene, 12);
            std::memcpy(rec + 16, base + accepted_[j] * PointRecordSize + 12, 4);
            rec += PointFileRecordSize;
        }
    }
    return std::nullopt;
}

}  // namespace tervalo::link
