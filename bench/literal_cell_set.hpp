#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/live_point.hpp"
#include "link/point_stream.hpp"
#include "net/point_datagram.hpp"

namespace tervalo::bench {

// The cell corner trunc(c / r) * r of a point, as floats.
struct CornerKey {
    float x = 0, y = 0, z = 0;
    friend bool operator==(const CornerKey&, const CornerKey&) = default;
};

// Mixes the three coordinates' bits; -0 and +0 compare equal, so both hash as +0.
struct CornerKeyHash {
    static uint64_t bits(float f) { return f == 0.0f ? 0 : std::bit_cast<uint32_t>(f); }
    size_t operator()(const CornerKey& k) const {
        uint64_t h = bits(k.x) * 0x9E3779B97F4A7C15ull;
        h = (h ^ (h >> 29)) + bits(k.y) * 0xC2B2AE3D27D4EB4Full;
        h = (h ^ (h >> 31)) + bits(k.z) * 0x165667B19E3779F9ull;
        return h ^ (h >> 32);
    }
};

// The occupied-cell set built the way the plain description reads: a list of hash maps keyed by
// the cell corner, each reserved for 4 000 000 cells; a key is looked up map by map, a new one
// goes into the newest map, a full newest map starts another, and an eleventh map drops the
// oldest. This is the baseline the benchmarks compare NodeDicList against.
template <class Allocator = std::allocator<std::pair<const CornerKey, bool>>>
class LiteralCellSet {
public:
    using Map =
        std::unordered_map<CornerKey, bool, CornerKeyHash, std::equal_to<CornerKey>, Allocator>;
    static constexpr int MaxMaps = 10;

    explicit LiteralCellSet(size_t capacity = 4000000) : capacity_(capacity) { addMap(); }

    bool contains(const CornerKey& key) const {
        for (const Map& map : maps_) {
            if (map.contains(key)) return true;
        }
        return false;
    }
    // Tests the key and takes it when free; returns whether it was free.
    bool admit(const CornerKey& key) {
        if (contains(key)) return false;
        if (maps_.back().size() >= capacity_) {
            addMap();
            if (maps_.size() > MaxMaps) maps_.pop_front();
        }
        maps_.back().emplace(key, true);
        return true;
    }
    size_t count() const {
        size_t n = 0;
        for (const Map& map : maps_) n += map.size();
        return n;
    }
    size_t mapCount() const { return maps_.size(); }
    const std::list<Map>& maps() const { return maps_; }

private:
    void addMap() {
        maps_.emplace_back();
        maps_.back().reserve(capacity_);
    }
    size_t capacity_;
    std::list<Map> maps_;
};

// PointDatagramProcessor's work with the literal cell set in place of NodeDicList: the same
// decoding, rejection, axis swap, live points and 20-byte records, one map lookup chain per point.
template <class Set>
class LiteralDatagramProcessor {
public:
    explicit LiteralDatagramProcessor(Set& cells) : cells_(cells) {}

    std::optional<std::string> process(std::span<const std::byte> datagram, float r, bool record,
                                       link::PointDatagramResult& result,
                                       std::vector<LivePoint>& admittedOut,
                                       std::vector<std::byte>& recordsOut) {
        result = {};
        if (datagram.size() < net::PointRecordSize) return "a datagram without a label";
        result.label = net::readU32(datagram.data() + 12);
        const size_t n = net::pointCountOf(datagram.size());
        result.points = n;
        const std::byte* base = datagram.data();
        float minX = 1e30f, minY = 1e30f, minZ = 1e30f, maxX = -1e30f, maxY = -1e30f, maxZ = -1e30f;
        size_t accepted = 0;
        for (size_t k = 0; k < n; ++k) {
            const net::ScannerPoint p = net::readPointRecord(base + k * net::PointRecordSize);
            const auto ix = link::cellIndex(p.x, r), iy = link::cellIndex(p.y, r),
                       iz = link::cellIndex(p.z, r);
            if (!ix || !iy || !iz) continue;
            ++accepted;
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.z), maxY = std::max(maxY, p.z);
            minZ = std::min(minZ, p.y), maxZ = std::max(maxZ, p.y);
            const CornerKey corner{std::trunc(p.x / r) * r, std::trunc(p.y / r) * r,
                                   std::trunc(p.z / r) * r};
            if (!cells_.admit(corner)) continue;
            ++result.admitted;
            admittedOut.push_back(
                {p.x, p.z, p.y, p.r / 255.0f, p.g / 255.0f, p.b / 255.0f, p.a / 255.0f});
            if (record) {
                const size_t at = recordsOut.size();
                recordsOut.resize(at + link::PointFileRecordSize);
                const float scene[3] = {p.x, p.z, p.y};
                std::memcpy(recordsOut.data() + at, &result.label, 4);
                std::memcpy(recordsOut.data() + at + 4, scene, 12);
                std::memcpy(recordsOut.data() + at + 16, base + k * net::PointRecordSize + 12, 4);
            }
        }
        result.rejected = n - accepted;
        if (accepted > 0) {
            result.hasExtent = true;
            result.minX = minX, result.minY = minY, result.minZ = minZ;
            result.maxX = maxX, result.maxY = maxY, result.maxZ = maxZ;
        }
        return std::nullopt;
    }

private:
    Set& cells_;
};

}  // namespace tervalo::bench
