#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "thinning/cell_set.hpp"

// The cell set's generations: opening chunks and segments of the newest generation's stream,
// and forgetting the oldest without stalling the point thread (marking its cells while the
// newest fills, then the switch of epochs that makes the marks read as free).

namespace tervalo::thinning {

size_t NodeDicList::Cells::memoryBytes() const {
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

void NodeDicList::Cells::openChunk() {
    Generation& g = generations_.back();
    closeRecords();
    g.chunks.push_back(takeChunk());
    g.ends.push_back(0);
    out_ = outStart_ = g.chunks.back().get();
    outEnd_ = out_ + ChunkBytes;
}

void NodeDicList::Cells::openSegment(uint32_t space) {
    Generation& g = generations_.back();
    const bool first = std::none_of(g.segments.begin(), g.segments.end(),
                                    [&](const Segment& s) { return s.space == space; });
    if (first) ++spaces_[space].generations;
    g.segments.push_back({static_cast<uint32_t>(g.chunks.size() - 1),
                          static_cast<uint32_t>(out_ - outStart_), space});
    outSpace_ = space;
}

inline std::unique_ptr<uint8_t[]> NodeDicList::Cells::takeChunk() {
    if (pool_.empty()) return std::make_unique_for_overwrite<uint8_t[]>(ChunkBytes);
    auto chunk = std::move(pool_.back());
    pool_.pop_back();
    return chunk;
}

// The oldest generation's cells were marked while the newest filled; from now on the marks
// read as free, and the sweep folds them into the blocks over the next calls.
void NodeDicList::Cells::forgetOldest() {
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

void NodeDicList::Cells::continueMarking(size_t budget) {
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
}  // namespace tervalo::thinning
