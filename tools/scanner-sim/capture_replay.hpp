#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "net/pcap_file.hpp"
#include "net/socket.hpp"
#include "scanner_simulator.hpp"
#include "sim_log.hpp"

namespace tervalo::sim {

// What a replay has done so far.
struct ReplayReport {
    std::string read;         // what the capture held, what was skipped and why
    uint64_t otherPorts = 0;  // packets to or from none of the link's ports
    uint64_t commandsInCapture = 0;
    std::array<uint64_t, 4> datagramsSent{};  // heartbeat, point, pose, GNSS
    uint64_t repliesSent = 0;
    uint64_t sendFailures = 0;
    uint64_t gatesPassed = 0;        // captured commands the app sent in turn
    uint64_t answeredOutOfTurn = 0;  // other commands answered with a captured reply
    uint64_t unanswered = 0;         // commands with no captured reply
    bool timed = true;               // false with --max
    uint64_t timedDatagrams = 0;
    double errorP50Us = 0, errorP99Us = 0, errorMaxUs = 0;  // lateness of the datagrams
    bool timelineDone = false;
    // Lines for the terminal.
    std::string text() const;
};

// Plays a capture back as the scanner. Datagrams go to the app's ports from the source ports of
// the capture, in their order and, at speed 1, with their relative timing; replies go out on
// the app's command connection. Each captured command is a gate: the replay waits there until
// the app sends a command of the same kind (the same text before the first "/", any bind
// message for a bind), then goes on timed from that moment, so that what followed a command in
// the capture follows it again. A command of another kind is answered with the replies that
// followed the same command (or, failing that, one of its kind) in the capture; a bind that the
// capture cannot answer is accepted with "OK"; any other command is logged and left unanswered,
// as the scanner leaves a command it does not know.
//
// The capture's ports are taken to be the simulator's (its --port-offset and port options);
// packets of other ports are skipped and counted. Datagrams go to the captured ports, or to the
// app's ports as its ports file names them at the bind (SimulatorOptions::appPortsFile).
// Playback starts once the app has bound and the replay is done when the whole capture has been
// played and the app has left. The file is read twice: once for the command connection's
// traffic, then again as it is played.
class CaptureReplay {
public:
    explicit CaptureReplay(SimulatorOptions options);
    ~CaptureReplay();
    CaptureReplay(const CaptureReplay&) = delete;
    CaptureReplay& operator=(const CaptureReplay&) = delete;

    // Reads the capture, opens the sockets and starts the threads; the reason when it cannot.
    std::optional<StartFailure> start();
    void stop();

    uint16_t commandPort() const { return listener_.localPort(); }
    bool finished() const { return finished_.load(); }
    bool waitUntilFinished(std::chrono::milliseconds timeout) const;
    ReplayReport report() const;

private:
    using Clock = std::chrono::steady_clock;
    enum class Kind : uint8_t { Command, Reply, Datagram };
    struct Event {
        Kind kind;
        uint8_t stream = 0;
        int64_t timeMicros = 0;
        uint16_t sourcePort = 0, destinationPort = 0;
        std::vector<std::byte> payload;
        std::string key;  // commands
    };

    std::optional<StartFailure> load();
    // What a packet of the capture is to the replay; nothing for packets it does not play
    // (counted as of other ports when `count`).
    std::optional<Event> classify(net::CapturedPacket& packet, bool count);
    void acceptLoop();
    void playLoop();
    void handleCommand(const std::string& text);
    // The replies that followed captured command i.
    std::vector<const Event*> repliesAfter(size_t i) const;
    bool sendReply(std::span<const std::byte> data);
    void sendDatagram(const Event& e);
    // The kind of command that opens the gate with this number; nothing past the last.
    std::optional<std::string> gateKey(size_t gate) const;

    SimulatorOptions options_;
    SimLog log_;
    uint32_t self_ = 0;
    std::optional<uint32_t> appOverride_;
    uint16_t captureCommandPort_ = 0;
    std::array<uint16_t, 4> streamPorts_{};
    std::vector<Event> conversation_;   // the commands and replies, in order
    std::vector<size_t> commandIndex_;  // indices of the commands in conversation_
    std::set<uint16_t> sourcePorts_;    // of the datagrams
    uint64_t playable_ = 0;
    std::map<uint16_t, std::unique_ptr<net::UdpSocket>> senders_;  // by captured source port
    net::TcpListener listener_;

    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    bool stopping_ = false;
    bool bound_ = false;
    Clock::time_point boundAt_;
    std::optional<std::string> gateKey_;
    bool gateOpen_ = false;
    Clock::time_point gateOpenedAt_;
    std::shared_ptr<net::TcpStream> connection_;
    uint32_t appAddress_ = 0;
    std::array<uint16_t, 4> appPorts_{};  // by stream; 0: the captured port
    Clock::time_point lastReplyAt_;
    std::mutex sendMutex_;  // one reply written at a time
    ReplayReport report_;
    std::vector<int64_t> lateness_;
    std::atomic<bool> finished_{false};
    std::atomic<bool> started_{false};
    std::jthread acceptThread_, playThread_;
};

}  // namespace tervalo::sim
