#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "net/point_datagram.hpp"
#include "net/socket.hpp"
#include "sim_commands.hpp"
#include "sim_log.hpp"

namespace tervalo::sim {

class PointSource;
class ProceduralScene;

struct SimulatorOptions {
    std::string address = "127.0.0.2";  // the scanner's address: command server and UDP source
    std::string appAddress;             // where to send; empty: the command connection's peer
    bool allowNonLoopback = false;      // otherwise both addresses must be in 127.0.0.0/8
    uint16_t commandPort = 8001;        // 0 (with no offset) picks a free port: commandPort()
    uint16_t pointPort = 8000;          // the app's ports
    uint16_t heartbeatPort = 30021;
    uint16_t portOffset = 0;  // added to every port
    double rate = 300000;     // points per second while mapping
    size_t pointsPerDatagram = net::MaxPointsPerDatagram;
    bool autostart = false;  // start mapping as soon as the app binds
    uint64_t maxPoints = 0;  // stop streaming after this many points in total; 0: no limit
    uint64_t seed = 1;
    std::string cloudFile;  // a scan file to play; empty: the procedural scene
    std::chrono::milliseconds heartbeatInterval{1000};
    bool quiet = false;
    // Called on the streaming thread with every point datagram once it was sent.
    std::function<void(std::span<const std::byte>)> onDatagramSent;
};

// Empty when the options can be used, else what is wrong with them.
std::string validateOptions(const SimulatorOptions& options);

struct StartFailure {
    enum class Kind { BadOption, BadCloud, Network } kind;
    std::string message;
};

// The scanner's side of the link: a command server that accepts one app at a time, heartbeats
// to the bound app, and a point stream while mapping. Three threads (accept, heartbeat,
// stream) plus one per command connection, all joined by stop().
class ScannerSimulator {
public:
    explicit ScannerSimulator(SimulatorOptions options);
    ~ScannerSimulator();
    ScannerSimulator(const ScannerSimulator&) = delete;
    ScannerSimulator& operator=(const ScannerSimulator&) = delete;

    // Loads the cloud or builds the scene, opens the sockets and starts the threads. Once only.
    std::optional<StartFailure> start();
    // Stops and joins every thread and closes the sockets. Safe to call twice.
    void stop();

    uint64_t pointsSent() const { return pointsSent_.load(); }
    uint16_t commandPort() const { return listener_.localPort(); }
    bool bound() const { return bound_.load(); }
    bool mapping() const { return mapping_.load(); }

private:
    void acceptLoop();
    void serve(net::TcpStream& stream);
    bool bind(net::TcpStream& stream, const net::Endpoint& peer, const Command& command);
    void startRun(const std::string& name);
    void stopRun();
    void heartbeatLoop();
    void streamLoop();
    std::unique_ptr<PointSource> makeSource() const;

    SimulatorOptions options_;
    SimLog log_;
    uint32_t self_ = 0;                    // network byte order
    std::optional<uint32_t> appOverride_;  // network byte order
    uint16_t pointPort_ = 0, heartbeatPort_ = 0;
    net::TcpListener listener_;
    net::UdpSocket udp_;  // bound to the scanner's address; sends points and heartbeats
    std::shared_ptr<const ProceduralScene> scene_;
    std::shared_ptr<const std::vector<net::ScannerPoint>> cloud_;

    // The state the threads share. Changed only with mutex_ held, then cv_ notified, so no
    // wait misses a change; the flags are atomic so the accessors can read them without it.
    std::mutex mutex_;
    std::condition_variable cv_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> bound_{false};
    std::atomic<bool> mapping_{false};
    uint64_t bindCount_ = 0;   // guarded by mutex_
    uint32_t appAddress_ = 0;  // guarded by mutex_
    uint64_t runCount_ = 0;    // guarded by mutex_

    std::atomic<uint64_t> pointsSent_{0};
    std::atomic<bool> started_{false};
    std::atomic<bool> running_{false};
    std::jthread acceptThread_, heartbeatThread_, streamThread_;
};

}  // namespace tervalo::sim
