#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace tervalo {

// Operations handed from background threads to the main thread, applied at the next frame in
// arrival order. Two kinds share the queue:
//
// - Control events (the link bound or lost, a run list, a card removed) change state the
//   interface must not miss: they are never dropped. One posted under a key replaces a pending
//   one under the same key, so an event that only the newest copy matters for stays one entry
//   however long the main thread stalls.
// - Data (trajectory points and the like) are samples: their queue is bounded, and when it is
//   full the oldest sample is dropped and counted, so a main thread that stalls cannot make the
//   background threads grow memory without end.
class MainThreadQueue {
public:
    static constexpr size_t DefaultLimit = 100000;

    // `limit` bounds the data samples waiting at once.
    explicit MainThreadQueue(size_t limit = DefaultLimit) : limit_(limit < 1 ? 1 : limit) {}

    // A control event: never dropped.
    void post(std::function<void()> operation) { post({}, std::move(operation)); }
    // A control event that replaces the pending one posted under `key`, if any; the newest takes
    // its place at the end of the queue. An empty key replaces nothing.
    void post(std::string_view key, std::function<void()> operation) {
        std::lock_guard lock(mutex_);
        if (!key.empty()) {
            const auto found = keyed_.find(std::string(key));
            if (found != keyed_.end()) {
                control_.erase(found->second);
                keyed_.erase(found);
            }
        }
        control_.push_back({next_++, std::string(key), std::move(operation)});
        if (!key.empty()) keyed_.emplace(std::string(key), std::prev(control_.end()));
    }
    // A data sample: the oldest is dropped and counted when `limit` samples wait.
    void postData(std::function<void()> operation) {
        std::lock_guard lock(mutex_);
        if (data_.size() >= limit_) {
            data_.pop_front();
            dropped_.fetch_add(1, std::memory_order_relaxed);
        }
        data_.push_back({next_++, {}, std::move(operation)});
    }

    // Main thread only, in arrival order. Operations posted while draining run at the next drain.
    void drain() {
        std::list<Entry> control;
        std::deque<Entry> data;
        {
            std::lock_guard lock(mutex_);
            control.swap(control_);
            data.swap(data_);
            keyed_.clear();
        }
        auto c = control.begin();
        auto d = data.begin();
        while (c != control.end() || d != data.end()) {
            const bool controlFirst =
                d == data.end() || (c != control.end() && c->sequence < d->sequence);
            (controlFirst ? *c++ : *d++).operation();
        }
    }

    size_t size() const {
        std::lock_guard lock(mutex_);
        return control_.size() + data_.size();
    }
    // Data samples dropped because their queue was full (control events never are).
    uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    struct Entry {
        uint64_t sequence;
        std::string key;
        std::function<void()> operation;
    };

    mutable std::mutex mutex_;
    size_t limit_;
    uint64_t next_ = 0;
    std::list<Entry> control_;
    std::unordered_map<std::string, std::list<Entry>::iterator> keyed_;
    std::deque<Entry> data_;
    std::atomic<uint64_t> dropped_{0};
};

}  // namespace tervalo
