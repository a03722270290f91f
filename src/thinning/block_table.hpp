#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "thinning/cell_key.hpp"

// The blocks of the cell set and the sharded open-addressing table that holds them: a block is
// 4x4x4 cells of one cell size, its occupied cells one bit each of a 64-bit word.

namespace tervalo::thinning {

// The shards of each table, and the slots of a shard when it first takes a block.
inline constexpr unsigned ShardBits = 11;
inline constexpr size_t ShardCount = size_t{1} << ShardBits;
inline constexpr size_t FirstShardSlots = 16;
// Blocks within 2^18 blocks (2^20 cells) of their size's origin on every axis take the 64-bit
// key.
inline constexpr int32_t NearBlockLimit = (1 << 20) >> 2;
inline constexpr int64_t FarBlockBias = int64_t{1} << 29;
// Cell sizes with an id below this can use the 64-bit key (7 bits of it name the size).
inline constexpr uint32_t NearSpaces = 127;
inline constexpr uint64_t NoEpoch = ~0ull;

struct NearKey {
    uint64_t v;
    friend bool operator==(const NearKey&, const NearKey&) = default;
    static constexpr NearKey empty() { return {~0ull}; }
    uint64_t hash() const {
        const uint64_t h = v * 0x9E3779B97F4A7C15ull;
        return h ^ (h >> 32);  // the top bits pick the shard, the low ones the slot
    }
};

struct FarKey {
    uint64_t a, b;
    friend bool operator==(const FarKey&, const FarKey&) = default;
    static constexpr FarKey empty() { return {0, ~0ull}; }
    uint64_t hash() const {
        uint64_t h = a * 0x9E3779B97F4A7C15ull ^ b * 0xC2B2AE3D27D4EB4Full;
        h ^= h >> 31;
        h *= 0xBF58476D1CE4E5B9ull;
        return h ^ (h >> 32);
    }
};

// A 4x4x4 block of one cell size's grid: the cell index >> 2 per axis.
struct Block {
    int32_t x, y, z;
    uint32_t space;

    // Within 2^18 blocks of the cell size's origin block on every axis.
    bool near(const int32_t* origin) const {
        auto close = [](int32_t v, int32_t o) {
            const int64_t d = static_cast<int64_t>(v) - o;
            return d >= -NearBlockLimit && d < NearBlockLimit;
        };
        return space < NearSpaces && close(x, origin[0]) && close(y, origin[1]) &&
               close(z, origin[2]);
    }
    // 19 bits per axis from the origin and 7 bits of cell size; never the empty key, as size
    // 127 is not near.
    NearKey nearKey(const int32_t* origin) const {
        const uint64_t ux = static_cast<uint64_t>(x - origin[0] + NearBlockLimit);
        const uint64_t uy = static_cast<uint64_t>(y - origin[1] + NearBlockLimit);
        const uint64_t uz = static_cast<uint64_t>(z - origin[2] + NearBlockLimit);
        return {ux | uy << 19 | uz << 38 | uint64_t{space} << 57};
    }
    // 30 bits per axis; the cell size above z.
    FarKey farKey() const {
        const uint64_t ux = static_cast<uint64_t>(x + FarBlockBias);
        const uint64_t uy = static_cast<uint64_t>(y + FarBlockBias);
        const uint64_t uz = static_cast<uint64_t>(z + FarBlockBias);
        return {ux | uy << 30, uz | uint64_t{space} << 30};
    }
};

inline Block blockOf(const CellKey& c, uint32_t space) {
    return {c.x >> 2, c.y >> 2, c.z >> 2, space};
}

inline unsigned cellOf(const CellKey& c) { return (c.x & 3) | (c.y & 3) << 2 | (c.z & 3) << 4; }
inline uint64_t bitOf(const CellKey& c) { return 1ull << cellOf(c); }

// Marks of the generation to forget next (`mark`) and of the one forgotten last, while a sweep
// is still folding them into the blocks (`forgotten`). A shard's marks belong to one of them.
struct Epochs {
    uint64_t mark = NoEpoch;
    uint64_t forgotten = NoEpoch;
};

// Open addressing with linear probing, in shards that grow one at a time. Each slot has a
// second bitmap: the marked cells of the generation to be forgotten next, or, after it was
// forgotten and until the sweep, cells that read as free. What a probe reads of a shard is kept
// in 24 bytes (the rest is in `stores_`), so that the shards' heads stay cached.
template <class Key>
class BlockTable {
public:
    struct Slot {
        Key key;
        uint64_t bits;
    };

    BlockTable() : shards_(ShardCount), stores_(ShardCount) {
        for (size_t i = 0; i < ShardCount; ++i) {
            stores_[i].growLoad = static_cast<uint32_t>(45 + 15 * i / (ShardCount - 1));
        }
    }

