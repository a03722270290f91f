#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gnss_sentence.hpp"
#include "net/socket.hpp"

namespace tervalo::sim {

class ProceduralScene;

// The phone's own receiver as an NMEA server: a TCP port on the scanner's address that sends
// each client a GGA and an RMC sentence (CR LF ended) every interval, for a phone carried along
// the simulator's walking path from the moment the output starts. Separate from the scanner's
// GNSS datagrams: this is what a phone's location source reads.
struct NmeaOutputOptions {
    bool enabled = false;
    std::string address = "127.0.0.2";
    uint16_t port = 0;  // 0: the system picks
    uint16_t portOffset = 0;
    std::string portsFile;  // "nmea=N" once it listens
    std::chrono::milliseconds interval{1000};
    // How far along the path the phone has walked when the output starts.
    double leadSeconds = 0;
    uint64_t seed = 1;
    bool quiet = false;
};

// $GPRMC,hhmmss.ss,A,ddmm.mmmm,N,dddmm.mmmm,E,knots,course,ddmmyy,,,A*CS.
std::string rmcSentence(const GnssFix& fix, double knots, double courseDegrees,
                        std::chrono::system_clock::time_point when);
// The phone's fix after walking for `seconds` along the scene's path.
GnssFix phoneFixAt(const ProceduralScene& scene, double seconds);

class NmeaOutput {
public:
    explicit NmeaOutput(NmeaOutputOptions options);
    ~NmeaOutput();
    NmeaOutput(const NmeaOutput&) = delete;
    NmeaOutput& operator=(const NmeaOutput&) = delete;

    // Listens and starts both threads; the reason on failure.
    std::optional<std::string> start();
    void stop();
    uint16_t port() const { return listener_.localPort(); }
    uint64_t sentencesSent() const { return sent_.load(); }

private:
    void acceptLoop();
    void sendLoop();

    NmeaOutputOptions options_;
    std::shared_ptr<const ProceduralScene> scene_;
    net::TcpListener listener_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::unique_ptr<net::TcpStream>> clients_;
    std::atomic<bool> stopping_{false};
    std::atomic<uint64_t> sent_{0};
    std::chrono::steady_clock::time_point startedAt_;
    std::jthread acceptThread_, sendThread_;
};

}  // namespace tervalo::sim
