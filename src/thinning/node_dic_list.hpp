#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "thinning/cell_key.hpp"

namespace tervalo::thinning {

// The occupied-cell set of the live view. Cells are remembered in generations of `capacity`
// cells; when an eleventh generation starts, the oldest is forgotten, so at most
// 10 x capacity cells are remembered and a cell of a forgotten generation can be admitted again.
//
// Identity: a cell is its corner. Indices within +-2^23 have distinct corners at any cell size,
// so there a cell is its index; beyond, neighbouring indices can share a corner, and the set
// names the cell by one index of that corner. Cells of another size than the batch's (the size
// changed without the set being cleared) are found by converting the batch cell's corner into
// that size's indices; with one size, the usual case, nothing is converted.
//
// Layout: occupied cells are bits in 4x4x4 blocks (one 64-bit word per block) held in
// open-addressing tables keyed by the block and its cell size: a 64-bit key for blocks within
// 2^20 cells of the size's first cell (wherever in the index range that is), a 128-bit key in a
// second table of the same design for the rest. A datagram's keys are hashed first and then
// tested and taken in one probe each, the probes of later keys prefetched; a key repeating a
// block of the datagram finds it cached. Each generation keeps the blocks and cells it added as
// a delta-coded byte stream (about 4 bytes a cell).
//
// The point thread must never stall for long, or datagrams overflow the socket's buffer:
// - the tables are split into 2048 shards that grow one at a time (each at a slightly different
//   load, and at most one large shard per call), so one growth rehashes a few thousand slots;
// - forgetting is prepared while the newest generation fills: a few cells per admitted cell, the
//   oldest generation's cells are marked in a second bitmap of their block. When the oldest is
//   forgotten, its marks read as free at once and a sweep folds them into the blocks, a bounded
//   number of slots per call.
//
// Every operation takes the set's lock; admitBatch tests and adds a whole datagram under one.
class NodeDicList {
public:
    static constexpr int MaxGenerations = 10;
    // The cell size of the calls that do not give one.
    static constexpr float DefaultResolution = 0.01f;

    explicit NodeDicList(int64_t capacity, std::function<void(int)> onMapCreated = {});
    ~NodeDicList();
    NodeDicList(const NodeDicList&) = delete;
    NodeDicList& operator=(const NodeDicList&) = delete;

    bool containsKeyItem(const CellKey& key);
    bool containsKeyItem(const CellKey& key, float resolution);
    // Adds a key that is not present (callers test first); a present key is left alone.
    void addItem(const CellKey& key, bool flag = true);
    void addItem(const CellKey& key, bool flag, float resolution);
    void clearDic();
    int64_t count();
    int mapCount();

    // For each key in order: admitted[i] = 1 when its cell was free (the cell is then taken, so a
    // later key of the same cell in the batch is not admitted), else 0. Returns the number
    // admitted. `resolution` is the cell size the keys were made with.
    size_t admitBatch(const CellKey* keys, size_t n, uint8_t* admitted,
                      float resolution = DefaultResolution);

    // Bytes held by the set's structures.
    size_t memoryBytes();

private:
    class Cells;

    std::mutex lockObj_;
    std::unique_ptr<Cells> cells_;
};

}  // namespace tervalo::thinning
