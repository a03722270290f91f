#include "capture_replay.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>

#include "net/pcap_file.hpp"

namespace tervalo::sim {

namespace {

constexpr auto SpinBefore = std::chrono::microseconds(300);

// Indexed by Event::stream, so the order has to match streamPorts_ in load() and datagramsSent.
const char* const StreamNames[] = {"heartbeat", "point", "pose", "GNSS"};

std::string textOf(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The kind of a command: "bind" for a bind message (address/version/1), else its text up to
// the first "/".
std::string commandKey(const std::string& text) {
    const size_t first = text.find('/');
    if (first != std::string::npos) {
        // Both tests have to hold: the text after the second "/" is exactly "1" and the first part
        // parses as an address. Otherwise the prefix is the key, as for other commands.
        const size_t second = text.find('/', first + 1);
        if (second != std::string::npos && text.substr(second + 1) == "1" &&
            net::Endpoint::parse(text.substr(0, first), 0)) {
            return "bind";
        }
    }
    // Without a "/" first is npos and the whole text is the key; "A/2" and "A/7" both give "A".
    return text.substr(0, first);
}

std::string quoted(const std::string& text) {
    return "\"" + (text.size() > 60 ? text.substr(0, 60) + "..." : text) + "\"";
}

// Takes a copy because nth_element reorders it. The rank is cut down to a whole index: 5 values at
// p 0.50 give 2.5, so index 2, the middle one. The min keeps p = 1 inside the list.
double percentile(std::vector<int64_t> values, double p) {
    if (values.empty()) return 0;
    const size_t k = std::min(values.size() - 1, static_cast<size_t>(p * values.size()));
    std::nth_element(values.begin(), values.begin() + static_cast<ptrdiff_t>(k), values.end());
    return static_cast<double>(values[k]);
}

// Added in a wider type so that the sum cannot wrap: 65000 + 600 is 65600 and gives nothing, where
// 16 bits would leave 64.
std::optional<uint16_t> withOffset(uint16_t port, uint16_t offset) {
    const unsigned sum = unsigned{port} + offset;
    if (sum > 65535) return std::nullopt;
    return static_cast<uint16_t>(sum);
}

}  // namespace

std::string ReplayReport::text() const {
    std::string s = "replay: " + read;
    if (otherPorts) s += "; " + std::to_string(otherPorts) + " packets of other ports skipped";
    s += "\nreplay: sent ";
    uint64_t total = 0;
    std::string parts;
    for (size_t i = 0; i < 4; ++i) {
        total += datagramsSent[i];
        parts +=
            std::string(i ? ", " : "") + StreamNames[i] + " " + std::to_string(datagramsSent[i]);
    }
    s += std::to_string(total) + " datagrams (" + parts + ") and " + std::to_string(repliesSent) +
         " replies; the app met " + std::to_string(gatesPassed) + " of the capture's " +
         std::to_string(commandsInCapture) + " commands in turn, " +
         std::to_string(answeredOutOfTurn) + " others were answered out of turn, " +
         std::to_string(unanswered) + " left unanswered";
    if (sendFailures) s += "; " + std::to_string(sendFailures) + " sends failed";
    if (!timed) {
        // Nothing paces the datagrams to the receiver, and the sender cannot see what it drops.
        s += "\nreplay: timing: not kept (--max); sent as fast as possible, which may overrun "
             "the receiver: \"sent\" counts the datagrams that left, not those that arrived";
    } else {
        char line[200];
        std::snprintf(line, sizeof line,
                      "\nreplay: timing error over %llu datagrams: p50 %.0f us, p99 %.0f us, "
                      "max %.0f us",
                      static_cast<unsigned long long>(timedDatagrams), errorP50Us, errorP99Us,
                      errorMaxUs);
        s += line;
    }
    if (!timelineDone) s += "\nreplay: stopped before the end of the capture";
    return s + "\n";
}

// log_ reads options_.quiet, not the parameter, which has been moved from by then; this relies on
// options_ being declared before log_.
CaptureReplay::CaptureReplay(SimulatorOptions options)
    : options_(std::move(options)), log_(options_.quiet) {}

CaptureReplay::~CaptureReplay() { stop(); }

// Both passes go through here and have to pick the same packets, or the gate numbers would no
// longer match commandIndex_. Only load() asks for counting, so a skipped packet is counted once.
// The payload is moved out of p.
std::optional<CaptureReplay::Event> CaptureReplay::classify(net::CapturedPacket& p, bool count) {
    Event e{Kind::Datagram, 0, p.timeMicros, p.source.port, p.destination.port, {}, {}};
    if (p.transport == net::Transport::Tcp) {
        // With a command port of 0, the port the app connected to in the capture.
        const bool syn = p.tcpFlags & net::TcpFlag::Syn, ack = p.tcpFlags & net::TcpFlag::Ack;
        // A SYN without ACK is sent towards the listening side. When the capture begins inside a
        // connection, the first packet with data decides instead, by its destination. The port
        // found in the first pass stays set for the second.
        if (captureCommandPort_ == 0 && ((syn && !ack) || (!syn && !p.payload.empty()))) {
            captureCommandPort_ = p.destination.port;
        }
        const bool command = p.destination.port == captureCommandPort_;
        if (!command && p.source.port != captureCommandPort_) {
            if (count) ++report_.otherPorts;
            return std::nullopt;
        }
        if (p.payload.empty()) return std::nullopt;  // handshakes, acknowledgements, the end
        e.kind = command ? Kind::Command : Kind::Reply;
        e.payload = std::move(p.payload);
        if (command) e.key = commandKey(textOf(e.payload));
        return e;
    }
    const auto port = std::find(streamPorts_.begin(), streamPorts_.end(), p.destination.port);
    if (port == streamPorts_.end()) {
        if (count) ++report_.otherPorts;
        return std::nullopt;
    }
    e.stream = static_cast<uint8_t>(port - streamPorts_.begin());
    e.payload = std::move(p.payload);
    return e;
}

// A first pass over the file keeps the command connection's traffic (to answer commands out of
// turn and to know the gates) and the datagrams' source ports; the datagrams themselves are read
// again as they are played, so a long capture is never held in memory.
std::optional<StartFailure> CaptureReplay::load() {
    const uint16_t off = options_.portOffset;
    // The results are used unchecked, so sums above 65535 have to be ruled out before load() is
    // called.
    captureCommandPort_ = *withOffset(options_.commandPort, off);
    streamPorts_ = {*withOffset(options_.heartbeatPort, off), *withOffset(options_.pointPort, off),
                    *withOffset(options_.posePort, off), *withOffset(options_.gnssPort, off)};
    net::PcapReader reader = net::PcapReader::fromFile(options_.replayFile);
    while (auto p = reader.next()) {
        auto e = classify(*p, true);
        if (!e) continue;
        ++playable_;
        if (e->kind == Kind::Datagram) {
            sourcePorts_.insert(e->sourcePort);
            continue;
        }
        if (e->kind == Kind::Command) commandIndex_.push_back(conversation_.size());
        conversation_.push_back(std::move(*e));
    }
    report_.read = reader.report().summary();
    report_.commandsInCapture = commandIndex_.size();
    report_.timed = !options_.replayMax;
    if (playable_ == 0) {
        return StartFailure{StartFailure::Kind::BadCloud,
                            options_.replayFile + ": nothing to play: " + report_.read +
                                (report_.otherPorts ? "; " + std::to_string(report_.otherPorts) +
                                                          " packets of other ports"
                                                    : "")};
    }
    gateKey_ = gateKey(0);
    return std::nullopt;
}

// Past the last command there is no key, so handleCommand() can open no gate and treats further
// commands as out of turn.
std::optional<std::string> CaptureReplay::gateKey(size_t gate) const {
    if (gate >= commandIndex_.size()) return std::nullopt;
    return conversation_[commandIndex_[gate]].key;
}

std::optional<StartFailure> CaptureReplay::start() {
    if (started_.exchange(true)) return StartFailure{StartFailure::Kind::BadOption, "started"};
    if (std::string error = validateOptions(options_); !error.empty()) {
        return StartFailure{StartFailure::Kind::BadOption, error};
    }
    if (!(options_.replaySpeed > 0)) {
        return StartFailure{StartFailure::Kind::BadOption, "the speed must be above 0"};
    }
    self_ = net::Endpoint::parse(options_.address, 0)->address;
    if (!options_.appAddress.empty()) {
        appOverride_ = net::Endpoint::parse(options_.appAddress, 0)->address;
    }
    if (auto failure = load()) return failure;
    log_(report_.read);

    // The scanner's source ports as captured, where they are free.
    size_t moved = 0;
    for (const uint16_t port : sourcePorts_) {
        auto socket = std::make_unique<net::UdpSocket>();
        if (!socket->bind(self_, port)) {
            socket = std::make_unique<net::UdpSocket>();
            ++moved;
            if (!socket->bind(self_, 0)) {
                return StartFailure{StartFailure::Kind::Network,
                                    "cannot open a UDP socket on " + options_.address};
            }
        }
        senders_.emplace(port, std::move(socket));
    }
    if (moved)
        log_(std::to_string(moved) + " captured source ports are taken; sending from others");

    int error = 0;
    const net::Endpoint at{self_, *withOffset(options_.commandPort, options_.portOffset)};
    if (!listener_.listen(at, &error)) {
        return StartFailure{StartFailure::Kind::Network, "cannot listen on " + at.addressText() +
                                                             ":" + std::to_string(at.port) + ": " +
                                                             net::errorText(error)};
    }
    if (auto failure = writeCommandPort(options_, listener_.localPort())) {
        listener_.close();
        return StartFailure{StartFailure::Kind::BadOption, *failure};
    }
    log_("replaying " + options_.replayFile + " (" + std::to_string(playable_) +
         " packets to play) on " + options_.address + ":" + std::to_string(listener_.localPort()) +
         "; waiting for the app to bind");
    acceptThread_ = std::jthread([this] { acceptLoop(); });
    playThread_ = std::jthread([this] { playLoop(); });
    return std::nullopt;
}

// Ends the waits on cv_, the connection and the listener before joining, and closes the listener
// only when the accept thread no longer uses it. A second call finds nothing to join, so the
// destructor can follow an explicit stop().
void CaptureReplay::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        if (connection_) connection_->shutdown();
    }
    cv_.notify_all();
    listener_.shutdown();
    if (acceptThread_.joinable()) acceptThread_.join();
    if (playThread_.joinable()) playThread_.join();
    listener_.close();
}

