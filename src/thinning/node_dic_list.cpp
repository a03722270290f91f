#include "thinning/node_dic_list.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <deque>
#include <limits>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace tervalo::thinning {

namespace {

constexpr unsigned ShardBits = 11;
constexpr size_t ShardCount = size_t{1} << ShardBits;
constexpr size_t FirstShardSlots = 16;
// Blocks within 2^18 blocks (2^20 cells) of their size's origin on every axis take the 64-bit
// key.
constexpr int32_t NearBlockLimit = (1 << 20) >> 2;
constexpr int64_t FarBlockBias = int64_t{1} << 29;
// Indices whose corners never coincide with a neighbour's, at any cell size.
constexpr int32_t ExactLimit = 1 << 23;
// Cell sizes with an id below this can use the 64-bit key (7 bits of it name the size).
constexpr uint32_t NearSpaces = 127;
constexpr size_t PrefetchDistance = 16;
constexpr size_t BatchPiece = 4096;  // keys prepared at a time
constexpr size_t ChunkBytes = 64 * 1024;
constexpr size_t MaxRecordBytes = 3 * 5 + 64;
constexpr uint64_t NoEpoch = ~0ull;

// Work done per admitBatch call on forgetting, so that no call does a generation's worth.
constexpr size_t MarkGroupsPerCall = 512;
constexpr size_t MarkGroupsPerAdmitted = 2;  // marking ends long before the newest fills
constexpr size_t SweepSlotsPerCall = size_t{1} << 15;
// Slots of grown shards per call: one large shard. A shard past its growth load waits for a
// later call, up to three quarters full.
constexpr size_t GrowSlotsPerCall = size_t{1} << 14;

constexpr int32_t Int32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t Int32Min = std::numeric_limits<int32_t>::min();

// ---- Cell identity ----

// The corner of index i on one axis at cell size r, as the point path computes it.
float cornerOf(int64_t i, float r) { return static_cast<float>(i) * r; }

bool exact(int32_t i) { return i >= -ExactLimit && i <= ExactLimit; }

// Within +-2^23 an index is exact as a float and |i| r 2^-24 < r / 2, so the rounded products of
// neighbouring indices stay apart and an index names its cell. Beyond, the float of the index and
// the product both round, and a few neighbouring indices share a corner; the cell is then named by
// the index of its float nearest zero (stepping down the float grid while the corner holds).
int32_t canonicalIndex(int32_t i, float r) {
    if (exact(i)) return i;
    float f = static_cast<float>(i < 0 ? -static_cast<int64_t>(i) : static_cast<int64_t>(i));
    const float corner = f * r;
    // A finite corner is shared by at most five floats of the grid; the bound only keeps a
    // meaningless cell size (infinite products) from walking the grid.
    for (int step = 0; step < 8 && f > static_cast<float>(ExactLimit); ++step) {
        const float below = std::nextafter(f, 0.0f);
        if (!(below * r == corner)) break;
        f = below;
    }
    const int64_t named = static_cast<int64_t>(f);
    if (i < 0) return static_cast<int32_t>(-named);
    return static_cast<int32_t>(std::min<int64_t>(named, Int32Max));  // 2^31 is INT32_MAX's float
}

// The index at cell size r whose corner on one axis is `corner`, if a cell of that size has it.
// A corner is within half its ulp of index * r, so the index nearest corner / r holds it whenever
// one does, but for a tie or a corner at a power of two, where a neighbour on the grid of
// distinct indices (integers, beyond 2^24 the floats) may hold it instead.
std::optional<int32_t> indexOfCorner(float corner, float r) {
    if (corner == 0.0f) return 0;
    const double q = static_cast<double>(corner) / static_cast<double>(r);
    if (!(std::fabs(q) < 2147483904.0)) return std::nullopt;  // beyond the 32-bit indices
    const int64_t nearest = std::llround(q);
    int64_t below = nearest - 1, above = nearest + 1;
    if (nearest < -(1 << 24) || nearest > (1 << 24)) {
        const float f = static_cast<float>(nearest);
        below = static_cast<int64_t>(std::nextafter(f, -std::numeric_limits<float>::infinity()));
        above = static_cast<int64_t>(std::nextafter(f, std::numeric_limits<float>::infinity()));
    }
    for (int64_t i : {nearest, below, above}) {
        if (i == int64_t{1} << 31) i = Int32Max;  // the same float, 2^31
        if (i >= Int32Min && i <= Int32Max && cornerOf(i, r) == corner) {
            return canonicalIndex(static_cast<int32_t>(i), r);
        }
    }
    return std::nullopt;
}

CellKey identityOf(const CellKey& k, float r) {
    if (exact(k.x) && exact(k.y) && exact(k.z)) return k;
    return {canonicalIndex(k.x, r), canonicalIndex(k.y, r), canonicalIndex(k.z, r)};
}

// ---- Blocks and their keys ----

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

Block blockOf(const CellKey& c, uint32_t space) { return {c.x >> 2, c.y >> 2, c.z >> 2, space}; }

unsigned cellOf(const CellKey& c) { return (c.x & 3) | (c.y & 3) << 2 | (c.z & 3) << 4; }
uint64_t bitOf(const CellKey& c) { return 1ull << cellOf(c); }

// Marks of the generation to forget next (`mark`) and of the one forgotten last, while a sweep
// is still folding them into the blocks (`forgotten`). A shard's marks belong to one of them.
struct Epochs {
    uint64_t mark = NoEpoch;
    uint64_t forgotten = NoEpoch;
};

// ---- The block table ----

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
        std::unique_ptr<uint64_t[]> marks;
        if (marking && s.marks) marks = std::make_unique<uint64_t[]>(size);
        const size_t mask = size - 1;
        uint32_t used = 0;
        for (size_t i = 0; i < oldSize; ++i) {
            const uint64_t bits = liveBits(i);
            if (bits == 0) continue;
            size_t j = s.slots[i].key.hash() & mask;
            while (!(slots[j].key == Key::empty())) j = (j + 1) & mask;
            slots[j] = {s.slots[i].key, bits};
            if (marks) marks[j] = s.marks[i];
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

// ---- Generations ----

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

uint8_t* putVarint(uint8_t* p, uint64_t v) {
    while (v >= 0x80) {
        *p++ = static_cast<uint8_t>(v | 0x80);
        v >>= 7;
    }
    *p++ = static_cast<uint8_t>(v);
    return p;
}

uint64_t getVarint(const uint8_t*& p) {
    uint64_t v = 0;
    for (unsigned shift = 0;; shift += 7) {
        const uint8_t byte = *p++;
        v |= static_cast<uint64_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return v;
    }
}

uint64_t zigzag(int64_t v) {
    return static_cast<uint64_t>(v) << 1 ^ static_cast<uint64_t>(v >> 63);
}
int64_t unzigzag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

bool nextRecord(const Generation& g, StreamCursor& c, Block& block, uint64_t& cells) {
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
// read as free until the sweep has folded them, whatever id their blocks carry.
struct Space {
    float resolution = 0;
    uint32_t generations = 0;  // remembered generations with cells of this size
    bool used = false;
    bool placed = false;  // the origin is set
    int32_t origin[3] = {0, 0, 0};
};

bool sameSize(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

}  // namespace

class NodeDicList::Cells {
public:
    Cells(int64_t capacity, std::function<void(int)> onMapCreated, size_t generationCount)
        : capacity_(capacity < 1 ? 1 : capacity), onMapCreated_(std::move(onMapCreated)) {
        generations_.resize(std::max<size_t>(generationCount, 1));
        if (generations_.size() >= MaxGenerations) startMarking();
    }

    int64_t capacity() const { return capacity_; }
    std::function<void(int)>& onMapCreated() { return onMapCreated_; }

    bool contains(const CellKey& key, float r) {
        const CellKey c = identityOf(key, r);
        const uint32_t own = existingSpace(r);
        if (own != NoSpace && (present(blockOf(c, own)) & bitOf(c))) return true;
        collectOthers(own);
        return presentElsewhere(c, r);
    }

    size_t admit(const CellKey* keys, size_t n, uint8_t* admitted, float r) {
        const uint32_t own = spaceFor(r);
        if (!spaces_[own].placed && n > 0) {
            const Block first = blockOf(identityOf(keys[0], r), own);
            spaces_[own].origin[0] = first.x, spaces_[own].origin[1] = first.y;
            spaces_[own].origin[2] = first.z;
            spaces_[own].placed = true;
        }
        near_.allowGrowth(GrowSlotsPerCall);
        far_.allowGrowth(GrowSlotsPerCall);
        size_t total = 0;
        for (size_t from = 0; from < n; from += BatchPiece) {
            const size_t m = std::min(BatchPiece, n - from);
            collectOthers(own);
            total += admitPiece(keys + from, m, admitted + from, r, own);
        }
        // The sweep of the last forgetting first: marking a shard that still holds forgotten
        // marks would have to fold it on the spot.
        continueSweep(SweepSlotsPerCall);
        continueMarking(MarkGroupsPerCall + MarkGroupsPerAdmitted * total);
        return total;
    }

    int64_t count() const {
        int64_t total = 0;
        for (const Generation& g : generations_) total += g.count;
        return total;
    }

    int generationCount() const { return static_cast<int>(generations_.size()); }

    size_t memoryBytes() const {
        size_t bytes = near_.memoryBytes() + far_.memoryBytes() + pool_.capacity() * sizeof(void*);
        bytes += pool_.size() * ChunkBytes;
        for (const Generation& g : generations_) {
            bytes += g.chunks.size() * ChunkBytes + g.chunks.capacity() * sizeof(void*) +
                     g.ends.capacity() * sizeof(uint32_t) + g.segments.capacity() * sizeof(Segment);
        }
        bytes += (keyed_.capacity() + marking_.capacity()) * sizeof(Keyed) +
                 (packed_.capacity() + hashes_.capacity() + farB_.capacity()) * sizeof(uint64_t);
        return bytes;
    }

private:
    static constexpr uint32_t NoSpace = ~0u;
    static constexpr uint64_t NearTag =
        ~0ull;  // second key word of a near block: no far key has it

    // A block with its key words and hash, for the near or the far table.
    struct Keyed {
        uint64_t hash;
        uint64_t a, b;  // near: a is the key, b NearTag
        uint64_t bits;  // cells (a key's cell, or a record's cells)
    };

    Keyed keyedOf(const Block& block, uint64_t bits) const {
        Keyed k{0, 0, NearTag, bits};
        const int32_t* origin = spaces_[block.space].origin;
        if (block.near(origin)) {
            const NearKey key = block.nearKey(origin);
            k.a = key.v;
            k.hash = key.hash();
        } else {
            const FarKey key = block.farKey();
            k.a = key.a, k.b = key.b;
            k.hash = key.hash();
        }
        return k;
    }
    static bool isNear(const Keyed& k) { return k.b == NearTag; }
    Block blockOfKey(const Keyed& k) const {
        if (isNear(k)) {
            constexpr uint64_t Axis = (1u << 19) - 1;
            const uint32_t space = static_cast<uint32_t>(k.a >> 57);
            const int32_t* origin = spaces_[space].origin;
            return {static_cast<int32_t>(k.a & Axis) - NearBlockLimit + origin[0],
                    static_cast<int32_t>(k.a >> 19 & Axis) - NearBlockLimit + origin[1],
                    static_cast<int32_t>(k.a >> 38 & Axis) - NearBlockLimit + origin[2], space};
        }
        constexpr uint64_t Axis = (1u << 30) - 1;
        return {static_cast<int32_t>(static_cast<int64_t>(k.a & Axis) - FarBlockBias),
                static_cast<int32_t>(static_cast<int64_t>(k.a >> 30 & Axis) - FarBlockBias),
                static_cast<int32_t>(static_cast<int64_t>(k.b & Axis) - FarBlockBias),
                static_cast<uint32_t>(k.b >> 30)};
    }

    [[gnu::always_inline]] void prefetch(const Keyed& k) const {
        if (isNear(k)) {
            near_.prefetch(k.hash);
        } else {
            far_.prefetch(k.hash);
        }
    }
    uint64_t present(const Keyed& k) const {
        return isNear(k) ? near_.present(k.hash, {k.a}, epochs_)
                         : far_.present(k.hash, {k.a, k.b}, epochs_);
    }
    uint64_t present(const Block& b) const { return present(keyedOf(b, 0)); }
    uint64_t take(const Keyed& k) {
        return isNear(k) ? near_.take(k.hash, {k.a}, k.bits, epochs_)
                         : far_.take(k.hash, {k.a, k.b}, k.bits, epochs_);
    }

    // The usual piece: one cell size, every key exact and within 2^20 of the size's origin, and
    // room in the newest generation for every key. One pass packs each key into its 64-bit cell
    // (block key and index in the block) and hashes the block, so that the slots of later keys
    // can be prefetched in the next; there each key is tested, and its cell taken when free, in
    // one probe. A key repeating a block of the datagram finds it cached. Returns false, having
    // done nothing, when the piece is not such a piece.
    bool admitNearPiece(const CellKey* keys, size_t n, uint8_t* admitted, uint32_t own,
                        size_t& taken) {
        if (own >= NearSpaces || !others_.empty() ||
            generations_.back().count + static_cast<int64_t>(n) > capacity_) {
            return false;
        }
        packed_.resize(n);
        hashes_.resize(n);
        const int32_t* origin = spaces_[own].origin;
        uint32_t inexact = 0, far = 0;
        const uint64_t size = uint64_t{own} << 57;
        for (size_t i = 0; i < n; ++i) {
            const int32_t x = keys[i].x, y = keys[i].y, z = keys[i].z;
            inexact |= (static_cast<uint32_t>(x) + ExactLimit) |
                       (static_cast<uint32_t>(y) + ExactLimit) |
                       (static_cast<uint32_t>(z) + ExactLimit);
            const uint32_t ux = static_cast<uint32_t>((x >> 2) - origin[0] + NearBlockLimit);
            const uint32_t uy = static_cast<uint32_t>((y >> 2) - origin[1] + NearBlockLimit);
            const uint32_t uz = static_cast<uint32_t>((z >> 2) - origin[2] + NearBlockLimit);
            far |= ux | uy | uz;
            const uint64_t block = ux | uint64_t{uy} << 19 | uint64_t{uz} << 38;
            packed_[i] = block << 6 | (x & 3) | (y & 3) << 2 | (z & 3) << 4;
            hashes_[i] = NearKey{block | size}.hash();
        }
        // Both ORs stay below their bound exactly when every key's values do.
        if (inexact >= 2u * ExactLimit || far >= 2u * NearBlockLimit) return false;

        // Test and take, gathering the admitted keys without a branch; then their records.
        picks_.resize(n);
        size_t count = 0;
        for (size_t i = 0; i < n; ++i) {
            if (i + PrefetchDistance < n) near_.prefetch(hashes_[i + PrefetchDistance]);
            const uint64_t key = packed_[i] >> 6 | size;
            const uint64_t bit = 1ull << (packed_[i] & 63);
            const bool free = near_.takeCell(hashes_[i], {key}, bit, epochs_) == 0;
            admitted[i] = free;
            picks_[count] = static_cast<uint32_t>(i);
            count += free;
        }
        recordNear(count, own);
        generations_.back().count += static_cast<int64_t>(count);
        taken = count;
        return true;
    }

    // The records of a near piece's admitted cells (picks_ into packed_), as record() writes
    // them; consecutive cells of one block share a record. The write position and the last block
    // stay in locals: the byte stores could alias the members, which would have them reloaded
    // and stored again for every record.
    void recordNear(size_t count, uint32_t own) {
        if (count == 0) return;
        if (outEnd_ - out_ < static_cast<ptrdiff_t>(MaxRecordBytes)) openChunk();
        if (outSpace_ != own) openSegment(own);
        constexpr uint64_t Axis = (1u << 19) - 1;
        const int32_t* origin = spaces_[own].origin;
        const int32_t bx = origin[0] - NearBlockLimit, by = origin[1] - NearBlockLimit,
                      bz = origin[2] - NearBlockLimit;
        const uint64_t* packed = packed_.data();
        const uint32_t* picks = picks_.data();
        uint8_t* out = out_;
        const uint8_t* end = outEnd_;
        int64_t lx = last_[0], ly = last_[1], lz = last_[2];
        auto put = [&](uint64_t block, uint64_t cells) {
            if (end - out < static_cast<ptrdiff_t>(MaxRecordBytes)) [[unlikely]] {
                out_ = out;
                openChunk();  // the segment goes on in the new chunk
                out = out_;
                end = outEnd_;
            }
            const int64_t x = static_cast<int64_t>(block & Axis) + bx;
            const int64_t y = static_cast<int64_t>(block >> 19 & Axis) + by;
            const int64_t z = static_cast<int64_t>(block >> 38 & Axis) + bz;
            const uint64_t dx = zigzag(x - lx), dy = zigzag(y - ly), dz = zigzag(z - lz);
            if ((dx | dy | dz) < 0x80) [[likely]] {
                out[0] = static_cast<uint8_t>(dx), out[1] = static_cast<uint8_t>(dy);
                out[2] = static_cast<uint8_t>(dz);
                out += 3;
            } else {
                out = putVarint(putVarint(putVarint(out, dx), dy), dz);
            }
            lx = x, ly = y, lz = z;
            while (cells) {
                const unsigned cell = static_cast<unsigned>(std::countr_zero(cells));
                cells &= cells - 1;
                *out++ = static_cast<uint8_t>(cell | (cells ? 0x80 : 0));
            }
        };
        uint64_t pending = packed[picks[0]] >> 6, pendingCells = 1ull << (packed[picks[0]] & 63);
        for (size_t j = 1; j < count; ++j) {
            const uint64_t cell = packed[picks[j]];
            const uint64_t block = cell >> 6, bit = 1ull << (cell & 63);
            if (block == pending) {
                pendingCells |= bit;
                continue;
            }
            put(pending, pendingCells);
            pending = block, pendingCells = bit;
        }
        put(pending, pendingCells);
        out_ = out;
        last_[0] = static_cast<int32_t>(lx), last_[1] = static_cast<int32_t>(ly);
        last_[2] = static_cast<int32_t>(lz);
        closeRecords();
    }

    // The same for a piece whose keys are all exact and far from the size's origin (a scan that
    // has moved more than 2^20 cells from where it started): 128-bit block keys.
    bool admitFarPiece(const CellKey* keys, size_t n, uint8_t* admitted, uint32_t own,
                       size_t& taken) {
        if (own >= (1u << 27) || !others_.empty() ||
            generations_.back().count + static_cast<int64_t>(n) > capacity_) {
            return false;
        }
        packed_.resize(n);
        farB_.resize(n);
        hashes_.resize(n);
        const int32_t* origin = spaces_[own].origin;
        uint32_t inexact = 0, nearest = ~0u;
        for (size_t i = 0; i < n; ++i) {
            const int32_t x = keys[i].x, y = keys[i].y, z = keys[i].z;
            inexact |= (static_cast<uint32_t>(x) + ExactLimit) |
                       (static_cast<uint32_t>(y) + ExactLimit) |
                       (static_cast<uint32_t>(z) + ExactLimit);
            // A key is near when all three of these are below 2^19.
            nearest = std::min(
                nearest, std::max({static_cast<uint32_t>((x >> 2) - origin[0] + NearBlockLimit),
                                   static_cast<uint32_t>((y >> 2) - origin[1] + NearBlockLimit),
                                   static_cast<uint32_t>((z >> 2) - origin[2] + NearBlockLimit)}));
            const FarKey k = blockOf(keys[i], own).farKey();
            packed_[i] = k.a;
            farB_[i] = k.b | uint64_t{cellOf(keys[i])} << 58;  // the cell above the key
            hashes_[i] = k.hash();
        }
        // With a near key among them, the exact path takes the piece.
        if (inexact >= 2u * ExactLimit || nearest < 2u * NearBlockLimit) return false;

        size_t count = 0;
        bool pending = false;
        Keyed pendingBlock{};
        for (size_t i = 0; i < n; ++i) {
            if (i + PrefetchDistance < n) far_.prefetch(hashes_[i + PrefetchDistance]);
            const FarKey key{packed_[i], farB_[i] & ((1ull << 58) - 1)};
            const uint64_t bit = 1ull << (farB_[i] >> 58);
            const bool free = !(far_.take(hashes_[i], key, bit, epochs_) & bit);
            admitted[i] = free;
            if (!free) continue;
            ++count;
            if (pending && pendingBlock.a == key.a && pendingBlock.b == key.b) {
                pendingBlock.bits |= bit;
                continue;
            }
            if (pending) record(pendingBlock);
            pending = true, pendingBlock = {0, key.a, key.b, bit};
        }
        if (pending) record(pendingBlock);
        closeRecords();
        generations_.back().count += static_cast<int64_t>(count);
        taken = count;
        return true;
    }

    // A piece of one cell size with room in the newest generation whose keys are all exact, some
    // far from the size's origin: as admitNearPiece, each key going to its own table.
    bool admitExactPiece(const CellKey* keys, size_t n, uint8_t* admitted, uint32_t own,
                         size_t& taken) {
        if (!others_.empty() || generations_.back().count + static_cast<int64_t>(n) > capacity_) {
            return false;
        }
        keyed_.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const CellKey& k = keys[i];
            if (!(exact(k.x) && exact(k.y) && exact(k.z))) return false;
            keyed_[i] = keyedOf(blockOf(k, own), bitOf(k));
        }
        size_t count = 0;
        bool pending = false;
        Keyed pendingBlock{};
        for (size_t i = 0; i < n; ++i) {
            if (i + PrefetchDistance < n) prefetch(keyed_[i + PrefetchDistance]);
            const Keyed& k = keyed_[i];
            const bool free = !(take(k) & k.bits);
            admitted[i] = free;
            if (!free) continue;
            ++count;
            if (pending && pendingBlock.a == k.a && pendingBlock.b == k.b) {
                pendingBlock.bits |= k.bits;
                continue;
            }
            if (pending) record(pendingBlock);
            pending = true, pendingBlock = k;
        }
        if (pending) record(pendingBlock);
        closeRecords();
        generations_.back().count += static_cast<int64_t>(count);
        taken = count;
        return true;
    }

    // Any other piece, key by key, as the literal rule reads: where the piece may fill the
    // newest generation, each key is only tested first (its free cell may then open a
    // generation, which forgets the oldest), and where other cell sizes are remembered, a free
    // key is also looked up as a corner in each of them.
    size_t admitPiece(const CellKey* keys, size_t n, uint8_t* admitted, float r, uint32_t own) {
        if (size_t taken; admitNearPiece(keys, n, admitted, own, taken) ||
                          admitFarPiece(keys, n, admitted, own, taken) ||
                          admitExactPiece(keys, n, admitted, own, taken)) {
            return taken;
        }
        keyed_.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const CellKey c = identityOf(keys[i], r);
            keyed_[i] = keyedOf(blockOf(c, own), bitOf(c));
        }
        const bool plain =
            others_.empty() && generations_.back().count + static_cast<int64_t>(n) <= capacity_;
        size_t taken = 0;
        bool pending = false;
        Keyed pendingBlock{};
        for (size_t i = 0; i < n; ++i) {
            if (i + PrefetchDistance < n) prefetch(keyed_[i + PrefetchDistance]);
            const Keyed& k = keyed_[i];
            bool free;
            if (plain) {
                free = !(take(k) & k.bits);
            } else {
                free = !(present(k) & k.bits) &&
                       (others_.empty() || !presentElsewhere(identityOf(keys[i], r), r));
                if (free) {
                    if (generations_.back().count >= capacity_) {
                        if (pending) record(pendingBlock);
                        pending = false;
                        startGeneration();
                    }
                    take(k);
                }
            }
            admitted[i] = free;
            if (!free) continue;
            ++taken;
            ++generations_.back().count;
            if (pending && pendingBlock.a == k.a && pendingBlock.b == k.b) {
                pendingBlock.bits |= k.bits;
                continue;
            }
            if (pending) record(pendingBlock);
            pending = true, pendingBlock = k;
        }
        if (pending) record(pendingBlock);
        closeRecords();
        return taken;
    }

    // Whether a cell of another remembered size has the corner of cell c of size r.
    bool presentElsewhere(const CellKey& c, float r) const {
        const float cx = cornerOf(c.x, r), cy = cornerOf(c.y, r), cz = cornerOf(c.z, r);
        for (const uint32_t s : others_) {
            const float size = spaces_[s].resolution;
            const auto ix = indexOfCorner(cx, size);
            if (!ix) continue;
            const auto iy = indexOfCorner(cy, size);
            if (!iy) continue;
            const auto iz = indexOfCorner(cz, size);
            if (!iz) continue;
            const CellKey o{*ix, *iy, *iz};
            if (present(blockOf(o, s)) & bitOf(o)) return true;
        }
        return false;
    }

    // Appends a record to the newest generation's stream.
    [[gnu::always_inline]] void record(const Keyed& k) {
        const Block block = blockOfKey(k);
        uint64_t cells = k.bits;
        if (outEnd_ - out_ < static_cast<ptrdiff_t>(MaxRecordBytes)) openChunk();
        if (block.space != outSpace_) openSegment(block.space);
        uint8_t* p = out_;
        const uint64_t dx = zigzag(static_cast<int64_t>(block.x) - last_[0]);
        const uint64_t dy = zigzag(static_cast<int64_t>(block.y) - last_[1]);
        const uint64_t dz = zigzag(static_cast<int64_t>(block.z) - last_[2]);
        if ((dx | dy | dz) < 0x80) {
            p[0] = static_cast<uint8_t>(dx), p[1] = static_cast<uint8_t>(dy);
            p[2] = static_cast<uint8_t>(dz);
            p += 3;
        } else {
            p = putVarint(putVarint(putVarint(p, dx), dy), dz);
        }
        last_[0] = block.x, last_[1] = block.y, last_[2] = block.z;
        while (cells) {
            const unsigned cell = static_cast<unsigned>(std::countr_zero(cells));
            cells &= cells - 1;
            *p++ = static_cast<uint8_t>(cell | (cells ? 0x80 : 0));
        }
        out_ = p;
    }

    [[gnu::noinline]] void openChunk() {
        Generation& g = generations_.back();
        closeRecords();
        g.chunks.push_back(takeChunk());
        g.ends.push_back(0);
        out_ = outStart_ = g.chunks.back().get();
        outEnd_ = out_ + ChunkBytes;
    }

    [[gnu::noinline]] void openSegment(uint32_t space) {
        Generation& g = generations_.back();
        const bool first = std::none_of(g.segments.begin(), g.segments.end(),
                                        [&](const Segment& s) { return s.space == space; });
        if (first) ++spaces_[space].generations;
        g.segments.push_back({static_cast<uint32_t>(g.chunks.size() - 1),
                              static_cast<uint32_t>(out_ - outStart_), space});
        outSpace_ = space;
    }

    // Brings the newest generation's stream up to date with the write position.
    void closeRecords() {
        if (outStart_) generations_.back().ends.back() = static_cast<uint32_t>(out_ - outStart_);
    }

    // The next records go to a new generation's stream.
    void resetRecords() {
        out_ = outEnd_ = outStart_ = nullptr;
        outSpace_ = NoSpace;
        last_[0] = last_[1] = last_[2] = 0;
    }

    std::unique_ptr<uint8_t[]> takeChunk() {
        if (pool_.empty()) return std::make_unique_for_overwrite<uint8_t[]>(ChunkBytes);
        auto chunk = std::move(pool_.back());
        pool_.pop_back();
        return chunk;
    }

    void startGeneration() {
        closeRecords();
        resetRecords();
        generations_.emplace_back();
        if (onMapCreated_) onMapCreated_(static_cast<int>(generations_.size()));
        if (generations_.size() > MaxGenerations) forgetOldest();
        if (generations_.size() == MaxGenerations) startMarking();
    }

    // The oldest generation's cells were marked while the newest filled; from now on the marks
    // read as free, and the sweep folds them into the blocks over the next calls.
    void forgetOldest() {
        continueSweep(std::numeric_limits<size_t>::max());  // both long done in practice
        continueMarking(std::numeric_limits<size_t>::max());
        epochs_.forgotten = epochs_.mark;
        epochs_.mark = NoEpoch;
        Generation& oldest = generations_.front();
        for (size_t i = 0; i < oldest.segments.size(); ++i) {
            const uint32_t s = oldest.segments[i].space;
            bool seen = false;
            for (size_t j = 0; j < i; ++j) seen = seen || oldest.segments[j].space == s;
            if (!seen) --spaces_[s].generations;
        }
        for (auto& chunk : oldest.chunks) pool_.push_back(std::move(chunk));
        generations_.pop_front();
        sweeping_ = true;
        sweepTable_ = 0;
        sweepShard_ = 0;
    }

    void startMarking() {
        epochs_.mark = ++epochCounter_;
        markCursor_ = {};
        marked_ = false;
    }

    void continueMarking(size_t budget) {
        if (marked_ || sweeping_) return;
        const Generation& oldest = generations_.front();
        while (budget > 0) {
            marking_.clear();
            Block block;
            uint64_t cells;
            const size_t want = std::min<size_t>(budget, 512);
            while (marking_.size() < want && nextRecord(oldest, markCursor_, block, cells)) {
                marking_.push_back(keyedOf(block, cells));
            }
            if (marking_.empty()) {
                marked_ = true;
                return;
            }
            for (size_t i = 0; i < marking_.size(); ++i) {
                if (i + PrefetchDistance < marking_.size()) {
                    const Keyed& ahead = marking_[i + PrefetchDistance];
                    if (isNear(ahead)) {
                        near_.prefetchMark(ahead.hash);
                    } else {
                        far_.prefetchMark(ahead.hash);
                    }
                }
                const Keyed& k = marking_[i];
                if (isNear(k)) {
                    near_.mark(k.hash, {k.a}, k.bits, epochs_);
                } else {
                    far_.mark(k.hash, {k.a, k.b}, k.bits, epochs_);
                }
            }
            budget -= std::min(budget, marking_.size());
        }
    }

    void continueSweep(size_t budget) {
        if (!sweeping_) return;
        if (sweepTable_ == 0) {
            sweepShard_ = near_.sweep(sweepShard_, budget, epochs_);
            if (sweepShard_ < ShardCount) return;
            sweepTable_ = 1, sweepShard_ = 0;
        }
        sweepShard_ = far_.sweep(sweepShard_, budget, epochs_);
        if (sweepShard_ < ShardCount) return;
        sweeping_ = false;
        epochs_.forgotten = NoEpoch;
    }

    uint32_t existingSpace(float r) const {
        for (uint32_t i = 0; i < spaces_.size(); ++i) {
            if (spaces_[i].used && sameSize(spaces_[i].resolution, r)) return i;
        }
        return NoSpace;
    }

    // The id of cell size r: its own while it has one, else the first whose size holds no
    // remembered cells.
    uint32_t spaceFor(float r) {
        if (const uint32_t s = existingSpace(r); s != NoSpace) return s;
        uint32_t id = 0;
        while (id < spaces_.size() && spaces_[id].generations > 0) ++id;
        if (id == spaces_.size()) spaces_.emplace_back();
        spaces_[id] = Space{};
        spaces_[id].resolution = r;
        spaces_[id].used = true;
        return id;
    }

    void collectOthers(uint32_t own) {
        others_.clear();
        for (uint32_t i = 0; i < spaces_.size(); ++i) {
            if (i != own && spaces_[i].generations > 0) others_.push_back(i);
        }
    }

    int64_t capacity_;
    std::function<void(int)> onMapCreated_;
    BlockTable<NearKey> near_;
    BlockTable<FarKey> far_;
    std::deque<Generation> generations_;
    std::vector<Space> spaces_;
    std::vector<uint32_t> others_;                  // remembered sizes other than the batch's
    std::vector<std::unique_ptr<uint8_t[]>> pool_;  // chunks of forgotten generations, for reuse

    // Where the newest generation's next record goes.
    uint8_t* out_ = nullptr;
    uint8_t* outEnd_ = nullptr;
    uint8_t* outStart_ = nullptr;  // of the chunk
    uint32_t outSpace_ = NoSpace;  // cell size of the current segment
    int32_t last_[3] = {0, 0, 0};  // block of the last record

    Epochs epochs_;
    uint64_t epochCounter_ = 0;
    bool marked_ = true;
    StreamCursor markCursor_;
    bool sweeping_ = false;
    int sweepTable_ = 0;
    size_t sweepShard_ = 0;

    std::vector<Keyed> keyed_;
    std::vector<uint64_t> packed_;  // near pieces: block key << 6 | cell in the block
    std::vector<uint32_t> picks_;   // near pieces: the admitted keys' positions
    std::vector<uint64_t> hashes_;
    std::vector<uint64_t> farB_;  // far pieces: second key word, cell in the block above it
    std::vector<Keyed> marking_;
};

NodeDicList::NodeDicList(int64_t capacity, std::function<void(int)> onMapCreated)
    : cells_(std::make_unique<Cells>(capacity, std::move(onMapCreated), 1)) {}

NodeDicList::~NodeDicList() = default;

bool NodeDicList::containsKeyItem(const CellKey& key) {
    return containsKeyItem(key, DefaultResolution);
}

bool NodeDicList::containsKeyItem(const CellKey& key, float resolution) {
    std::lock_guard lock(lockObj_);
    return cells_->contains(key, resolution);
}

void NodeDicList::addItem(const CellKey& key, bool flag) { addItem(key, flag, DefaultResolution); }

void NodeDicList::addItem(const CellKey& key, bool, float resolution) {
    std::lock_guard lock(lockObj_);
    uint8_t admitted = 0;
    cells_->admit(&key, 1, &admitted, resolution);
}

// The generations stay (empty), as they do in the literal list of maps. The old structures are
// freed after the lock is released, so the point thread does not wait for that.
void NodeDicList::clearDic() {
    std::unique_ptr<Cells> old;
    {
        std::lock_guard lock(lockObj_);
        auto fresh = std::make_unique<Cells>(cells_->capacity(), std::move(cells_->onMapCreated()),
                                             static_cast<size_t>(cells_->generationCount()));
        old = std::exchange(cells_, std::move(fresh));
    }
}

int64_t NodeDicList::count() {
    std::lock_guard lock(lockObj_);
    return cells_->count();
}

int NodeDicList::mapCount() {
    std::lock_guard lock(lockObj_);
    return cells_->generationCount();
}

size_t NodeDicList::admitBatch(const CellKey* keys, size_t n, uint8_t* admitted, float resolution) {
    std::lock_guard lock(lockObj_);
    return cells_->admit(keys, n, admitted, resolution);
}

size_t NodeDicList::memoryBytes() {
    std::lock_guard lock(lockObj_);
    return cells_->memoryBytes();
}

}  // namespace tervalo::thinning
