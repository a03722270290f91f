/*
 * Turns link traffic into events and writes them as packets on a separate thread. The public calls
 * build an Event, push stamps and queues it under mutex_, and writerLoop takes the whole queue at
 * once and hands each event to write. The writer, the TCP numbering and the route cache are
 * touched without the lock: start sets them before the thread exists, and stop closes the file
 * only after joining it. The last heartbeat and the standing connection are kept up even with no
 * capture running, so that start can begin from them.
 */
#include "link/capture_tap.hpp"

#include <netinet/in.h>

#include <algorithm>

#include "link/replies.hpp"
#include "logging/logger.hpp"

namespace tervalo::link {

namespace {
// Counted against the queue's bound besides the bytes, so that many tiny events are bounded too.
constexpr size_t EventOverhead = 64;
}  // namespace

// The datagram indices follow the order of CaptureStream.
std::string describe(const CaptureSummary& s) {
    std::string line = s.path + ": " + std::to_string(s.packets) + " packets (heartbeats " +
                       std::to_string(s.datagrams[0]) + ", point datagrams " +
                       std::to_string(s.datagrams[1]) + ", poses " +
                       std::to_string(s.datagrams[2]) + ", GNSS " + std::to_string(s.datagrams[3]) +
                       ", commands " + std::to_string(s.commands) + ", replies " +
                       std::to_string(s.replies) + "), dropped " + std::to_string(s.dropped);
    if (s.writeFailed) line += "; the file is incomplete: " + s.error;
    return line;
}

CaptureTap::CaptureTap(const Clock& clock, size_t queueBytes)
    : clock_(clock), queueBytes_(queueBytes) {}

// Destroying a std::thread that is still joinable would terminate the program.
CaptureTap::~CaptureTap() { stop(); }

bool CaptureTap::start(const std::string& path, std::string* error) {
    std::unique_lock lock(mutex_);
    // A capture whose file failed still counts as running, since its thread waits on until stop
    // joins it.
    if (thread_.joinable()) {
        if (error) *error = "a capture runs already (" + summary_.path + ")";
        return false;
    }
    std::string reason;
    // Opened into a local first, so a failure leaves the members as they were.
    auto writer = net::PcapWriter::open(path, &reason);
    if (!writer) {
        if (error) *error = "cannot create " + path + ": " + reason;
        return false;
    }
    writer_ = std::move(writer);
    tcp_ = {};
    routes_.clear();
    summary_ = {};
    summary_.path = path;
    queue_.clear();
    queuedBytes_ = 0;
    stopping_ = false;
    lastStamp_ = 0;
    // Queued directly because push would stamp it with the present time. Its own time becomes the
    // floor for later stamps, so nothing in the file precedes it.
    if (lastHeartbeat_) {
        lastStamp_ = lastHeartbeat_->timeMicros;
        queue_.push_back({Kind::Datagram, CaptureStream::Heartbeat, lastHeartbeat_->timeMicros,
                          lastHeartbeat_->from, net::Endpoint{0, lastHeartbeat_->localPort},
                          lastHeartbeat_->data});
        ++summary_.datagrams[static_cast<size_t>(CaptureStream::Heartbeat)];
    }
    // A connection that stands already is taken up where it is, without its handshake.
    if (connection_) {
        // The counts start after the SYN's number: with 120 bytes already sent by the app, its
        // next segment is numbered 121.
        tcp_ = {connection_->local, connection_->scanner, 1 + connection_->appBytes,
                1 + connection_->scannerBytes, true};
    }
    // The new thread blocks on mutex_ until start returns, so it sees the state complete.
    thread_ = std::thread([this] { writerLoop(); });
    on_ = true;
    return true;
}

std::optional<CaptureSummary> CaptureTap::stop() {
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable()) return std::nullopt;
        // Changed under the mutex, so the writer cannot test its wait condition just before the
        // change and then miss the wake-up.
        on_ = false;
        stopping_ = true;
    }
    wake_.notify_all();
    // Joined with the mutex released, because the writer needs it to drain the queue.
    thread_.join();
    std::lock_guard lock(mutex_);
    if (writer_ && !writer_->close()) summary_.writeFailed = true;
    // writerLoop records a reason only while on_ is set; a failure during the final drain or in
    // close gets this general text.
    if (summary_.writeFailed && summary_.error.empty()) summary_.error = "a write failed";
    writer_.reset();
    return summary_;
}

