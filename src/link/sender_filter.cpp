/*
 * Compares each datagram's sender address, not its port, with the scanner's current address, and
 * counts and reports the mismatches.
 */
#include "link/sender_filter.hpp"

#include "logging/logger.hpp"

namespace tervalo::link {

bool SenderFilter::accept(const net::Endpoint& sender) {
    if (sender.address == scanner_.load(std::memory_order_relaxed)) return true;
    const uint64_t total = rejected_.fetch_add(1) + 1;
    const int64_t now = clock_.steadyMs();
    // The first rejection is reported at once. Later ones wait for a rejection at least a second
    // on: with 7 reported and 10 in total, it says 3.
    if (now - lastReportMs_ >= 1000) {
        logging::warning("[PCRLog] " + stream_ + ": ignored " + std::to_string(total - reported_) +
                         " datagram(s) not sent by the scanner (last from " + sender.addressText() +
                         ":" + std::to_string(sender.port) + "), " + std::to_string(total) +
                         " in all");
        reported_ = total;
        lastReportMs_ = now;
    }
    return false;
}

}  // namespace tervalo::link
