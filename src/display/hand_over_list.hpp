#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "common/live_point.hpp"

namespace tervalo::display {

// The admitted points on their way from the point thread to the mesh builder, guarded by the
// process's one hand-over lock. Bounded: when the mesh builder falls behind by more than `limit`
// points, the oldest waiting points (at least half of them) are dropped and counted (they stay in
// the record file; only the live view misses them).
class HandOverList {
public:
    static constexpr size_t DefaultLimit = 8000000;

    explicit HandOverList(size_t limit = DefaultLimit) : limit_(limit < 1 ? 1 : limit) {}

    void append(const LivePoint* points, size_t n) {
        std::lock_guard lock(mutex_);
        if (n >= limit_) {
            dropped_.fetch_add(waiting_.size() + (n - limit_), std::memory_order_relaxed);
            waiting_.assign(points + (n - limit_), points + n);
            return;
        }
        if (waiting_.size() + n > limit_) {
            // At least half goes at once, so that a stalled builder costs one move per many
            // datagrams, not one per datagram.
            const size_t drop = std::max(waiting_.size() + n - limit_, waiting_.size() / 2);
            waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(drop));
            dropped_.fetch_add(drop, std::memory_order_relaxed);
        }
        waiting_.insert(waiting_.end(), points, points + n);
    }
    size_t size() {
        std::lock_guard lock(mutex_);
        return waiting_.size();
    }
    // Moves every waiting point out when more than `threshold` wait; returns false otherwise.
    bool takeIfMoreThan(size_t threshold, std::vector<LivePoint>& out) {
        std::lock_guard lock(mutex_);
        if (waiting_.size() <= threshold) return false;
        out.swap(waiting_);
        waiting_.clear();
        return true;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        waiting_.clear();
    }
    // A copy of the waiting points, oldest first.
    std::vector<LivePoint> waiting() {
        std::lock_guard lock(mutex_);
        return waiting_;
    }
    // Points dropped because the list was full.
    uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    std::mutex mutex_;
    std::vector<LivePoint> waiting_;
    size_t limit_;
    std::atomic<uint64_t> dropped_{0};
};

}  // namespace tervalo::display
