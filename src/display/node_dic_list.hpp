#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace tervalo::display {

// A cell of the thinning grid: the point's coordinates divided by the cell size and truncated
// toward zero, per axis (scanner frame order x, y, z). Two points share a cell exactly when their
// cell corners trunc(c / r) * r are equal, for every coordinate a scan can reach.
struct CellKey {
    int32_t x = 0, y = 0, z = 0;
    friend bool operator==(const CellKey&, const CellKey&) = default;
};

struct CellKeyHash {
    size_t operator()(const CellKey& k) const {
        uint64_t h = static_cast<uint32_t>(k.x) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<uint32_t>(k.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= static_cast<uint32_t>(k.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return h;
    }
};

// The occupied-cell set of the live view. Cells are remembered in generations of `capacity`
// cells; when an eleventh generation starts, the oldest is forgotten, so at most
// 10 x capacity cells are remembered and a cell of a forgotten generation can be admitted again.
//
// Layout: occupied cells are bits in 4x4x4 blocks (one 64-bit word per block) held in an
// open-addressing table keyed by the block, so a test costs one probe and neighbouring cells of
// a scan share a cache line. Each generation keeps the list of cells it added, which is what
// forgetting it removes from the table. Cells too far out for the packed block key (beyond about
// a million cells from the origin on an axis) live in a plain hash set.
//
// The point thread must never stall for long, or datagrams overflow the socket's buffer. So the
// table is split into 256 shards that grow one at a time (each at a slightly different load),
// and forgetting a generation clears its cells' bits in place (prefetched, tens of
// milliseconds for four million cells) without rebuilding the table.
//
// Every operation takes the set's lock; admitBatch tests and adds a whole datagram under one.
class NodeDicList {
public:
    static constexpr int MaxGenerations = 10;

    explicit NodeDicList(int64_t capacity, std::function<void(int)> onMapCreated = {});

    bool containsKeyItem(const CellKey& key);
    // Adds a key that is not present (callers test first); a present key is left alone.
    void addItem(const CellKey& key, bool flag = true);
    void clearDic();
    int64_t count();
    int mapCount();

    // For each key in order: admitted[i] = 1 when its cell was free (the cell is then taken, so a
    // later key of the same cell in the batch is not admitted), else 0. Returns the number
    // admitted.
    // `resolution` is the cell size the keys were made with.
    size_t admitBatch(const CellKey* keys, size_t n, uint8_t* admitted, float resolution = 0.01f);

    // Bytes held by the set's structures.
    size_t memoryBytes();

private:
    struct Slot {
        uint64_t key;
        uint64_t bits;
    };
    struct Shard {
        std::vector<Slot> entries;
        unsigned bits = 0;  // log2 of the slot count
        size_t used = 0;    // slots holding a block, empty bitmaps included
        size_t growAt = 0;  // used count that makes the shard grow
    };
    struct Generation {
        int64_t count = 0;
        std::vector<uint64_t> cells;    // packed cells added in this generation
        std::vector<CellKey> farCells;  // cells outside the packed range
    };

    static constexpr uint64_t EmptyKey = ~0ull;
    static constexpr int ShardBits = 8;

    bool containsLocked(const CellKey& key) const;
    void addLocked(const CellKey& key);
    void startGenerationIfFull();
    void continueForgetting(size_t budget);
    void resetShards();
    void rebuildShard(size_t shard, size_t slotCount);
    Slot* probe(uint64_t hash, uint64_t blockKey);
    const Slot* find(uint64_t blockKey) const;
    Slot& insertInto(size_t shard, Slot* emptySlot, uint64_t blockKey);
    size_t reservedCells() const;

    std::mutex lockObj_;
    int64_t capacity_;
    std::function<void(int)> onMapCreated_;
    std::vector<Shard> shards_;
    std::deque<Generation> generations_;
    std::unordered_set<CellKey, CellKeyHash> far_;
    std::vector<uint64_t> forgetting_;  // cells of a forgotten generation still to be cleared
    size_t forgetPos_ = 0;
    std::vector<uint64_t> scratchHash_;
    std::vector<uint64_t> scratchCell_;
};

}  // namespace tervalo::display
