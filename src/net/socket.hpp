#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tervalo::net {

// An IPv4 address and port.
struct Endpoint {
    uint32_t address = 0;  // network byte order
    uint16_t port = 0;     // host byte order

    static std::optional<Endpoint> parse(std::string_view dotted, uint16_t port);
    std::string addressText() const;
    sockaddr_in toSockaddr() const;
};

// The error text of errno, as failure log lines end with it.
std::string errorText(int error);

// A socket descriptor owned by one object. To stop a thread that blocks in a receive on it, call
// shutdown() from another thread (the receive returns and reports Closed), join the thread, then
// close() or destroy the socket: closing first could let the descriptor be reused under the
// blocked call.
class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : fd_(fd) {}
    Socket(Socket&& other) noexcept
        : fd_(other.fd_.exchange(-1)), stopping_(other.stopping_.load()) {}
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() { close(); }

    int fd() const { return fd_.load(); }
    bool isOpen() const { return fd_.load() >= 0 && !stopping_.load(); }
    // Wakes blocked receives; the descriptor itself is released by close().
    void shutdown();
    void close();

private:
    std::atomic<int> fd_{-1};
    std::atomic<bool> stopping_{false};
};

struct ReceiveResult {
    enum class Kind { Datagram, Error, Closed } kind = Kind::Closed;
    size_t size = 0;  // bytes received; a datagram longer than the buffer is cut to its size
    bool truncated = false;
    Endpoint sender;
    int error = 0;
};

class UdpSocket {
public:
    // Binds to the given local address (INADDR_ANY for all interfaces) and port; 0 picks one.
    bool bind(uint32_t address, uint16_t port, int* error = nullptr);
    // Asks for a receive buffer of the given size; returns what the kernel granted.
    int requestReceiveBuffer(int bytes);
    // Send and receive time-outs; a receive that times out reports Error with EAGAIN.
    void setTimeouts(int milliseconds);
    ReceiveResult receive(std::span<std::byte> buffer);
    bool sendTo(std::span<const std::byte> data, const Endpoint& to, int* error = nullptr);
    uint16_t localPort() const;
    void shutdown() { socket_.shutdown(); }
    void close() { socket_.close(); }
    bool isOpen() const { return socket_.isOpen(); }

private:
    Socket socket_;
};

class TcpStream {
public:
    TcpStream() = default;
    explicit TcpStream(Socket socket) : socket_(std::move(socket)) {}

    // Connects, giving up after the time-out or as soon as `stop` is set.
    bool connect(const Endpoint& to, int* error = nullptr, const std::atomic<bool>* stop = nullptr,
                 int timeoutMs = 10000);
    // Ends blocked and later reads (they return 0) while sends still go out.
    void shutdownRead();
    // One write of the whole text; false with the error on failure.
    bool send(std::string_view data, int* error = nullptr);
    // Blocking read of at most buffer.size() bytes; 0 means the peer closed the connection.
    long receive(std::span<std::byte> buffer, int* error = nullptr);
    // True when a readability poll of the given time-out reports data, a closed connection or
    // an error; false when nothing is pending.
    bool pollReadable(int timeoutMicros, bool* failed = nullptr) const;
    // False when the peer closed or reset the connection or the socket failed; true while it
    // stands, whether or not data waits unread. Waits at most the time-out for an event.
    bool connectionAlive(int timeoutMicros) const;
    // Each send leaves in its own segment (commands have no terminator).
    bool setNoDelay();
    Endpoint peer() const;
    Endpoint local() const;
    void shutdown() { socket_.shutdown(); }
    void close() { socket_.close(); }
    bool isOpen() const { return socket_.isOpen(); }

private:
    Socket socket_;
};

class TcpListener {
public:
    bool listen(const Endpoint& at, int* error = nullptr);
    std::optional<TcpStream> accept();
    uint16_t localPort() const;
    void shutdown() { socket_.shutdown(); }
    void close() { socket_.close(); }

private:
    Socket socket_;
};

// The local address the kernel would use to reach the peer (no packet is sent); empty when there
// is no route.
std::string localAddressToward(const Endpoint& peer);

}  // namespace tervalo::net
