#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace tervalo::logging {

// Keeps a failure that repeats from flooding the log: at most one line a second. A failure
// after a quiet second is logged with its own line; the ones that follow within the second are
// counted, and said as one line, "<prefix>... N more in the last second", when a failure comes
// after that second or when `sayHeld` finds the second over. Any thread; the times are steady
// milliseconds.
class RepeatLimit {
public:
    static constexpr int64_t WindowMs = 1000;

    explicit RepeatLimit(std::string prefix) : prefix_(std::move(prefix)) {}

    void error(int64_t nowMs, const std::string& line);
    // Says the failures held back once their second is over.
    void sayHeld(int64_t nowMs);

private:
    void sayHeldLocked();

    std::mutex mutex_;
    const std::string prefix_;
    int64_t windowStartMs_ = INT64_MIN / 2;
    uint64_t held_ = 0;
};

}  // namespace tervalo::logging