// finished_ is atomic for finished(), yet it is set under mutex_ so that this wait cannot miss the
// change. False means the time ran out.
bool CaptureReplay::waitUntilFinished(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, timeout, [&] { return finished_.load(); });
}

ReplayReport CaptureReplay::report() const {
    std::lock_guard lock(mutex_);
    ReplayReport r = report_;
    r.timedDatagrams = lateness_.size();
    r.errorP50Us = percentile(lateness_, 0.50);
    r.errorP99Us = percentile(lateness_, 0.99);
    r.errorMaxUs = lateness_.empty()
                       ? 0
                       : static_cast<double>(*std::max_element(lateness_.begin(), lateness_.end()));
    return r;
}

void CaptureReplay::acceptLoop() {
    while (true) {
        std::optional<net::TcpStream> accepted = listener_.accept();
        if (!accepted) return;
        // Shared so that a sendReply() under way on the play thread keeps the stream alive after
        // connection_ is reset here.
        auto stream = std::make_shared<net::TcpStream>(std::move(*accepted));
        stream->setNoDelay();
        {
            std::lock_guard lock(mutex_);
            // stop() may have run between the accept and this lock, and would then not have seen
            // this connection to shut it down.
            if (stopping_) return;
            connection_ = stream;
            appAddress_ = appOverride_.value_or(stream->peer().address);
        }
        log_("the app connected from " + stream->peer().addressText());
        std::byte buffer[10240];
        while (true) {
            const long n = stream->receive(buffer);
            if (n <= 0) break;
            handleCommand(
                std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n)));
        }
        {
            std::lock_guard lock(mutex_);
            if (connection_ == stream) connection_.reset();
            // The replay is finished when the timeline is done and no app is connected. Whichever
            // comes second sets the flag, here or at the end of playLoop().
            if (report_.timelineDone) finished_ = true;
        }
        cv_.notify_all();
        stream->close();
        log_("the app's connection ended");
    }
}

