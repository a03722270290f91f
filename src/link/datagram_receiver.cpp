/*
 * Receives UDP datagrams on a thread of its own and passes those the sender filter accepts first
 * to an optional tap, then to the handler. bind() and setTap() belong before start(), because the
 * loop reads the port and the tap without a lock. The loop ends on a stop request or a closed
 * socket.
 */
#include "link/datagram_receiver.hpp"

#include <netinet/in.h>

#include <cerrno>
#include <chrono>

#include "common/aligned_buffer.hpp"
#include "logging/logger.hpp"

namespace tervalo::link {

DatagramReceiver::DatagramReceiver(std::string stream, const std::atomic<uint32_t>& scanner,
                                   const Clock& clock, size_t bufferSize)
    : filter_(std::move(stream), scanner, clock), bufferSize_(bufferSize) {}

bool DatagramReceiver::bind(uint16_t port, int* error) {
    if (!socket_.bind(INADDR_ANY, port, error)) return false;
    localPort_ = socket_.localPort();
    return true;
}

void DatagramReceiver::start(Handlers handlers, std::string startLine) {
    // Raised before the thread exists: set afterwards, it could overwrite the false of a thread
    // that ended at once.
    running_ = true;
    thread_ = std::jthread(
        [this, handlers = std::move(handlers), line = std::move(startLine)](std::stop_token stop) {
            run(stop, handlers, line);
            running_ = false;
        });
}

void DatagramReceiver::run(const std::stop_token& stop, const Handlers& handlers,
                           const std::string& startLine) {
    if (!startLine.empty()) logging::info(startLine);
    // One buffer serves every datagram, so the bytes given to the tap and the handler last only
    // until the next receive.
    AlignedBuffer buffer(bufferSize_);
    while (!stop.stop_requested()) {
        const net::ReceiveResult r = socket_.receive({buffer.data(), buffer.size()});
        if (r.kind == net::ReceiveResult::Kind::Closed) break;
        if (r.kind == net::ReceiveResult::Kind::Error) {
            ++failures_;
            if (handlers.failure) handlers.failure(r.error);
            // A socket that keeps failing must not spin the thread.
            if (r.error != EAGAIN && r.error != EWOULDBLOCK) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            continue;
        }
        if (!filter_.accept(r.sender)) continue;
        if (tap_) {
            const std::span<const std::byte> data{buffer.data(), r.size};
            // Heartbeats are remembered even while the tap is off.
            if (tapStream_ == CaptureStream::Heartbeat) {
                tap_->rememberHeartbeat(r.sender, localPort_, data);
            }
            if (tap_->on()) tap_->datagram(tapStream_, r.sender, localPort_, data);
        }
        handlers.datagram({buffer.data(), r.size});
        ++received_;
    }
}

void DatagramReceiver::stop() {
    // The stop token ends the loop; the shut-down wakes a receive that blocks.
    thread_.request_stop();
    socket_.shutdown();
    // Not joinable when never started or already joined, so the destructor may follow an explicit
    // stop().
    if (thread_.joinable()) thread_.join();
    // Closed only after the join, so the loop cannot receive on a closed socket.
    socket_.close();
}

}  // namespace tervalo::link
