#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace tervalo {

// Calendar fields of a local time.
struct LocalTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// Formats with the product's patterns: letters yyyy MM dd HH mm ss are replaced, everything else
// is copied ("yyyyMMdd-HHmmss", "yyyy-MM-dd HH:mm:ss").
std::string formatLocalTime(const LocalTime& t, std::string_view pattern);

// The only way the core learns the time. The app gives it the system clock; tests a manual one.
class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic milliseconds, for intervals.
    virtual int64_t steadyMs() const = 0;
    // Unix milliseconds (UTC).
    virtual int64_t unixMs() const = 0;
    // Unix microseconds (UTC), for packet times; a clock without them gives whole milliseconds.
    virtual int64_t unixMicros() const { return unixMs() * 1000; }
    virtual LocalTime localTime() const = 0;
};

class SystemClock final : public Clock {
public:
    int64_t steadyMs() const override;
    int64_t unixMs() const override;
    int64_t unixMicros() const override;
    LocalTime localTime() const override;
};

// A clock that moves only when told to. Thread-safe, so background threads may read it.
class ManualClock final : public Clock {
public:
    explicit ManualClock(LocalTime start = {2024, 1, 31, 15, 45, 12}) : local_(start) {}
    int64_t steadyMs() const override;
    int64_t unixMs() const override;
    LocalTime localTime() const override;
    void advanceMs(int64_t ms);
    void setLocalTime(const LocalTime& t);

private:
    mutable std::mutex mutex_;
    int64_t steady_ = 0;
    int64_t unix_ = 1706715912000;
    LocalTime local_;
};

}  // namespace tervalo
