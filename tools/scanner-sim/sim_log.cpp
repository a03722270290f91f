/*
 * Writes each line to stderr under one process-wide mutex, and passes its length explicitly
 * because a string_view need not end in a null.
 */
#include "sim_log.hpp"

#include <cstdio>
#include <mutex>

namespace tervalo::sim {

void SimLog::operator()(std::string_view line) const {
    if (quiet_) return;
    static std::mutex mutex;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const std::lock_guard lock(mutex);
    std::fprintf(stderr, "[scanner-sim %8.3f] %.*s\n", seconds, static_cast<int>(line.size()),
                 line.data());
}

}  // namespace tervalo::sim
