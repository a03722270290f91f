/*
 * Wraps IPv4 UDP and TCP sockets. Endpoint keeps the address in network order and the port in host
 * order, and is converted where a system call needs a sockaddr_in. Socket holds the descriptor and
 * a stop flag, both atomic, so that one thread can stop another blocked in a call: shutdown()
 * wakes it and keeps the descriptor, close() also gives the descriptor up. The UDP and TCP classes
 * work through a Socket and report failures as return values, many with the errno value beside
 * them.
 */
#include "net/socket.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tervalo::net {

std::optional<Endpoint> Endpoint::parse(std::string_view dotted, uint16_t port) {
    in_addr addr{};
    // inet_pton needs a terminated string, which a string_view does not promise. It takes the full
    // four-part form, so "10.1" is refused.
    const std::string text(dotted);
    if (inet_pton(AF_INET, text.c_str(), &addr) != 1) return std::nullopt;
    return Endpoint{addr.s_addr, port};
}

std::string Endpoint::addressText() const {
    char buf[INET_ADDRSTRLEN] = {};
    in_addr addr{address};
    inet_ntop(AF_INET, &addr, buf, sizeof buf);
    return buf;
}

sockaddr_in Endpoint::toSockaddr() const {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = address;
    sa.sin_port = htons(port);
    return sa;
}

std::string errorText(int error) {
    char buf[256] = {};
    // The returned pointer counts, not buf: the GNU strerror_r may return a constant text and
    // leave buf untouched.
    return strerror_r(error, buf, sizeof buf);
}

namespace {
Endpoint fromSockaddr(const sockaddr_in& sa) { return {sa.sin_addr.s_addr, ntohs(sa.sin_port)}; }
}  // namespace

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        // close() sets stopping_, so the flag is taken over from other afterwards; the reverse
        // order would leave a fresh socket marked as stopped.
        close();
        fd_ = other.fd_.exchange(-1);
        stopping_ = other.stopping_.load();
    }
    return *this;
}

void Socket::shutdown() {
    // Set before the wake-up, so that a thread whose blocked call returns already finds the flag.
    stopping_ = true;
    const int fd = fd_.load();
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

void Socket::close() {
    stopping_ = true;
    // The exchange hands the descriptor to one caller, so two concurrent calls cannot close the
    // same number twice.
    const int fd = fd_.exchange(-1);
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
}

bool UdpSocket::bind(uint32_t address, uint16_t port, int* error) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error) *error = errno;
        return false;
    }
    // Kept local until bind succeeds, so a failure leaves the earlier socket_ in place.
    Socket s(fd);
    const sockaddr_in sa = Endpoint{address, port}.toSockaddr();
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        if (error) *error = errno;
        return false;
    }
    socket_ = std::move(s);
    return true;
}

int UdpSocket::requestReceiveBuffer(int bytes) {
    const int fd = socket_.fd();
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    int granted = 0;
    socklen_t len = sizeof granted;
    // Read back because the system may cap the request; Linux also reports double the size that
    // was set.
    getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &granted, &len);
    return granted;
}