void CaptureReplay::handleCommand(const std::string& text) {
    const std::string key = commandKey(text);
    std::array<uint16_t, 4> appPorts{};  // 0: the captured port
    if (key == "bind" && !options_.appPortsFile.empty()) {
        if (auto error = readAppPorts(options_.appPortsFile, appPorts)) log_(*error);
    }
    {
        std::lock_guard lock(mutex_);
        if (key == "bind") appPorts_ = appPorts;
        if (key == "bind" && !bound_) {
            bound_ = true;
            boundAt_ = Clock::now();
        }
        if (gateKey_ && *gateKey_ == key && !gateOpen_) {
            gateOpen_ = true;
            gateOpenedAt_ = Clock::now();
            cv_.notify_all();
            return;
        }
    }
    cv_.notify_all();
    // Out of turn: the replies to the same command in the capture, else to one of its kind.
    std::optional<size_t> match;
    for (size_t i : commandIndex_) {
        if (textOf(conversation_[i].payload) == text) {
            match = i;
            break;
        }
    }
    if (!match) {
        for (size_t i : commandIndex_) {
            if (conversation_[i].key == key) {
                match = i;
                break;
            }
        }
    }
    std::vector<const Event*> replies;
    if (match) replies = repliesAfter(*match);
    if (replies.empty() && key == "bind") {
        log_("bind " + quoted(text) + ": the capture holds no bind; accepted with \"OK\"");
        const std::string ok = "OK";
        sendReply(std::as_bytes(std::span(ok.data(), ok.size())));
        std::lock_guard lock(mutex_);
        ++report_.answeredOutOfTurn;
        return;
    }
    if (replies.empty()) {
        log_("command " + quoted(text) + ": no captured reply; left unanswered");
        std::lock_guard lock(mutex_);
        ++report_.unanswered;
        return;
    }
    log_("command " + quoted(text) + " out of turn: answered with the captured replies to " +
         quoted(textOf(conversation_[*match].payload)));
    for (const Event* reply : replies) sendReply(reply->payload);
    std::lock_guard lock(mutex_);
    ++report_.answeredOutOfTurn;
}

