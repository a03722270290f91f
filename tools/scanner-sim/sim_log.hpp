#pragma once

#include <chrono>
#include <string_view>

namespace tervalo::sim {

// Short lines on stderr, stamped with the seconds since the simulator started. Thread-safe.
class SimLog {
public:
    explicit SimLog(bool quiet = false) : quiet_(quiet) {}
    void operator()(std::string_view line) const;

private:
    bool quiet_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace tervalo::sim
