#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/point_datagram.hpp"
#include "thinning/cell_key.hpp"

// The thinning rule written the way its plain description reads, without any of the cell set's
// machinery: the checker of the tests and the baseline the benchmarks measure the cell set
// against. A point's cell is trunc(c / r) per axis; a cell is its corner, trunc(c / r) * r in
// float; the occupied cells are a list of hash maps of corners, `capacity` corners each: a corner
// is looked up map by map, a new one goes into the newest map, a full newest map starts another
// and an eleventh map drops the oldest.
namespace tervalo::reference {

// The cell corner of a point or a cell key, as floats.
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

// The corner of the cell with key k at cell size r.
inline CornerKey cornerOf(const thinning::CellKey& k, float r) {
    return {static_cast<float>(k.x) * r, static_cast<float>(k.y) * r, static_cast<float>(k.z) * r};
}

// The occupied cells: a list of maps, each reserved for `capacity` corners.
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
    // Empties every map; the maps stay.
    void clear() {
        for (Map& map : maps_) map.clear();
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

// The record file a plain thinning of the sent datagrams gives at cell size r: the first point
// of each cell, in arrival order, as label, scene x, y, z and the colour bytes. A point with a
// coordinate whose quotient c / r is not finite or does not fit a 32-bit integer has no cell.
inline std::string referenceRecords(const std::vector<std::vector<std::byte>>& datagrams, float r) {
    auto hasCell = [r](float c) {
        const float q = c / r;
        return q >= -2147483648.0f && q < 2147483648.0f;
    };
    LiteralCellSet<> cells;
    std::string out;
    for (const auto& d : datagrams) {
        const uint32_t label = net::readU32(d.data() + 12);
        for (size_t k = 0; k < net::pointCountOf(d.size()); ++k) {
            const net::ScannerPoint p = net::readPointRecord(d.data() + k * net::PointRecordSize);
            if (!hasCell(p.x) || !hasCell(p.y) || !hasCell(p.z)) continue;
            const CornerKey corner{std::trunc(p.x / r) * r, std::trunc(p.y / r) * r,
                                   std::trunc(p.z / r) * r};
            if (!cells.admit(corner)) continue;
            char record[20];
            const float scene[3] = {p.x, p.z, p.y};
            std::memcpy(record, &label, 4);
            std::memcpy(record + 4, scene, 12);
            std::memcpy(record + 16, &p.r, 4);
            out.append(record, 20);
        }
    }
    return out;
}

}  // namespace tervalo::reference