std::vector<const CaptureReplay::Event*> CaptureReplay::repliesAfter(size_t i) const {
    std::vector<const Event*> replies;
    // For command, reply, reply, command the first command gives indices 1 and 2, and the last
    // gives none.
    for (size_t k = i + 1; k < conversation_.size() && conversation_[k].kind == Kind::Reply; ++k) {
        replies.push_back(&conversation_[k]);
    }
    return replies;
}

// Replies keep the least gap between them, so that the app reads each as one reply.
bool CaptureReplay::sendReply(std::span<const std::byte> data) {
    // Both threads send replies. sendMutex_ is held through the sleep and the send to keep the
    // gap, while mutex_ is released so that other work can go on. With a gap of 30 ms, a reply
    // after one sent at 100 ms waits until 130 ms.
    std::lock_guard send(sendMutex_);
    std::shared_ptr<net::TcpStream> stream;
    Clock::time_point earliest;
    {
        std::lock_guard lock(mutex_);
        stream = connection_;
        earliest = lastReplyAt_ + options_.replyGap;
    }
    std::this_thread::sleep_until(earliest);
    const bool sent = stream && stream->send(textOf(data));
    std::lock_guard lock(mutex_);
    lastReplyAt_ = Clock::now();
    sent ? ++report_.repliesSent : ++report_.sendFailures;
    return sent;
}

