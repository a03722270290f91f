#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "link/capture_tap.hpp"
#include "net/socket.hpp"

namespace tervalo::link {

// The TCP command channel to the scanner: the bind, the reply loop on its own thread, and one
// write per command. Replies have no framing: each read is handed over as one reply.
//
// The channel's thread keeps no link state: it reports what it sees through the hooks, each
// naming the connection (the number given to bind()) it came from.
class CommandChannel {
public:
    struct Hooks {
        std::function<std::string()> bindMessage;
        std::function<std::string()> scannerAddress;
        // The socket is connected and the bind message sent.
        std::function<void(uint64_t connection)> connected;
        // One reply, on the channel's thread. Returns true for the bind's acceptance, after
        // which the loop goes on without its end-of-loop line.
        std::function<bool(const std::string& reply, uint64_t connection)> reply;
        // The bind failed, or the user's unbind was seen: unbound.
        std::function<void(uint64_t connection)> unbound;
        // The user's unbind was seen during a run, and refused.
        std::function<void(uint64_t connection)> unbindRefused;
        std::function<bool()> isPlaying;
    };

    CommandChannel(uint16_t port, Hooks hooks) : port_(port), hooks_(std::move(hooks)) {}
    ~CommandChannel() { stop(true); }
    CommandChannel(const CommandChannel&) = delete;
    CommandChannel& operator=(const CommandChannel&) = delete;

    // Starts binding for `connection` unless a channel thread runs.
    void bind(uint64_t connection);
    // The channel's thread has been started and has not ended.
    bool running() const { return running_.load(); }
    // The user unbinds: the loop ends (unbound) at its next turn, unless a run goes on.
    void requestUnbind() { unbindRequests_.fetch_add(1); }
    // The loop ends after the next reply (the scanner's address is about to change).
    void endAfterNextReply() { keepReading_ = false; }

    // One command as one write. False with the error text when it could not be sent.
    bool send(std::string_view text, std::string* error);
    // Logs `line`, sends, and logs `failurePrefix` + the error on failure.
    bool command(std::string_view text, const std::string& line, const std::string& failurePrefix);
    // The channel stands (see net::TcpStream::connectionAlive); false without a socket.
    bool connectionAlive(int timeoutMicros) const;
    // Stops the thread. With `closeSocket` false only the reading side is shut, so the last
    // commands of a quit still go out; close() then ends the socket.
    void stop(bool closeSocket);
    void close();
    // Tear-down of a dead channel: the socket is closed, which ends a blocked read.
    void closeSocket();

    uint64_t replies() const { return replies_.load(); }
    // Hands every command and reply to the tap. Before the first getIP().
    void setTap(CaptureTap* tap) { tap_ = tap; }

private:
    void ipHandle(std::stop_token stop, uint64_t connection);

    uint16_t port_;
    Hooks hooks_;
    CaptureTap* tap_ = nullptr;
    mutable std::mutex mutex_;
    std::shared_ptr<net::TcpStream> stream_;
    std::atomic<bool> running_{false};
    std::atomic<bool> keepReading_{true};
    std::atomic<uint64_t> unbindRequests_{0};
    std::jthread thread_;
    std::atomic<uint64_t> replies_{0};
};

}  // namespace tervalo::link
