#include "thinning/cell_set.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

// The admission of a batch. The per-point loops and everything they call are in this one
// translation unit, and the members are defined `inline` so that the compiler weighs them for
// inlining as it weighs members defined in the class body.

namespace tervalo::thinning {

NodeDicList::Cells::Cells(int64_t capacity, std::function<void(int)> onMapCreated,
                          size_t generationCount)
    : capacity_(capacity < 1 ? 1 : capacity), onMapCreated_(std::move(onMapCreated)) {
    generations_.resize(std::max<size_t>(generationCount, 1));
    if (generations_.size() + PrepareGenerations >= MaxGenerations) startPreparing();
    if (generations_.size() >= MaxGenerations) startMarking();
}

bool NodeDicList::Cells::contains(const CellKey& key, float r) {
    const CellKey c = identityOf(key, r);
    const uint32_t own = existingSpace(r);
    if (own != NoSpace && (present(blockOf(c, own)) & bitOf(c))) return true;
    collectOthers(own);
    return presentElsewhere(c, r);
}

size_t NodeDicList::Cells::admit(const CellKey* keys, size_t n, uint8_t* admitted, float r) {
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
    continuePreparing(PrepareSlotsPerCall + PrepareSlotsPerAdmitted * total);
    continueMarking(MarkGroupsPerCall + MarkGroupsPerAdmitted * total);
    return total;
}

// The usual piece: one cell size, every key exact and within 2^20 of the size's origin, and
// room in the newest generation for every key. One pass packs each key into its 64-bit cell
// (block key and index in the block) and hashes the block, so that the slots of later keys
// can be prefetched in the next; there each key is tested, and its cell taken when free, in
// one probe. A key repeating a block of the datagram finds it cached. Returns false, having
// done nothing, when the piece is not such a piece.
inline bool NodeDicList::Cells::admitNearPiece(const CellKey* keys, size_t n, uint8_t* admitted,
                                               uint32_t own, size_t& taken) {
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
inline void NodeDicList::Cells::recordNear(size_t count, uint32_t own) {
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
inline bool NodeDicList::Cells::admitFarPiece(const CellKey* keys, size_t n, uint8_t* admitted,
                                              uint32_t own, size_t& taken) {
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
inline bool NodeDicList::Cells::admitExactPiece(const CellKey* keys, size_t n, uint8_t* admitted,
                                                uint32_t own, size_t& taken) {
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
inline size_t NodeDicList::Cells::admitPiece(const CellKey* keys, size_t n, uint8_t* admitted,
                                             float r, uint32_t own) {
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
inline bool NodeDicList::Cells::presentElsewhere(const CellKey& c, float r) const {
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
inline void NodeDicList::Cells::record(const Keyed& k) {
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

inline void NodeDicList::Cells::startGeneration() {
    closeRecords();
    resetRecords();
    generations_.emplace_back();
    if (onMapCreated_) onMapCreated_(static_cast<int>(generations_.size()));
    if (generations_.size() > MaxGenerations) forgetOldest();
    if (generations_.size() + PrepareGenerations == MaxGenerations) startPreparing();
    if (generations_.size() == MaxGenerations) startMarking();
}

inline uint32_t NodeDicList::Cells::existingSpace(float r) const {
    for (uint32_t i = 0; i < spaces_.size(); ++i) {
        if (spaces_[i].used && sameSize(spaces_[i].resolution, r)) return i;
    }
    return NoSpace;
}

// The id of cell size r: its own while it has one, else the first whose size holds no
// remembered cells.
inline uint32_t NodeDicList::Cells::spaceFor(float r) {
    if (const uint32_t s = existingSpace(r); s != NoSpace) return s;
    uint32_t id = 0;
    while (id < spaces_.size() && spaces_[id].generations > 0) ++id;
    if (id == spaces_.size()) spaces_.emplace_back();
    spaces_[id] = Space{};
    spaces_[id].resolution = r;
    spaces_[id].used = true;
    return id;
}

inline void NodeDicList::Cells::collectOthers(uint32_t own) {
    others_.clear();
    for (uint32_t i = 0; i < spaces_.size(); ++i) {
        if (i != own && spaces_[i].generations > 0) others_.push_back(i);
    }
}
}  // namespace tervalo::thinning