    // Inlined early: as a call, GCC finds it free of side effects and drops it.
    [[gnu::always_inline]] void prefetch(uint64_t h) const {
        const Shard& s = shards_[shardIndex(h)];
        __builtin_prefetch(&s.slots[h & s.mask]);
    }
    [[gnu::always_inline]] void prefetchMark(uint64_t h) const {
        const Shard& s = shards_[shardIndex(h)];
        __builtin_prefetch(&s.slots[h & s.mask], 1);
    }

    // The block's cells that are present; 0 when the block is absent.
    uint64_t present(uint64_t h, const Key& key, const Epochs& e) const {
        const Shard& s = shards_[shardIndex(h)];
        const size_t i = find(s, h, key);
        if (!(s.slots[i].key == key)) return 0;
        uint64_t bits = s.slots[i].bits;
        if (s.markEpoch == e.forgotten) bits &= ~s.marks[i];
        return bits;
    }

    // Takes the block's cells that are free and returns those that were present.
    uint64_t take(uint64_t h, const Key& key, uint64_t cells, const Epochs& e) {
        const size_t index = shardIndex(h);
        Shard& s = shards_[index];
        size_t i = find(s, h, key);
        const bool found = s.slots[i].key == key;
        uint64_t have = 0;
        if (found) {
            have = s.slots[i].bits;
            if (s.markEpoch == e.forgotten) have &= ~s.marks[i];
        }
        const uint64_t added = cells & ~have;
        if (added == 0) return have;
        if (!found) i = insert(index, h, key, e);
        s.slots[i].bits |= added;
        if (s.markEpoch == e.forgotten) s.marks[i] &= ~added;  // forgotten cells taken again
        return have;
    }

    // take() for one cell, without a branch on whether the cell was free (at fine cell sizes that
    // is close to a coin toss): the bit is stored whether or not it was there. Returns the bit
    // when the cell was present.
    [[gnu::always_inline]] uint64_t takeCell(uint64_t h, const Key& key, uint64_t bit,
                                             const Epochs& e) {
        const size_t index = shardIndex(h);
        Shard& s = shards_[index];
        const size_t i = find(s, h, key);
        if (s.slots[i].key == key) [[likely]] {
            uint64_t have = s.slots[i].bits;
            if (s.markEpoch == e.forgotten) [[unlikely]] {
                have &= ~s.marks[i];
                s.marks[i] &= ~(bit & ~have);  // a forgotten cell taken again
            }
            s.slots[i].bits |= bit;
            return have & bit;
        }
        const size_t fresh = insert(index, h, key, e);  // may move the shard's slots
        s.slots[fresh].bits = bit;
        return 0;
    }

    // Marks present cells of the block for the next forgetting.
    void mark(uint64_t h, const Key& key, uint64_t bits, const Epochs& e) {
        const size_t index = shardIndex(h);
        Shard& s = shards_[index];
        const size_t i = find(s, h, key);
        if (!(s.slots[i].key == key)) return;  // (so a shard without blocks is never marked)
        if (s.markEpoch != e.mark) {
            if (s.markEpoch == e.forgotten) fold(s);  // not reached: marking waits for the sweep
            s.markEpoch = e.mark;
        }
        if (!s.marks) {
            stores_[index].marks = std::make_unique<uint64_t[]>(s.mask + 1);
            s.marks = stores_[index].marks.get();
        }
        s.marks[i] |= bits & s.slots[i].bits;
    }

    // Folds forgotten marks into the blocks, shard by shard from `shard`, until about `budget`
    // slots were visited. Returns the next shard to visit (ShardCount when done).
    size_t sweep(size_t shard, size_t& budget, const Epochs& e) {
        for (; shard < ShardCount && budget > 0; ++shard) {
            Shard& s = shards_[shard];
            if (s.markEpoch == e.forgotten) {
                fold(s);
                budget -= std::min(budget, s.mask + 1);
            } else {
                --budget;
            }
        }
        return shard;
    }

    // Allocates the mark bitmaps of shards that have none, shard by shard from `shard`, until
    // about `budget` slots were given one. Done ahead of the first marking, so that marking does
    // not allocate and zero thousands of bitmaps within a few calls. Returns the next shard to
    // visit (ShardCount when done).
    size_t prepareMarks(size_t shard, size_t& budget) {
        for (; shard < ShardCount && budget > 0; ++shard) {
            Shard& s = shards_[shard];
            Store& store = stores_[shard];
            if (s.marks || !store.slots) continue;
            store.marks = std::make_unique<uint64_t[]>(s.mask + 1);
            s.marks = store.marks.get();
            budget -= std::min(budget, s.mask + 1);
        }
        return shard;
    }

    void allowGrowth(size_t slots) { growBudget_ = slots; }

