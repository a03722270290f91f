#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "common/clock.hpp"
#include "net/socket.hpp"

namespace tervalo::link {

// Datagrams are taken only from the scanner's address. Others are counted and reported at most
// once a second per stream.
class SenderFilter {
public:
    SenderFilter(std::string stream, const std::atomic<uint32_t>& scanner, const Clock& clock)
        : stream_(std::move(stream)), scanner_(scanner), clock_(clock) {}

    // Receive thread only.
    bool accept(const net::Endpoint& sender);
    uint64_t rejected() const { return rejected_.load(); }

private:
    std::string stream_;
    const std::atomic<uint32_t>& scanner_;
    const Clock& clock_;
    std::atomic<uint64_t> rejected_{0};
    uint64_t reported_ = 0;
    int64_t lastReportMs_ = INT64_MIN / 2;
};

}  // namespace tervalo::link
