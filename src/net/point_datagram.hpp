#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace tervalo::net {

// Point datagram: 16-byte records from offset 0. With N whole records, records 0 .. N-3 are
// points; the last two records and any remainder are not read. Bytes 12..15 of record 0 (also
// its colour) are the datagram label.
inline constexpr size_t PointRecordSize = 16;
inline constexpr size_t MinPointDatagram = 48;
inline constexpr size_t MaxUdpPayload = 65507;
inline constexpr size_t MaxPointsPerDatagram = MaxUdpPayload / PointRecordSize - 2;  // 4092

// A point as the scanner sends it: scanner frame (z up), four colour bytes.
struct ScannerPoint {
    float x = 0, y = 0, z = 0;
    uint8_t r = 0, g = 0, b = 0, a = 0;
};
static_assert(sizeof(ScannerPoint) == PointRecordSize);

// Number of points a datagram of the given length carries.
inline size_t pointCountOf(size_t datagramLength) {
    return datagramLength < MinPointDatagram ? 0 : datagramLength / PointRecordSize - 2;
}

inline uint32_t readU32(const std::byte* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;  // the wire and every supported host are little-endian
}

inline ScannerPoint readPointRecord(const std::byte* p) {
    ScannerPoint point;
    std::memcpy(&point, p, sizeof point);
    return point;
}

// Builds a datagram from points plus the two trailing records the receiver skips. The label is
// the colour bytes of the first point, so callers that want a given label set it there.
inline std::vector<std::byte> encodePointDatagram(std::span<const ScannerPoint> points) {
    std::vector<std::byte> out((points.size() + 2) * PointRecordSize);
    if (!points.empty()) std::memcpy(out.data(), points.data(), points.size() * PointRecordSize);
    return out;
}

}  // namespace tervalo::net