    size_t memoryBytes() const {
        size_t bytes = shards_.capacity() * sizeof(Shard) + stores_.capacity() * sizeof(Store);
        for (size_t i = 0; i < ShardCount; ++i) {
            const size_t size = shards_[i].mask + 1;
            if (stores_[i].slots) bytes += size * sizeof(Slot);
            if (stores_[i].marks) bytes += size * sizeof(uint64_t);
        }
        return bytes;
    }

private:
    // The marks are a bitmap per slot beside the slots, allocated when the shard is first marked:
    // a probe reads them only while the shard's marks read as free, so the usual probe touches
    // 16-byte slots alone, four to a cache line.
    struct Shard {
        Slot* slots = const_cast<Slot*>(&Vacant);  // never written: growAt 0 allocates first
        uint64_t* marks = nullptr;
        uint64_t mask = 0;
        uint64_t markEpoch = 0;  // 0: no marks
    };
    struct FreeAligned {
        void operator()(Slot* p) const { ::operator delete[](p, std::align_val_t{64}); }
    };
    struct Store {
        uint32_t used = 0;  // slots holding a block, empty bitmaps included
        uint32_t growAt = 0;
        uint32_t growLoad = 45;  // percent
        std::unique_ptr<Slot[], FreeAligned> slots;
        std::unique_ptr<uint64_t[]> marks;
    };
    static inline const Slot Vacant{Key::empty(), 0};

    static size_t shardIndex(uint64_t h) { return h >> (64 - ShardBits); }

    // The slot holding the key, or the empty slot where it would go.
    static size_t find(const Shard& s, uint64_t h, const Key& key) {
        size_t i = h & s.mask;
        while (!(s.slots[i].key == key) && !(s.slots[i].key == Key::empty())) i = (i + 1) & s.mask;
        return i;
    }

    // Takes an empty slot for the key, growing the shard first when it is full enough (and this
    // call may still grow shards, or it is three quarters full).
    [[gnu::noinline]] size_t insert(size_t index, uint64_t h, const Key& key, const Epochs& e) {
        Shard& s = shards_[index];
        Store& store = stores_[index];
        if (store.used + 1 > store.growAt &&
            (growBudget_ > 0 || (store.used + 1) * 4 > (s.mask + 1) * 3)) {
            rebuild(index, e);
            growBudget_ -= std::min(growBudget_, s.mask + 1);
        }
        const size_t i = find(s, h, key);
        s.slots[i] = {key, 0};
        ++store.used;
        return i;
    }

    static void fold(Shard& s) {
        if (s.marks) {
            for (size_t i = 0; i <= s.mask; ++i) {
                s.slots[i].bits &= ~s.marks[i];
                s.marks[i] = 0;
            }
        }
        s.markEpoch = 0;
    }

    // Rehashes the shard into a size at most 30 % full, dropping blocks without present cells
    // and folding forgotten marks on the way. Shards grow at loads from 0.45 to 0.6, so that they
    // do not all grow in the same batch.
    void rebuild(size_t index, const Epochs& e) {
        Shard& s = shards_[index];
        Store& store = stores_[index];
        const bool forgotten = s.markEpoch == e.forgotten;
        const bool marking = s.markEpoch == e.mark;
        const size_t oldSize = store.slots ? s.mask + 1 : 0;
        auto liveBits = [&](size_t i) {
            if (s.slots[i].key == Key::empty()) return uint64_t{0};
            return s.slots[i].bits & ~(forgotten ? s.marks[i] : 0);
        };
        size_t live = 0;
        for (size_t i = 0; i < oldSize; ++i) live += liveBits(i) != 0;
        size_t size = std::max(oldSize, FirstShardSlots);
        while (live * 10 > size * 3) size *= 2;
        std::unique_ptr<Slot[], FreeAligned> slots(
            static_cast<Slot*>(::operator new[](size * sizeof(Slot), std::align_val_t{64})));
        std::fill_n(slots.get(), size, Slot{Key::empty(), 0});
        // A shard that has a bitmap keeps one (zeroed unless it is being marked), so that a shard
        // prepared for marking and grown since is not left without.
        std::unique_ptr<uint64_t[]> marks;
        if (s.marks) marks = std::make_unique<uint64_t[]>(size);
        const size_t mask = size - 1;
        uint32_t used = 0;
        for (size_t i = 0; i < oldSize; ++i) {
            const uint64_t bits = liveBits(i);
            if (bits == 0) continue;
            size_t j = s.slots[i].key.hash() & mask;
            while (!(slots[j].key == Key::empty())) j = (j + 1) & mask;
            slots[j] = {s.slots[i].key, bits};
            if (marking && marks) marks[j] = s.marks[i];
            ++used;
        }
        store.slots = std::move(slots);
        store.marks = std::move(marks);
        s.slots = store.slots.get();
        s.marks = store.marks.get();
        s.mask = mask;
        s.markEpoch = marking ? e.mark : 0;
        store.used = used;
        store.growAt = static_cast<uint32_t>(size * store.growLoad / 100);
    }

    std::vector<Shard> shards_;
    std::vector<Store> stores_;
    size_t growBudget_ = 0;
};

}  // namespace tervalo::thinning
