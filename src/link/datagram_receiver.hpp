#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <string>
#include <thread>

#include "common/clock.hpp"
#include "link/capture_tap.hpp"
#include "link/sender_filter.hpp"
#include "net/socket.hpp"

namespace tervalo::link {

// One UDP stream from the scanner: its socket, the sender filter, counters and the thread that
// receives. The decoder plugged in is called on that thread with each datagram from the scanner.
class DatagramReceiver {
public:
    struct Handlers {
        // Each datagram from the scanner.
        std::function<void(std::span<const std::byte>)> datagram;
        // A receive time-out (only with a time-out set) or failure, with the errno.
        std::function<void(int error)> failure;
    };

    DatagramReceiver(std::string stream, const std::atomic<uint32_t>& scanner, const Clock& clock,
                     size_t bufferSize);
    ~DatagramReceiver() { stop(); }
    DatagramReceiver(const DatagramReceiver&) = delete;
    DatagramReceiver& operator=(const DatagramReceiver&) = delete;

    bool bind(uint16_t port, int* error);
    // Hands every datagram taken from the scanner to the tap while it captures. Before start().
    void setTap(CaptureTap* tap, CaptureStream stream) { tap_ = tap, tapStream_ = stream; }
    net::UdpSocket& socket() { return socket_; }
    // Starts the receiving thread; `startLine` is logged on it first.
    void start(Handlers handlers, std::string startLine);
    // Asks the thread to stop, wakes it (shut-down), joins it and closes the socket. Safe to
    // call twice.
    void stop();
    // The thread has been started and has not ended.
    bool alive() const { return running_.load(); }

    uint64_t received() const { return received_.load(); }  // from the scanner
    uint64_t rejected() const { return filter_.rejected(); }
    uint64_t failures() const { return failures_.load(); }

private:
    void run(const std::stop_token& stop, const Handlers& handlers, const std::string& startLine);

    SenderFilter filter_;
    CaptureTap* tap_ = nullptr;
    CaptureStream tapStream_ = CaptureStream::Point;
    uint16_t localPort_ = 0;
    size_t bufferSize_;
    net::UdpSocket socket_;
    std::jthread thread_;
    std::atomic<bool> running_{false};
    std::atomic<uint64_t> received_{0}, failures_{0};
};

}  // namespace tervalo::link