void UdpSocket::setTimeouts(int milliseconds) {
    // 1500 ms become 1 s and 500000 microseconds; 0 turns the timeouts off. When one expires,
    // receive() reports an Error with EAGAIN.
    timeval tv{milliseconds / 1000, (milliseconds % 1000) * 1000};
    setsockopt(socket_.fd(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(socket_.fd(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

ReceiveResult UdpSocket::receive(std::span<std::byte> buffer) {
    ReceiveResult result;
    const int fd = socket_.fd();
    if (fd < 0) return result;
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    // MSG_TRUNC makes the call return the datagram's real length. A 1500-byte datagram in a
    // 1024-byte buffer gives n = 1500, so truncated is set and size becomes 1024.
    const ssize_t n = ::recvfrom(fd, buffer.data(), buffer.size(), MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (n < 0) {
        if (!socket_.isOpen()) return result;
        result.kind = ReceiveResult::Kind::Error;
        result.error = errno;
        return result;
    }
    // A shut-down socket returns 0: that is the stop, not an empty datagram.
    if (!socket_.isOpen()) return result;
    result.kind = ReceiveResult::Kind::Datagram;
    result.truncated = static_cast<size_t>(n) > buffer.size();
    result.size = result.truncated ? buffer.size() : static_cast<size_t>(n);
    result.sender = fromSockaddr(from);
    return result;
}

bool UdpSocket::sendTo(std::span<const std::byte> data, const Endpoint& to, int* error) {
    const sockaddr_in sa = to.toSockaddr();
    const ssize_t n = ::sendto(socket_.fd(), data.data(), data.size(), 0,
                               reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    if (n < 0 || static_cast<size_t>(n) != data.size()) {
        if (error) *error = n < 0 ? errno : EMSGSIZE;
        return false;
    }
    return true;
}

// Tells which port the system chose after a bind to port 0. The zeroed address makes the result 0
// if the query fails.
uint16_t UdpSocket::localPort() const {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    getsockname(socket_.fd(), reinterpret_cast<sockaddr*>(&sa), &len);
    return ntohs(sa.sin_port);
}

bool TcpStream::connect(const Endpoint& to, int* error, const std::atomic<bool>* stop,
                        int timeoutMs) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        if (error) *error = errno;
        return false;
    }
    socket_ = Socket(fd);
    auto fail = [&](int e) {
        if (error) *error = e;
        return false;
    };
    const sockaddr_in sa = to.toSockaddr();
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        if (errno != EINPROGRESS) return fail(errno);
        // Wait in slices so that a stop request is seen while the peer does not answer.
        for (int waited = 0;; waited += 100) {
            if (stop && stop->load()) return fail(ECANCELED);
            // The limit is checked between slices, so it rounds up: 250 ms ends after three
            // slices, at waited = 300. An interrupted poll counts as a slice too.
            if (waited >= timeoutMs) return fail(ETIMEDOUT);
            pollfd p{fd, POLLOUT, 0};
            const int r = ::poll(&p, 1, 100);
            if (r < 0 && errno != EINTR) return fail(errno);
            if (r > 0) break;
        }
        // poll also reports a failed attempt as writable; SO_ERROR tells success from refusal.
        int soError = 0;
        socklen_t len = sizeof soError;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
        if (soError != 0) return fail(soError);
    }
    const int flags = fcntl(fd, F_GETFL);
    // Back to blocking mode, because send() treats a partial write as a failure and receive() is
    // meant to wait.
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return true;
}

void TcpStream::shutdownRead() {
    const int fd = socket_.fd();
    if (fd >= 0) ::shutdown(fd, SHUT_RD);
}

bool TcpStream::send(std::string_view data, int* error) {
    const int fd = socket_.fd();
    if (fd < 0) {
        if (error) *error = ENOTCONN;
        return false;
    }
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a SIGPIPE
    // that would end the process.
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 || static_cast<size_t>(n) != data.size()) {
        if (error) *error = n < 0 ? errno : EIO;
        return false;
    }
    return true;
}

long TcpStream::receive(std::span<std::byte> buffer, int* error) {
    const int fd = socket_.fd();
    if (fd < 0) {
        if (error) *error = ENOTCONN;
        return -1;
    }
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (n < 0 && error) *error = errno;
    // 0 means the peer has closed its side; error is left untouched then.
    return n;
}

bool TcpStream::pollReadable(int timeoutMicros, bool* failed) const {
    pollfd p{socket_.fd(), POLLIN, 0};
    // Rounded up to whole milliseconds, so 1 microsecond waits 1 ms instead of not at all. poll
    // ignores a negative descriptor and returns 0 after the wait, hence the extra test below. A
    // failed poll also returns true, so failed must be checked first.
    const int r = ::poll(&p, 1, (timeoutMicros + 999) / 1000);
    if (failed) *failed = r < 0 || p.fd < 0;
    return r != 0;
}

bool TcpStream::connectionAlive(int timeoutMicros) const {
    const int fd = socket_.fd();
    if (fd < 0 || !socket_.isOpen()) return false;
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, (timeoutMicros + 999) / 1000);
    if (r < 0) return false;
    if (r == 0) return true;  // nothing pending: the connection stands
    if (p.revents & (POLLERR | POLLNVAL)) return false;
    // Readable: either a reply waits (alive) or the peer closed or reset the connection.
    char byte;
    // Peeking leaves the byte for receive(), and MSG_DONTWAIT keeps the check from blocking. A
    // result of 0 is the peer's close, but data still unread counts as alive.
    const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) return true;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
    return false;
}

bool TcpStream::setNoDelay() {
    const int on = 1;
    return ::setsockopt(socket_.fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
}

Endpoint TcpStream::peer() const {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    getpeername(socket_.fd(), reinterpret_cast<sockaddr*>(&sa), &len);
    return fromSockaddr(sa);
}

Endpoint TcpStream::local() const {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    getsockname(socket_.fd(), reinterpret_cast<sockaddr*>(&sa), &len);
    return fromSockaddr(sa);
}

bool TcpListener::listen(const Endpoint& at, int* error) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error) *error = errno;
        return false;
    }
    Socket s(fd);
    const int one = 1;
    // Must come before bind: it allows the port to be taken again while old connections linger in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const sockaddr_in sa = at.toSockaddr();
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0 ||
        ::listen(fd, 4) != 0) {
        if (error) *error = errno;
        return false;
    }
    socket_ = std::move(s);
    return true;
}

std::optional<TcpStream> TcpListener::accept() {
    const int fd = ::accept4(socket_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return std::nullopt;
    return TcpStream(Socket(fd));
}

uint16_t TcpListener::localPort() const {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    getsockname(socket_.fd(), reinterpret_cast<sockaddr*>(&sa), &len);
    return ntohs(sa.sin_port);
}

std::string localAddressToward(const Endpoint& peer) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    Socket s(fd);
    const sockaddr_in sa = peer.toSockaddr();
    // Connecting a UDP socket sends no packet; it makes the system choose a route, and with it the
    // local address that getsockname then reads.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) return {};
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0) return {};
    return Endpoint{local.sin_addr.s_addr, 0}.addressText();
}

}  // namespace tervalo::net
