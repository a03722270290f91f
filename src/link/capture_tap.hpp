#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/clock.hpp"
#include "net/pcap_file.hpp"
#include "net/socket.hpp"

namespace tervalo::link {

// The four UDP streams from the scanner, as the capture counts them.
enum class CaptureStream : uint8_t { Heartbeat, Point, Pose, Gnss };

// What a capture holds when it ends.
struct CaptureSummary {
    std::string path;
    std::array<uint64_t, 4> datagrams{};  // by CaptureStream
    uint64_t commands = 0, replies = 0;   // command-channel writes and reads
    uint64_t packets = 0;                 // written to the file, TCP control segments included
    uint64_t dropped = 0;                 // left out because the writer fell behind
    bool writeFailed = false;
    std::string error;  // why the file could not be written
};

// One line: the file, what it holds, what was dropped or failed.
std::string describe(const CaptureSummary& summary);

// Taps everything the link exchanges with the scanner into a pcap file: every datagram of the
// four streams and every command and reply, with their times. The receiving threads only copy
// the bytes into a bounded queue; a writer thread of its own synthesizes the frames and writes
// them, flushing after each batch so that a crash loses little. When the queue is full a packet
// is dropped and counted rather than blocking a receiving thread.
class CaptureTap {
public:
    explicit CaptureTap(const Clock& clock, size_t queueBytes = 64u << 20);
    ~CaptureTap();
    CaptureTap(const CaptureTap&) = delete;
    CaptureTap& operator=(const CaptureTap&) = delete;

    // Opens the file and starts the writer. False with the reason when the file cannot be
    // created or a capture runs already. The last heartbeat seen comes first, at its own time,
    // so that a capture started mid-session begins with the scanner's state.
    bool start(const std::string& path, std::string* error);
    // Writes what is queued, closes the file and says what it holds. Nothing when no capture ran.
    std::optional<CaptureSummary> stop();
    // The one test the receiving threads make per datagram.
    bool on() const { return on_.load(std::memory_order_relaxed); }
    // What the running capture has taken so far (its path empty when none runs).
    CaptureSummary progress() const;

    // Receiving threads: one datagram from the scanner, to the given local port.
    void datagram(CaptureStream stream, const net::Endpoint& from, uint16_t localPort,
                  std::span<const std::byte> data);
    // Heartbeat thread, capture on or off: the heartbeat a capture starts with.
    void rememberHeartbeat(const net::Endpoint& from, uint16_t localPort,
                           std::span<const std::byte> data);

    // The command channel: a connection stands, a command goes out (recorded before it is
    // written, so that its reply cannot come first), a reply was read, the connection ended.
    void connected(const net::Endpoint& local, const net::Endpoint& scanner);
    void command(std::string_view text);
    void reply(std::span<const std::byte> data);
    void disconnected();

private:
    enum class Kind : uint8_t { Datagram, Connect, Command, Reply, Close };
    struct Event {
        Kind kind;
        CaptureStream stream;
        int64_t timeMicros;      // set by push
        net::Endpoint from, to;  // datagrams and connects
        std::vector<std::byte> data;
    };
    struct Heartbeat {
        int64_t timeMicros = 0;
        net::Endpoint from;
        uint16_t localPort = 0;
        std::vector<std::byte> data;
    };

    // Stamps the event with the time and queues it, or counts it as dropped.
    void push(Event event);
    void writerLoop();
    void write(const Event& event);
    void writeTcp(bool fromApp, uint8_t flags, int64_t timeMicros, std::span<const std::byte> data);
    uint32_t phoneAddressToward(uint32_t scanner);

    const Clock& clock_;
    const size_t queueBytes_;
    std::atomic<bool> on_{false};

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Event> queue_;
    size_t queuedBytes_ = 0;
    bool stopping_ = false;
    CaptureSummary summary_;  // counters under mutex_
    int64_t lastStamp_ = 0;   // the time of the last event queued
    std::optional<Heartbeat> lastHeartbeat_;
    // The standing command connection and the bytes sent each way, so that a capture started
    // on it numbers its segments on from there.
    struct Connection {
        net::Endpoint local, scanner;
        uint32_t appBytes = 0, scannerBytes = 0;
    };
    std::optional<Connection> connection_;

    // The writer thread's own.
    std::unique_ptr<net::PcapWriter> writer_;
    struct Tcp {
        net::Endpoint app, scanner;
        uint32_t appSeq = 1, scannerSeq = 1;
        bool open = false;
    } tcp_;
    std::vector<std::pair<uint32_t, uint32_t>> routes_;  // scanner address, phone address
    std::thread thread_;
};

}  // namespace tervalo::link
