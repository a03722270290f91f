#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace tervalo {

// Operations handed from background threads to the main thread, applied at the next frame in
// arrival order.
class MainThreadQueue {
public:
    void post(std::function<void()> operation) {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(operation));
    }

    // Main thread only. Operations posted while draining run at the next drain.
    void drain() {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(pending_);
        }
        for (auto& operation : batch) operation();
    }

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
};

}  // namespace tervalo
