#include "display/node_dic_list.hpp"

#include <algorithm>

namespace tervalo::display {

namespace {

// Cells within +-2^20 of the origin on every axis are packed into 21 bits per axis.
constexpr int32_t PackRange = 1 << 20;
constexpr unsigned InitialShardBits = 8;  // 256 entries per shard to begin with
constexpr size_t PrefetchDistance = 16;
constexpr uint64_t FarHash = 0;  // marks a key outside the packed range in the scratch list

bool packable(const CellKey& k) {
    return k.x >= -PackRange && k.x < PackRange && k.y >= -PackRange && k.y < PackRange &&
           k.z >= -PackRange && k.z < PackRange;
}

// A packed cell is its 4x4x4 block (19 bits per axis, 57 bits, so never the empty key) followed
// by the cell's 6-bit index inside the block.
uint64_t packCell(const CellKey& k) {
    const uint64_t ux = static_cast<uint64_t>(k.x + PackRange);
    const uint64_t uy = static_cast<uint64_t>(k.y + PackRange);
    const uint64_t uz = static_cast<uint64_t>(k.z + PackRange);
    const uint64_t block = (ux >> 2) | (uy >> 2) << 19 | (uz >> 2) << 38;
    return block << 6 | (ux & 3) | (uy & 3) << 2 | (uz & 3) << 4;
}

uint64_t blockOf(uint64_t cell) { return cell >> 6; }

uint64_t bitOf(uint64_t cell) { return 1ull << (cell & 63); }

// Never FarHash: a block key is below 2^57 and the multiplier is odd, but keep it explicit.
uint64_t hashOf(uint64_t blockKey) { return (blockKey * 0x9E3779B97F4A7C15ull) | 1; }

size_t shardOf(uint64_t hash) { return static_cast<size_t>(hash >> (64 - 8)); }

size_t indexIn(uint64_t hash, unsigned bits) {
    return static_cast<size_t>((hash << 8) >> (64 - bits));
}

}  // namespace

NodeDicList::NodeDicList(int64_t capacity, std::function<void(int)> onMapCreated)
    : capacity_(capacity < 1 ? 1 : capacity), onMapCreated_(std::move(onMapCreated)) {
    resetShards();
    generations_.emplace_back();
    generations_.back().cells.reserve(reservedCells());
}

// A generation's cell list is sized up front (address space only until it fills) so that filling
// it never copies it.
size_t NodeDicList::reservedCells() const {
    return static_cast<size_t>(std::min<int64_t>(capacity_, 1 << 24));
}

void NodeDicList::resetShards() {
    shards_.assign(size_t{1} << ShardBits, Shard{});
    for (size_t i = 0; i < shards_.size(); ++i) rebuildShard(i, size_t{1} << InitialShardBits);
}

// Rehashes one shard into the given number of entries (a power of two), dropping blocks whose cells
// were all forgotten. Shards grow at loads from 0.45 to 0.6, so that they do not all grow in the
// same batch.
void NodeDicList::rebuildShard(size_t index, size_t slotCount) {
    Shard& shard = shards_[index];
    std::vector<Slot> old;
    old.swap(shard.entries);
    shard.entries.assign(slotCount, Slot{EmptyKey, 0});
    shard.bits = static_cast<unsigned>(__builtin_ctzll(slotCount));
    shard.used = 0;
    shard.growAt = slotCount * (45 + 15 * index / (shards_.size() - 1)) / 100;
    const size_t mask = slotCount - 1;
    for (const Slot& s : old) {
        if (s.key == EmptyKey || s.bits == 0) continue;
        size_t i = indexIn(hashOf(s.key), shard.bits);
        while (shard.entries[i].key != EmptyKey) i = (i + 1) & mask;
        shard.entries[i] = s;
        ++shard.used;
    }
}

// The slot holding the block, or the empty slot where it would go.
NodeDicList::Slot* NodeDicList::probe(uint64_t hash, uint64_t blockKey) {
    Shard& shard = shards_[shardOf(hash)];
    const size_t mask = shard.entries.size() - 1;
    size_t i = indexIn(hash, shard.bits);
    while (shard.entries[i].key != blockKey && shard.entries[i].key != EmptyKey) i = (i + 1) & mask;
    return &shard.entries[i];
}

const NodeDicList::Slot* NodeDicList::find(uint64_t blockKey) const {
    Slot* s = const_cast<NodeDicList*>(this)->probe(hashOf(blockKey), blockKey);
    return s->key == blockKey ? s : nullptr;
}

// Takes an empty slot for a block, growing the shard first when it is full enough.
NodeDicList::Slot& NodeDicList::insertInto(size_t shardIndex, Slot* emptySlot, uint64_t blockKey) {
    Shard& shard = shards_[shardIndex];
    if (shard.used + 1 > shard.growAt) {
        size_t live = 0;
        for (const Slot& s : shard.entries) live += s.key != EmptyKey && s.bits != 0;
        size_t size = shard.entries.size();
        // After the rebuild at most 30 % full, below every shard's growth load.
        while ((live + 1) * 10 > size * 3) size *= 2;
        rebuildShard(shardIndex, size);
        emptySlot = probe(hashOf(blockKey), blockKey);
    }
    emptySlot->key = blockKey;
    emptySlot->bits = 0;
    ++shards_[shardIndex].used;
    return *emptySlot;
}

bool NodeDicList::containsLocked(const CellKey& key) const {
    if (!packable(key)) return far_.contains(key);
    const uint64_t cell = packCell(key);
    const Slot* s = find(blockOf(cell));
    return s && (s->bits & bitOf(cell));
}

void NodeDicList::continueForgetting(size_t budget) {
    const size_t end = std::min(forgetting_.size(), forgetPos_ + budget);
    for (size_t i = forgetPos_; i < end; ++i) {
        if (i + PrefetchDistance < end) {
            const uint64_t ahead = hashOf(blockOf(forgetting_[i + PrefetchDistance]));
            const Shard& shard = shards_[shardOf(ahead)];
            __builtin_prefetch(&shard.entries[indexIn(ahead, shard.bits)], 1);
        }
        const uint64_t cell = forgetting_[i];
        Slot* s = probe(hashOf(blockOf(cell)), blockOf(cell));
        if (s->key != EmptyKey) s->bits &= ~bitOf(cell);
    }
    forgetPos_ = end;
    if (forgetPos_ == forgetting_.size()) {
        forgetting_.clear();
        forgetting_.shrink_to_fit();
        forgetPos_ = 0;
    }
}

void NodeDicList::startGenerationIfFull() {
    if (generations_.back().count < capacity_) return;
    generations_.emplace_back();
    generations_.back().cells.reserve(reservedCells());
    if (onMapCreated_) onMapCreated_(static_cast<int>(generations_.size()));
    if (generations_.size() > MaxGenerations) {
        Generation& oldest = generations_.front();
        for (const CellKey& k : oldest.farCells) far_.erase(k);
        forgetting_ = std::move(oldest.cells);
        forgetPos_ = 0;
        generations_.pop_front();
        continueForgetting(forgetting_.size());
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
        const uint64_t cell = packCell(key);
        const uint64_t block = blockOf(cell);
        const uint64_t hash = hashOf(block);
        Slot* s = probe(hash, block);
        if (s->key == EmptyKey) s = &insertInto(shardOf(hash), s, block);
        s->bits |= bitOf(cell);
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
    forgetting_.clear();
    forgetPos_ = 0;
    resetShards();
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

size_t NodeDicList::admitBatch(const CellKey* keys, size_t n, uint8_t* admitted, float) {
    std::lock_guard lock(lockObj_);

    // Hashes first, so that the entries of keys further on can be prefetched: eight or more loads
    // in flight hide most of a random access's latency.
    scratchHash_.resize(n);
    scratchCell_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const bool near = packable(keys[i]);
        scratchCell_[i] = near ? packCell(keys[i]) : 0;
        scratchHash_[i] = near ? hashOf(blockOf(scratchCell_[i])) : FarHash;
    }

    size_t count = 0;
    for (size_t i = 0; i < n; ++i) {
        if (i + PrefetchDistance < n && scratchHash_[i + PrefetchDistance] != FarHash) {
            const uint64_t ahead = scratchHash_[i + PrefetchDistance];
            const Shard& shard = shards_[shardOf(ahead)];
            __builtin_prefetch(&shard.entries[indexIn(ahead, shard.bits)], 1);
        }
        const CellKey& key = keys[i];
        if (scratchHash_[i] == FarHash) {
            const bool present = far_.contains(key);
            if (!present) addLocked(key);
            admitted[i] = !present;
            count += !present;
            continue;
        }
        const uint64_t cell = scratchCell_[i];
        const uint64_t block = blockOf(cell);
        const uint64_t bit = bitOf(cell);
        Slot* s = probe(scratchHash_[i], block);
        if (s->key == block && (s->bits & bit)) {
            admitted[i] = 0;
            continue;
        }
        if (generations_.back().count >= capacity_) {
            // The new cell opens a generation, which may forget the oldest and move entries.
            startGenerationIfFull();
            s = probe(scratchHash_[i], block);
        }
        if (s->key == EmptyKey) s = &insertInto(shardOf(scratchHash_[i]), s, block);
        s->bits |= bit;
        Generation& g = generations_.back();
        g.cells.push_back(cell);
        ++g.count;
        admitted[i] = 1;
        ++count;
    }
    return count;
}

size_t NodeDicList::memoryBytes() {
    std::lock_guard lock(lockObj_);
    size_t bytes = forgetting_.capacity() * sizeof(uint64_t);
    for (const Shard& s : shards_) bytes += s.entries.capacity() * sizeof(Slot);
    for (const Generation& g : generations_) {
        bytes += g.cells.capacity() * sizeof(uint64_t) + g.farCells.capacity() * sizeof(CellKey);
    }
    bytes += far_.size() * (sizeof(CellKey) + 2 * sizeof(void*)) + far_.bucket_count() * 8;
    return bytes;
}

}  // namespace tervalo::display
