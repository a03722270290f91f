#include "link/command_channel.hpp"

#include <cerrno>
#include <chrono>

#include "common/aligned_buffer.hpp"
#include "common/utf8.hpp"
#include "link/replies.hpp"
#include "logging/logger.hpp"

namespace tervalo::link {

namespace {

// The most one read takes; a longer reply reaches the hook in pieces.
constexpr size_t CommandReadSize = 10240;

}  // namespace

void CommandChannel::bind(uint64_t connection) {
    if (running_) return;
    if (thread_.joinable()) thread_.join();
    running_ = true;
    keepReading_ = true;
    thread_ = std::jthread(
        [this, connection](std::stop_token stop) { ipHandle(std::move(stop), connection); });
}

void CommandChannel::ipHandle(std::stop_token stopToken, uint64_t connection) {
    // The connect waits on a flag; the stop token raises it.
    std::atomic<bool> stopped{false};
    const std::stop_callback raiseStopped(stopToken, [&] { stopped = true; });
    const std::string bindMessage = hooks_.bindMessage();
    auto stream = std::make_shared<net::TcpStream>();
    {
        // The new socket replaces the old one before anything can block, so a stop during the
        // connect reaches this socket, not the previous one.
        std::lock_guard lock(mutex_);
        if (stream_) stream_->close();
        stream_ = stream;
    }
    bool connected = false;
    auto end = [&] {
        running_ = false;
        if (tap_ && connected) tap_->disconnected();
        std::lock_guard lock(mutex_);
        stream->close();
    };
    const std::string address = hooks_.scannerAddress();
    logging::info("[PCRLog] ipHandle DefaultIP : " + address);
    logging::info("[IPHandleLog] Send Bind: " + bindMessage);
    int error = EINVAL;
    const auto endpoint = net::Endpoint::parse(address, port_);
    const auto connectedNow = [&] {
        stream->setNoDelay();
        connected = true;
        if (tap_) {
            tap_->connected(stream->local(), stream->peer());
            tap_->command(bindMessage);
        }
        return true;
    };
    if (stopped || !endpoint || !stream->connect(*endpoint, &error, &stopped) || !connectedNow() ||
        !stream->send(bindMessage, &error)) {
        if (stopped) error = ECANCELED;
        logging::error("[IPHandleError] Bind Device Error : " + net::errorText(error));
        hooks_.unbound(connection);
        end();
        return;
    }
    // An unbind asked for before this connection is not this connection's.
    uint64_t unbindsSeen = unbindRequests_.load();
    hooks_.connected(connection);

    AlignedBuffer buffer(CommandReadSize);
    while (keepReading_) {
        if (unbindRequests_.load() != unbindsSeen) {
            unbindsSeen = unbindRequests_.load();
            if (!hooks_.isPlaying()) {
                logging::info("[IPHandleLog] User Unbind Device");
                hooks_.unbound(connection);
                break;
            }
            logging::info("[IPHandleLog] User Try to Disconnect While Mapping");
            hooks_.unbindRefused(connection);
        }
        const long n = stream->receive({buffer.data(), buffer.size()}, &error);
        if (stopped) {
            // Quit or disable: the owner closes the socket after its last commands.
            running_ = false;
            return;
        }
        if (n < 0) {
            logging::error("[IPHandleError] receiveData Cause Some Error : " +
                           net::errorText(error));
            break;
        }
        if (n == 0) break;
        if (tap_) tap_->reply({buffer.data(), static_cast<size_t>(n)});
        const std::string reply = decodeUtf8Lossy(buffer.data(), static_cast<size_t>(n));
        logging::info("[IPHandleLog] TCPClient Receive : " + maskPasswords(reply));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const bool goOn = hooks_.reply(reply, connection) && keepReading_;
        // Counted once handled, so a reader of the count sees the reply's effects.
        ++replies_;
        if (goOn) continue;
        logging::info("[IPHandleLog] One Loop End, Enter Next Loop.");
    }
    logging::info("[IPHandleLog] While Loop Break, Reset All");
    end();
}

bool CommandChannel::send(std::string_view text, std::string* error) {
    // One lock spans the tap and the write, so commands from several threads appear in the capture
    // in the order they are sent.
    std::lock_guard lock(mutex_);
    int e = ENOTCONN;
    // Taken before the write, so that the capture cannot show the reply first.
    if (stream_ && tap_ && stream_->isOpen()) tap_->command(text);
    if (stream_ && stream_->send(text, &e)) return true;
    if (error) *error = net::errorText(e);
    return false;
}

bool CommandChannel::command(std::string_view text, const std::string& line,
                             const std::string& failurePrefix) {
    // Only `line` is logged, never the text, so a caller must mask any password in `line` itself.
    logging::info(line);
    std::string error;
    if (send(text, &error)) return true;
    logging::error(failurePrefix + error);
    return false;
}

// Under the lock for the few milliseconds of the poll: the channel's thread closes its socket
// under the same lock, so the descriptor cannot be closed (and reused) while it is polled.
bool CommandChannel::connectionAlive(int timeoutMicros) const {
    std::lock_guard lock(mutex_);
    return stream_ && stream_->connectionAlive(timeoutMicros);
}

void CommandChannel::stop(bool closeSocket) {
    thread_.request_stop();
    {
        std::lock_guard lock(mutex_);
        if (stream_) closeSocket ? stream_->shutdown() : stream_->shutdownRead();
    }
    if (thread_.joinable()) thread_.join();
    if (closeSocket) close();
    running_ = false;
}

void CommandChannel::close() {
    std::lock_guard lock(mutex_);
    // An already closed stream is not reported again, so close() can follow end() or another
    // close().
    if (stream_ && stream_->isOpen() && tap_) tap_->disconnected();
    if (stream_) stream_->close();
}

void CommandChannel::closeSocket() {
    std::lock_guard lock(mutex_);
    // stop_ stays unset, so the channel's thread takes its ordinary way out through end(), which
    // closes the stream.
    if (stream_) stream_->shutdown();
}

}  // namespace tervalo::link
