#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "thinning/block_table.hpp"
#include "thinning/cell_identity.hpp"
#include "thinning/generation_log.hpp"
#include "thinning/node_dic_list.hpp"

namespace tervalo::thinning {

// Keys prefetched ahead of the one tested.
inline constexpr size_t PrefetchDistance = 16;
inline constexpr size_t BatchPiece = 4096;  // keys prepared at a time

// Work done per admitBatch call on forgetting, so that no call does a generation's worth.
inline constexpr size_t MarkGroupsPerCall = 512;
inline constexpr size_t MarkGroupsPerAdmitted = 2;  // marking ends long before the newest fills
inline constexpr size_t SweepSlotsPerCall = size_t{1} << 15;
// Mark bitmaps given per call, from three generations before the first forgetting: with a
// block per cell and tables at least 30 % full, nine generations hold under 30 slots per cell of
// one generation, and 8 per admitted cell over three generations cover that. (What is left is
// given when the marking reaches it.)
inline constexpr size_t PrepareSlotsPerCall = size_t{1} << 14;
inline constexpr size_t PrepareSlotsPerAdmitted = 8;
inline constexpr size_t PrepareGenerations = 3;
// Slots of grown shards per call: one large shard. A shard past its growth load waits for a
// later call, up to three quarters full.
inline constexpr size_t GrowSlotsPerCall = size_t{1} << 14;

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

inline bool sameSize(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// The cell set behind NodeDicList's lock: the two block tables, the generations and the cell
// sizes met. Its admission is in cell_set.cpp, its generations' writing and forgetting in
// generation_log.cpp.
class NodeDicList::Cells {
public:
    Cells(int64_t capacity, std::function<void(int)> onMapCreated, size_t generationCount);

    int64_t capacity() const { return capacity_; }
    std::function<void(int)>& onMapCreated() { return onMapCreated_; }

    bool contains(const CellKey& key, float r);

    size_t admit(const CellKey* keys, size_t n, uint8_t* admitted, float r);

    int64_t count() const {
        int64_t total = 0;
        for (const Generation& g : generations_) total += g.count;
        return total;
    }

    int generationCount() const { return static_cast<int>(generations_.size()); }

    size_t memoryBytes() const;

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

    bool admitNearPiece(const CellKey* keys, size_t n, uint8_t* admitted, uint32_t own,
                        size_t& taken);

    void recordNear(size_t count, uint32_t own);

    bool admitFarPiece(const CellKey* keys, size_t n, uint8_t* admitted, uint32_t own,
                       size_t& taken);

    bool admitExactPiece(const CellKey* keys, size_t n, uint8_t* admitted, uint32_t own,
                         size_t& taken);

    size_t admitPiece(const CellKey* keys, size_t n, uint8_t* admitted, float r, uint32_t own);

    bool presentElsewhere(const CellKey& c, float r) const;

    [[gnu::always_inline]] void record(const Keyed& k);

    [[gnu::noinline]] void openChunk();

    [[gnu::noinline]] void openSegment(uint32_t space);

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

    std::unique_ptr<uint8_t[]> takeChunk();

    void startGeneration();

    void forgetOldest();

    void startMarking() {
        epochs_.mark = ++epochCounter_;
        markCursor_ = {};
        marked_ = false;
    }

    void continueMarking(size_t budget);

    // While the generations before the first forgetting fill, the shards get their mark bitmaps
    // a few at a time.
    void startPreparing() {
        preparing_ = true;
        prepareTable_ = 0;
        prepareShard_ = 0;
    }

    void continuePreparing(size_t budget) {
        if (!preparing_) return;
        if (prepareTable_ == 0) {
            prepareShard_ = near_.prepareMarks(prepareShard_, budget);
            if (prepareShard_ < ShardCount) return;
            prepareTable_ = 1, prepareShard_ = 0;
        }
        prepareShard_ = far_.prepareMarks(prepareShard_, budget);
        if (prepareShard_ < ShardCount) return;
        preparing_ = false;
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

    uint32_t existingSpace(float r) const;

    uint32_t spaceFor(float r);

    void collectOthers(uint32_t own);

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
    bool preparing_ = false;
    int prepareTable_ = 0;
    size_t prepareShard_ = 0;

    std::vector<Keyed> keyed_;
    std::vector<uint64_t> packed_;  // near pieces: block key << 6 | cell in the block
    std::vector<uint32_t> picks_;   // near pieces: the admitted keys' positions
    std::vector<uint64_t> hashes_;
    std::vector<uint64_t> farB_;  // far pieces: second key word, cell in the block above it
    std::vector<Keyed> marking_;
};

}  // namespace tervalo::thinning