void CaptureReplay::sendDatagram(const Event& e) {
    net::Endpoint to;
    {
        std::lock_guard lock(mutex_);
        to = {appAddress_, appPorts_[e.stream] != 0 ? appPorts_[e.stream] : e.destinationPort};
    }
    const bool sent = senders_.at(e.sourcePort)->sendTo(e.payload, to);
    std::lock_guard lock(mutex_);
    sent ? ++report_.datagramsSent[e.stream] : ++report_.sendFailures;
}

void CaptureReplay::playLoop() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return stopping_ || bound_; });
    if (stopping_) return;
    Clock::time_point anchor = boundAt_;
    std::optional<int64_t> anchorMicros, firstMicros;
    const double speed = options_.replaySpeed;
    lock.unlock();

    net::PcapReader reader = net::PcapReader::fromFile(options_.replayFile);
    size_t gate = 0;
    while (auto p = reader.next()) {
        const std::optional<Event> e = classify(*p, false);
        if (!e) continue;
        if (!anchorMicros) anchorMicros = firstMicros = e->timeMicros;
        if (e->kind == Kind::Command) {
            lock.lock();
            // A gate opened ahead of time is passed at once and the anchor stays, so the packets
            // after it keep their earlier schedule. Only a wait moves the anchor.
            if (!gateOpen_) {
                log_("waiting for the app's " + quoted(e->key) + " (captured " +
                     std::to_string((e->timeMicros - *firstMicros) / 1000) + " ms in)");
                cv_.wait(lock, [&] { return stopping_ || gateOpen_; });
                if (stopping_) return;
                // What followed the command in the capture follows the app's command.
                anchor = gateOpenedAt_;
                anchorMicros = e->timeMicros;
            }
            // Closed and given its next key under one lock, so handleCommand() never matches a
            // command against the gate just passed.
            gateOpen_ = false;
            ++report_.gatesPassed;
            gateKey_ = gateKey(++gate);
            lock.unlock();
            continue;
        }
        Clock::time_point due = Clock::now();
        if (!options_.replayMax) {
            // The captured distance from the anchor, scaled: 500000 us at speed 2 is due 250 ms
            // after it. A due time already past means sending at once.
            const auto offset = std::chrono::duration<double, std::micro>(
                static_cast<double>(e->timeMicros - *anchorMicros) / speed);
            due = anchor + std::chrono::duration_cast<Clock::duration>(offset);
            // Asleep until just before it is due (a timed wait wakes some tens of microseconds
            // late), then the last stretch awake.
            lock.lock();
            if (cv_.wait_until(lock, due - SpinBefore, [&] { return stopping_; })) return;
            lock.unlock();
            while (Clock::now() < due) {
                // Spinning, not yielding: a yield under load can cost a whole time slice.
            }
        }
        if (e->kind == Kind::Reply) {
            sendReply(e->payload);
            continue;
        }
        // Measured before the send, so it shows how late the schedule runs and not the cost of the
        // call.
        const int64_t late =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - due).count();
        sendDatagram(*e);
        if (!options_.replayMax) {
            lock.lock();
            lateness_.push_back(late);
            lock.unlock();
        }
    }
    lock.lock();
    report_.timelineDone = true;
    // If the app is still connected, acceptLoop() finishes the replay when it leaves.
    if (!connection_) finished_ = true;
    lock.unlock();
    cv_.notify_all();
    log_("the whole capture has been played");
}

}  // namespace tervalo::sim
