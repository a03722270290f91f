#include "logging/repeat_limit.hpp"

#include "logging/logger.hpp"

namespace tervalo::logging {

void RepeatLimit::error(int64_t nowMs, const std::string& line) {
    std::lock_guard lock(mutex_);
    if (nowMs - windowStartMs_ < WindowMs) {
        ++held_;
        return;
    }
    windowStartMs_ = nowMs;
    if (held_ > 0) {
        // Still failing: the summary stands for the second that ended, this failure opens the
        // next one.
        sayHeldLocked();
        held_ = 1;
        return;
    }
    logging::error(line);
}

void RepeatLimit::sayHeld(int64_t nowMs) {
    std::lock_guard lock(mutex_);
    if (held_ > 0 && nowMs - windowStartMs_ >= WindowMs) sayHeldLocked();
}

void RepeatLimit::sayHeldLocked() {
    logging::error(prefix_ + "... " + std::to_string(held_) + " more in the last second");
    held_ = 0;
}

}  // namespace tervalo::logging
