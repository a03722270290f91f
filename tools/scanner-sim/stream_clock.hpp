#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace tervalo::sim {

// The clock that paces the point stream: the steady clock, or in a test a clock that moves only
// when the test moves it, so that the pace can be checked to the datagram.
class StreamClock {
public:
    using time_point = std::chrono::steady_clock::time_point;

    virtual ~StreamClock() = default;
    virtual time_point now() const = 0;
    // With `lock` held, waits on `cv` until `due` on this clock or until `interrupted` holds;
    // returns whether it was interrupted.
    virtual bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                           time_point due, const std::function<bool()>& interrupted) = 0;
};

class SteadyStreamClock final : public StreamClock {
public:
    time_point now() const override { return std::chrono::steady_clock::now(); }
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, time_point due,
                   const std::function<bool()>& interrupted) override {
        return cv.wait_until(lock, due, interrupted);
    }
};

}  // namespace tervalo::sim
