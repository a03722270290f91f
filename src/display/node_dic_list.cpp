#include "display/node_dic_list.hpp"

#include <algorithm>

namespace tervalo::display {

namespace {

// Cells within +-2^20 of the origin on every axis are packed into 21 bits per axis.
constexpr int32_t PackRange = 1 << 20;
constexpr uint64_t AxisMask = (1ull << 21) - 1;
constexpr size_t InitialSlots = 1 << 16;
constexpr size_t PrefetchDistance = 16;
constexpr uint32_t FarIndex = ~0u;

bool packable(const CellKey& k) {
    return k.x >= -PackRange && k.x < PackRange && k.y >= -PackRange && k.y < PackRange &&
           k.z >= -PackRange && k.z < PackRange;
}

uint64_t packCell(const CellKey& k) {
    return static_cast<uint64_t>(k.x + PackRange) | static_cast<uint64_t>(k.y + PackRange) << 21 |
           static_cast<uint64_t>(k.z + PackRange) << 42;
}

// The 4x4x4 block holding a packed cell: 19 bits per axis, so never the empty key.
uint64_t blockOf(uint64_t cell) {
    return ((cell & AxisMask) >> 2) | (((cell >> 21) & AxisMask) >> 2) << 19 |
           (((cell >> 42) & AxisMask) >> 2) << 38;
}

uint64_t bitOf(uint64_t cell) {
    return 1ull << ((cell & 3) | ((cell >> 21) & 3) << 2 | ((cell >> 42) & 3) << 4);
}

// Slots needed for n blocks at a load of at most 0.6.
size_t slotsFor(size_t blocks) {
    size_t size = InitialSlots;
    while (blocks * 5 > size * 3) size *= 2;
    return size;
}

}  // namespace

NodeDicList::NodeDicList(int64_t capacity, std::function<void(int)> onMapCreated)
    : capacity_(capacity < 1 ? 1 : capacity), onMapCreated_(std::move(onMapCreated)) {
    rebuild(InitialSlots);
    generations_.emplace_back();
    generations_.back().cells.reserve(reservedCells());
}

// A generation's cell list is sized up front (address space only until it fills) so that filling
// it never copies it.
size_t NodeDicList::reservedCells() const {
    return static_cast<size_t>(std::min<int64_t>(capacity_, 1 << 24));
}

size_t NodeDicList::slotIndex(uint64_t blockKey) const {
    return static_cast<size_t>((blockKey * 0x9E3779B97F4A7C15ull) >> shift_);
}

const NodeDicList::Slot* NodeDicList::find(uint64_t blockKey) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = slotIndex(blockKey);; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.key == blockKey) return &s;
        if (s.key == EmptyKey) return nullptr;
    }
}

NodeDicList::Slot& NodeDicList::findOrInsert(uint64_t blockKey) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = slotIndex(blockKey);; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (s.key == blockKey) return s;
        if (s.key == EmptyKey) {
            s.key = blockKey;
            ++usedSlots_;
            return s;
        }
    }
}

void NodeDicList::rebuild(size_t slotCount) {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(slotCount, Slot{EmptyKey, 0});
    shift_ = 64 - static_cast<size_t>(__builtin_ctzll(slotCount));
    usedSlots_ = 0;
    for (const Slot& s : old) {
        // Blocks whose cells were all forgotten are dropped here.
        if (s.key != EmptyKey && s.bits != 0) findOrInsert(s.key).bits = s.bits;
    }
}

void NodeDicList::reserveBlocks(size_t extra) {
    if ((usedSlots_ + extra) * 5 > slots_.size() * 3) rebuild(slotsFor(usedSlots_ + extra) * 2);
}

bool NodeDicList::containsLocked(const CellKey& key) const {
    if (!packable(key)) return far_.contains(key);
    const uint64_t cell = packCell(key);
    const Slot* s = find(blockOf(cell));
    return s && (s->bits & bitOf(cell));
}

void NodeDicList::forget(const Generation& generation) {
    for (const uint64_t cell : generation.cells) {
        const uint64_t block = blockOf(cell);
        const size_t mask = slots_.size() - 1;
        size_t i = slotIndex(block);
        while (slots_[i].key != block && slots_[i].key != EmptyKey) i = (i + 1) & mask;
        if (slots_[i].key == block) slots_[i].bits &= ~bitOf(cell);
    }
    for (const CellKey& k : generation.farCells) far_.erase(k);
    size_t live = 0;
    for (const Slot& s : slots_) live += s.key != EmptyKey && s.bits != 0;
    rebuild(slotsFor(live));
}

