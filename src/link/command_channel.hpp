#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "common/shared_text.hpp"
#include "link/capture_tap.hpp"
#include "net/socket.hpp"

namespace tervalo::link {

// The TCP command channel to the scanner: the bind, the reply loop on its own thread, and one
// write per command. Replies have no framing: each read is handed over as one reply.
class CommandChannel {
public:
    struct Hooks {
        std::function<std::string()> bindMessage;
        std::function<std::string()> scannerAddress;
        // One reply, on the channel's thread. Returns true when the loop goes on without its
        // end-of-loop line (the bind acceptance).
        std::function<bool(const std::string& reply)> reply;
        // The bind failed or the user's unbind was seen: unbound.
        std::function<void()> unbound;
        std::function<bool()> isPlaying;
    };

    CommandChannel(uint16_t port, Hooks hooks) : port_(port), hooks_(std::move(hooks)) {}
    ~CommandChannel() { stop(true); }
    CommandChannel(const CommandChannel&) = delete;
    CommandChannel& operator=(const CommandChannel&) = delete;

    std::atomic<int> deviceBind{0};
    std::atomic<bool> deviceDisconnected{false};
    std::atomic<bool> IPThreadRuning{false};
    std::atomic<bool> ipHandleBool{true};
    std::atomic<bool> AutoBind{true};

    // Starts binding unless a channel thread runs.
    void getIP();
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
    void ipHandle();

    uint16_t port_;
    Hooks hooks_;
    CaptureTap* tap_ = nullptr;
    mutable std::mutex mutex_;
    std::shared_ptr<net::TcpStream> stream_;
    std::atomic<bool> stop_{false};
    std::jthread thread_;
    std::atomic<uint64_t> replies_{0};
};

}  // namespace tervalo::link
