/*
 * Puts one mutex in front of the cell set: public calls end in a method of Cells, made with
 * lockObj_ held because Cells relies on its caller for exclusion. Clearing swaps in a new set
 * rather than emptying the current one.
 */
#include "thinning/node_dic_list.hpp"

#include <memory>
#include <mutex>
#include <utility>

#include "thinning/cell_set.hpp"

namespace tervalo::thinning {

NodeDicList::NodeDicList(int64_t capacity, std::function<void(int)> onMapCreated)
    : cells_(std::make_unique<Cells>(capacity, std::move(onMapCreated), 1)) {}

// Defaulted here because unique_ptr needs the complete Cells type to delete it, and the header
// only declares it.
NodeDicList::~NodeDicList() = default;

bool NodeDicList::containsKeyItem(const CellKey& key) {
    // Takes no lock itself: the overload does, and std::mutex must not be locked twice by one
    // thread.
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
    // A batch of one; the result byte and count are dropped, so callers can't tell whether the key
    // was new.
    cells_->admit(&key, 1, &admitted, resolution);
}

// The generations stay (empty), as they do in the literal list of maps. The old structures are
// freed after the lock is released, so the point thread does not wait for that.
void NodeDicList::clearDic() {
    std::unique_ptr<Cells> old;
    {
        std::lock_guard lock(lockObj_);
        // The callback moves to the new set, which is complete before the exchange, so cells_ is
        // not left null.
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
    // Includes pooled chunks, so forgetting a generation need not lower the figure.
    return cells_->memoryBytes();
}

}  // namespace tervalo::thinning