void NodeDicList::startGenerationIfFull() {
    if (generations_.back().count < capacity_) return;
    generations_.emplace_back();
    generations_.back().cells.reserve(reservedCells());
    if (onMapCreated_) onMapCreated_(static_cast<int>(generations_.size()));
    if (generations_.size() > MaxGenerations) {
        forget(generations_.front());
        generations_.pop_front();
    }
}

void NodeDicList::addLocked(const CellKey& key) {
    if (containsLocked(key)) return;
    startGenerationIfFull();
    Generation& g = generations_.back();
    if (!packable(key)) {
        far_.insert(key);
        g.farCells.push_back(key);
    } else {
        reserveBlocks(1);
        const uint64_t cell = packCell(key);
        findOrInsert(blockOf(cell)).bits |= bitOf(cell);
        g.cells.push_back(cell);
    }
    ++g.count;
}

bool NodeDicList::containsKeyItem(const CellKey& key) {
    std::lock_guard lock(lockObj_);
    return containsLocked(key);
}

void NodeDicList::addItem(const CellKey& key, bool) {
    std::lock_guard lock(lockObj_);
    addLocked(key);
}

void NodeDicList::clearDic() {
    std::lock_guard lock(lockObj_);
    for (Generation& g : generations_) {
        g.count = 0;
        g.cells.clear();
        g.farCells.clear();
    }
    far_.clear();
    slots_.clear();
    rebuild(InitialSlots);
}

int64_t NodeDicList::count() {
    std::lock_guard lock(lockObj_);
    int64_t total = 0;
    for (const Generation& g : generations_) total += g.count;
    return total;
}

int NodeDicList::mapCount() {
    std::lock_guard lock(lockObj_);
    return static_cast<int>(generations_.size());
}

size_t NodeDicList::admitBatch(const CellKey* keys, size_t n, uint8_t* admitted) {
    std::lock_guard lock(lockObj_);
    scratchIndex_.resize(n);
    // Slot positions of the keys from `from` on, valid until the table is rebuilt; a datagram's
    // worth of new blocks is reserved first so that no insert in between rebuilds it.
    size_t mask = 0;
    auto prepare = [&](size_t from) {
        reserveBlocks(n - from);
        mask = slots_.size() - 1;
        for (size_t i = from; i < n; ++i) {
            scratchIndex_[i] = packable(keys[i])
                                   ? static_cast<uint32_t>(slotIndex(blockOf(packCell(keys[i]))))
                                   : FarIndex;
        }
    };
    prepare(0);

    size_t count = 0;
    uint64_t lastBlock = EmptyKey;
    Slot* lastSlot = nullptr;
    for (size_t i = 0; i < n; ++i) {
        // Eight or more loads in flight hide most of a random access's latency.
        if (i + PrefetchDistance < n && scratchIndex_[i + PrefetchDistance] != FarIndex) {
            __builtin_prefetch(&slots_[scratchIndex_[i + PrefetchDistance]], 1);
        }
        const CellKey& key = keys[i];
        if (scratchIndex_[i] == FarIndex) {
            const bool present = far_.contains(key);
            if (!present) {
                addLocked(key);
                prepare(i + 1);
                lastBlock = EmptyKey;
            }
            admitted[i] = !present;
            count += !present;
            continue;
        }
        const uint64_t cell = packCell(key);
        const uint64_t block = blockOf(cell);
        const uint64_t bit = bitOf(cell);
        Slot* s = lastSlot;
        if (block != lastBlock) {
            size_t j = scratchIndex_[i];
            while (slots_[j].key != block && slots_[j].key != EmptyKey) j = (j + 1) & mask;
            s = &slots_[j];
        }
        if (s->key == block && (s->bits & bit)) {
            admitted[i] = 0;
            lastBlock = block, lastSlot = s;
            continue;
        }
        if (generations_.back().count >= capacity_) {
            // The new cell opens a generation, which may forget the oldest and rebuild the table.
            startGenerationIfFull();
            prepare(i);
            s = &findOrInsert(block);
        } else if (s->key == EmptyKey) {
            s->key = block;
            ++usedSlots_;
        }
        s->bits |= bit;
        Generation& g = generations_.back();
        g.cells.push_back(cell);
        ++g.count;
        admitted[i] = 1;
        ++count;
        lastBlock = block, lastSlot = s;
    }
    return count;
}

size_t NodeDicList::memoryBytes() {
    std::lock_guard lock(lockObj_);
    size_t bytes = slots_.capacity() * sizeof(Slot);
    for (const Generation& g : generations_) {
        bytes += g.cells.capacity() * sizeof(uint64_t) + g.farCells.capacity() * sizeof(CellKey);
    }
    bytes += far_.size() * (sizeof(CellKey) + 2 * sizeof(void*)) + far_.bucket_count() * 8;
    return bytes;
}

}  // namespace tervalo::display
