#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace tervalo {

// Operations handed from background threads to the main thread, applied at the next frame in
// arrival order. The queue is bounded: when it is full the oldest operation is dropped and
// counted, so a main thread that stalls cannot make the background threads grow memory without
// end.
class MainThreadQueue {
public:
    static constexpr size_t DefaultLimit = 100000;

    explicit MainThreadQueue(size_t limit = DefaultLimit) : limit_(limit < 1 ? 1 : limit) {}

    void post(std::function<void()> operation) {
        std::lock_guard lock(mutex_);
        if (pending_.size() >= limit_) {
            pending_.pop_front();
            dropped_.fetch_add(1, std::memory_order_relaxed);
        }
        pending_.push_back(std::move(operation));
    }

    // Main thread only. Operations posted while draining run at the next drain.
    void drain() {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(pending_);
        }
        for (auto& operation : batch) operation();
    }

    size_t size() const {
        std::lock_guard lock(mutex_);
        return pending_.size();
    }
    // Operations dropped because the queue was full.
    uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    mutable std::mutex mutex_;
    size_t limit_;
    std::deque<std::function<void()>> pending_;
    std::atomic<uint64_t> dropped_{0};
};

}  // namespace tervalo