CaptureSummary CaptureTap::progress() const {
    std::lock_guard lock(mutex_);
    return thread_.joinable() ? summary_ : CaptureSummary{};
}

void CaptureTap::push(Event event) {
    // An event without data counts as 64 bytes, so the default bound of 67108864 holds at most
    // 1048576 of them.
    const size_t size = event.data.size() + EventOverhead;
    {
        std::lock_guard lock(mutex_);
        // Tested again under the lock, since the capture may have ended after the caller looked at
        // on().
        if (!on_ || stopping_) return;
        // Stamped under the lock that orders the queue, so that the file's times never run
        // backwards between threads; a wall clock set back repeats the last time instead.
        event.timeMicros = std::max(clock_.unixMicros(), lastStamp_);
        lastStamp_ = event.timeMicros;
        if (queuedBytes_ + size > queueBytes_) {
            ++summary_.dropped;
            return;
        }
        // Counted when queued, whereas packets grows when the writer gets to the event, so the two
        // can differ while a capture runs.
        if (event.kind == Kind::Datagram) ++summary_.datagrams[static_cast<size_t>(event.stream)];
        if (event.kind == Kind::Command) ++summary_.commands;
        if (event.kind == Kind::Reply) ++summary_.replies;
        queuedBytes_ += size;
        queue_.push_back(std::move(event));
    }
    wake_.notify_one();
}

void CaptureTap::datagram(CaptureStream stream, const net::Endpoint& from, uint16_t localPort,
                          std::span<const std::byte> data) {
    // Only the local port is known here; the writer thread fills in the destination address, which
    // keeps the route lookup off the receiving threads.
    push({Kind::Datagram, stream, 0, from, net::Endpoint{0, localPort},
          std::vector<std::byte>(data.begin(), data.end())});
}

void CaptureTap::rememberHeartbeat(const net::Endpoint& from, uint16_t localPort,
                                   std::span<const std::byte> data) {
    Heartbeat h{clock_.unixMicros(), from, localPort, {data.begin(), data.end()}};
    std::lock_guard lock(mutex_);
    lastHeartbeat_ = std::move(h);
}

void CaptureTap::connected(const net::Endpoint& local, const net::Endpoint& scanner) {
    {
        // The block releases the mutex before push, which locks it again; std::mutex is not
        // recursive.
        std::lock_guard lock(mutex_);
        connection_ = Connection{local, scanner};
    }
    push({Kind::Connect, {}, 0, local, scanner, {}});
}

// Captures are shared for diagnosis: the password fields of the RTK and mesh commands and of
// the RTK settings reply are masked as in the log.
void CaptureTap::command(std::string_view text) {
    // Masked before counting, so that the sequence numbers match the bytes that reach the file.
    const std::string masked = maskPasswords(text);
    {
        std::lock_guard lock(mutex_);
        if (connection_) connection_->appBytes += static_cast<uint32_t>(masked.size());
    }
    const auto* bytes = reinterpret_cast<const std::byte*>(masked.data());
    push({Kind::Command, {}, 0, {}, {}, {bytes, bytes + masked.size()}});
}

void CaptureTap::reply(std::span<const std::byte> data) {
    const std::string masked =
        maskPasswords({reinterpret_cast<const char*>(data.data()), data.size()});
    {
        std::lock_guard lock(mutex_);
        if (connection_) connection_->scannerBytes += static_cast<uint32_t>(masked.size());
    }
    const auto* bytes = reinterpret_cast<const std::byte*>(masked.data());
    push({Kind::Reply, {}, 0, {}, {}, {bytes, bytes + masked.size()}});
}

void CaptureTap::disconnected() {
    {
        std::lock_guard lock(mutex_);
        // Forgotten first, so a capture started later does not continue a connection that has
        // ended.
        connection_.reset();
    }
    push({Kind::Close, {}, 0, {}, {}, {}});
}

void CaptureTap::writerLoop() {
    std::deque<Event> batch;
    while (true) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            // Returns only once the queue is empty, so everything queued before stop is still
            // written.
            if (queue_.empty() && stopping_) return;
            batch.swap(queue_);
            // The batch being written no longer counts against the bound, so the batch and a
            // refilled queue together can hold about twice queueBytes_.
            queuedBytes_ = 0;
        }
        for (const Event& e : batch) write(e);
        batch.clear();
        if (!writer_->flush()) {
            std::lock_guard lock(mutex_);
            summary_.writeFailed = true;
        }
        std::lock_guard lock(mutex_);
        // on_ turns false here, so the error is logged once; the loop itself goes on until stop.
        if (summary_.writeFailed && on_) {
            // Nothing more reaches the file: the receivers stop copying for it.
            on_ = false;
            summary_.error = writer_->error();
            logging::error("[PCRError] capture to " + summary_.path +
                           " stopped, a write failed : " + summary_.error);
        }
    }
}

