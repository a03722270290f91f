#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "thinning/block_table.hpp"

// The generation log: what each generation of the cell set added, kept as a delta-coded byte
// stream so that the oldest can be forgotten block by block.

namespace tervalo::thinning {

// A generation's stream is written in chunks of ChunkBytes; a record takes at most
// MaxRecordBytes (three varints and a byte per cell of its block).
inline constexpr size_t ChunkBytes = 64 * 1024;
inline constexpr size_t MaxRecordBytes = 3 * 5 + 64;

// Where a run of one cell size's records starts in a generation's stream.
struct Segment {
    uint32_t chunk, offset, space;
};

// The blocks a generation added to, each with the cells it added there, as records of three
// zigzag varints (the block's offset from the previous record's) and one byte per cell (its
// index in the block, bit 7 set when another cell of the block follows).
struct Generation {
    int64_t count = 0;
    std::vector<std::unique_ptr<uint8_t[]>> chunks;
    std::vector<uint32_t> ends;  // bytes used in each chunk
    std::vector<Segment> segments;
};

struct StreamCursor {
    size_t chunk = 0;
    uint32_t offset = 0;
    size_t segment = 0;
    uint32_t space = 0;
    int32_t last[3] = {0, 0, 0};
};

inline uint8_t* putVarint(uint8_t* p, uint64_t v) {
    while (v >= 0x80) {
        *p++ = static_cast<uint8_t>(v | 0x80);
        v >>= 7;
    }
    *p++ = static_cast<uint8_t>(v);
    return p;
}

inline uint64_t getVarint(const uint8_t*& p) {
    uint64_t v = 0;
    for (unsigned shift = 0;; shift += 7) {
        const uint8_t byte = *p++;
        v |= static_cast<uint64_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return v;
    }
}

inline uint64_t zigzag(int64_t v) {
    return static_cast<uint64_t>(v) << 1 ^ static_cast<uint64_t>(v >> 63);
}
inline int64_t unzigzag(uint64_t v) {
    return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
}

inline bool nextRecord(const Generation& g, StreamCursor& c, Block& block, uint64_t& cells) {
    while (c.chunk < g.chunks.size() && c.offset == g.ends[c.chunk]) ++c.chunk, c.offset = 0;
    if (c.chunk >= g.chunks.size()) return false;
    while (c.segment < g.segments.size() && g.segments[c.segment].chunk == c.chunk &&
           g.segments[c.segment].offset == c.offset) {
        c.space = g.segments[c.segment++].space;
    }
    const uint8_t* start = g.chunks[c.chunk].get() + c.offset;
    const uint8_t* p = start;
    for (int32_t& axis : c.last) axis = static_cast<int32_t>(axis + unzigzag(getVarint(p)));
    block = {c.last[0], c.last[1], c.last[2], c.space};
    cells = 0;
    for (bool more = true; more; ++p) {
        cells |= 1ull << (*p & 63);
        more = *p & 0x80;
    }
    c.offset += static_cast<uint32_t>(p - start);
    return true;
}

// A cell size the set has met. Its blocks within 2^20 cells of its origin (the block of its
// first key) take the 64-bit key, so a scan far from the frame's origin costs what one near it
// does. A size no remembered generation holds cells of is free for another: its forgotten cells
}  // namespace tervalo::thinning
