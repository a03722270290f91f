#pragma once

#include <functional>
#include <vector>

#include "common/main_thread_queue.hpp"

namespace tervalo::app {

// One frame on the main thread: the operations handed over by background threads, in arrival
// order, then every component's update in a fixed order, then the after-frame passes.
class FrameDriver {
public:
    explicit FrameDriver(MainThreadQueue& queue) : queue_(queue) {}

    void addUpdate(std::function<void()> update) { updates_.push_back(std::move(update)); }
    void addAfterFrame(std::function<void()> pass) { afterFrame_.push_back(std::move(pass)); }

    void tick() {
        queue_.drain();
        for (auto& update : updates_) update();
        for (auto& pass : afterFrame_) pass();
        ++frames_;
    }
    long frames() const { return frames_; }

private:
    MainThreadQueue& queue_;
    std::vector<std::function<void()>> updates_;
    std::vector<std::function<void()>> afterFrame_;
    long frames_ = 0;
};

}  // namespace tervalo::app