// Looks up the local address once per scanner address. A failed lookup is cached too, as
// INADDR_ANY, until the next start clears the routes.
uint32_t CaptureTap::phoneAddressToward(uint32_t scanner) {
    for (const auto& [to, from] : routes_) {
        if (to == scanner) return from;
    }
    const auto local = net::Endpoint::parse(net::localAddressToward({scanner, 9}), 0);
    const uint32_t address = local ? local->address : INADDR_ANY;
    routes_.emplace_back(scanner, address);
    return address;
}

void CaptureTap::write(const Event& e) {
    bool ok = true;
    switch (e.kind) {
        case Kind::Datagram: {
            net::CapturedPacket p;
            p.timeMicros = e.timeMicros;
            p.source = e.from;
            p.destination = {phoneAddressToward(e.from.address), e.to.port};
            p.payload = e.data;
            ok = writer_->write(p);
            std::lock_guard lock(mutex_);
            ++summary_.packets;
            break;
        }
        case Kind::Connect:
            // Both counters start at 1, so the handshake reads SYN 0, SYN-ACK 0 acknowledging 1,
            // then ACK 1 acknowledging 1.
            tcp_ = {e.from, e.to, 1, 1, true};
            writeTcp(true, net::TcpFlag::Syn, e.timeMicros, {});
            writeTcp(false, net::TcpFlag::Syn | net::TcpFlag::Ack, e.timeMicros, {});
            writeTcp(true, net::TcpFlag::Ack, e.timeMicros, {});
            break;
        case Kind::Command:
            writeTcp(true, net::TcpFlag::Psh | net::TcpFlag::Ack, e.timeMicros, e.data);
            break;
        case Kind::Reply:
            writeTcp(false, net::TcpFlag::Psh | net::TcpFlag::Ack, e.timeMicros, e.data);
            break;
        case Kind::Close:
            // No FIN is written when no connection is open in this capture, as on a second Close.
            if (tcp_.open) writeTcp(true, net::TcpFlag::Fin | net::TcpFlag::Ack, e.timeMicros, {});
            tcp_.open = false;
            break;
    }
    // Only datagrams report through ok; writeTcp records its own failures.
    if (!ok) {
        std::lock_guard lock(mutex_);
        summary_.writeFailed = true;
    }
}

// One segment of the command connection, with sequence numbers that follow the bytes sent each
// way so that packet tools can put the conversation together.
void CaptureTap::writeTcp(bool fromApp, uint8_t flags, int64_t timeMicros,
                          std::span<const std::byte> data) {
    net::CapturedPacket p;
    p.timeMicros = timeMicros;
    p.transport = net::Transport::Tcp;
    p.source = fromApp ? tcp_.app : tcp_.scanner;
    p.destination = fromApp ? tcp_.scanner : tcp_.app;
    // A SYN numbers itself one below the first byte; a FIN takes a number too.
    uint32_t& seq = fromApp ? tcp_.appSeq : tcp_.scannerSeq;
    const uint32_t other = fromApp ? tcp_.scannerSeq : tcp_.appSeq;
    p.tcpSeq = (flags & net::TcpFlag::Syn) ? seq - 1 : seq;
    // The other side's next number acknowledges all its bytes so far: after a 40-byte command, the
    // reply carries 41.
    p.tcpAck = (flags & net::TcpFlag::Ack) ? other : 0;
    p.tcpFlags = flags;
    p.payload.assign(data.begin(), data.end());
    const bool ok = writer_->write(p);
    // A SYN adds nothing, as the counters already stand past it. Unsigned overflow wraps at 32
    // bits, just as TCP sequence numbers do.
    seq += static_cast<uint32_t>(data.size()) + ((flags & net::TcpFlag::Fin) ? 1 : 0);
    std::lock_guard lock(mutex_);
    ++summary_.packets;
    if (!ok) summary_.writeFailed = true;
}

}  // namespace tervalo::link
