/*
 * Formats calendar times and implements two clocks behind one interface. SystemClock asks the
 * operating system on each call and keeps no state. ManualClock answers from its own fields, which
 * change only through its setters, with one mutex guarding each read and write. It has no
 * microsecond reading of its own, so the base class derives that from its milliseconds.
 */
#include "common/clock.hpp"

#include <ctime>

namespace tervalo {

namespace {
// The width is a minimum: 7 at width 2 gives "07", while 12345 at width 4 stays whole.
void appendPadded(std::string& out, int value, int width) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
    out += digits;
}
}  // namespace

std::string formatLocalTime(const LocalTime& t, std::string_view pattern) {
    std::string out;
    // Each branch moves i itself, by the length it consumed. Case matters, as MM is the month and
    // mm the minute: "HHmm" at 15:45 gives "1545".
    for (size_t i = 0; i < pattern.size();) {
        const std::string_view rest = pattern.substr(i);
        if (rest.starts_with("yyyy")) {
            appendPadded(out, t.year, 4), i += 4;
        } else if (rest.starts_with("MM")) {
            appendPadded(out, t.month, 2), i += 2;
        } else if (rest.starts_with("dd")) {
            appendPadded(out, t.day, 2), i += 2;
        } else if (rest.starts_with("HH")) {
            appendPadded(out, t.hour, 2), i += 2;
        } else if (rest.starts_with("mm")) {
            appendPadded(out, t.minute, 2), i += 2;
        } else if (rest.starts_with("ss")) {
            appendPadded(out, t.second, 2), i += 2;
        } else {
            out += pattern[i++];
        }
    }
    return out;
}

int64_t SystemClock::steadyMs() const {
    using namespace std::chrono;
    // The starting point of this clock is arbitrary, so only differences between two readings mean
    // anything.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t SystemClock::unixMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t SystemClock::unixMicros() const {
    using namespace std::chrono;
    // Read directly, because the base version would lose the digits below a millisecond.
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

LocalTime SystemClock::localTime() const {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // Fills the caller's own struct, where localtime would share one buffer between threads.
    localtime_r(&now, &tm);
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

int64_t ManualClock::steadyMs() const {
    std::lock_guard lock(mutex_);
    return steady_;
}

int64_t ManualClock::unixMs() const {
    std::lock_guard lock(mutex_);
    return unix_;
}

LocalTime ManualClock::localTime() const {
    std::lock_guard lock(mutex_);
    return local_;
}

// Moves both counters under one lock but leaves the local time alone; after advanceMs(60000),
// localTime() is unchanged until setLocalTime is called.
void ManualClock::advanceMs(int64_t ms) {
    std::lock_guard lock(mutex_);
    steady_ += ms;
    unix_ += ms;
}

void ManualClock::setLocalTime(const LocalTime& t) {
    std::lock_guard lock(mutex_);
    local_ = t;
}

}  // namespace tervalo
