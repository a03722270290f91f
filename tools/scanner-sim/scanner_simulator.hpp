#pragma once

#include <array>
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

#include "album.hpp"
#include "control_points.hpp"
#include "georef_gnss.hpp"
#include "net/point_datagram.hpp"
#include "net/socket.hpp"
#include "point_source.hpp"
#include "scanner_status.hpp"
#include "sim_commands.hpp"
#include "sim_log.hpp"
#include "stream_clock.hpp"

namespace tervalo::sim {

class ProceduralScene;

struct SimulatorOptions {
    std::string address = "127.0.0.2";  // the scanner's address: command server and UDP source
    std::string appAddress;             // where to send; empty: the command connection's peer
    bool allowNonLoopback = false;      // otherwise every address must be in 127.0.0.0/8
    uint16_t commandPort = 8001;        // 0 (with no offset) picks a free port: commandPort()
    uint16_t pointPort = 8000;          // the app's ports
    uint16_t heartbeatPort = 30021;
    uint16_t posePort = 9000;
    uint16_t gnssPort = 9002;
    uint16_t portOffset = 0;  // added to every port
    // Written once the command server listens: its port, as a "command=N" line.
    std::string portsFile;
    // Read at each bind: the app's ports as the app wrote them once bound (its --ports-file,
    // "point=N" lines), for an app whose ports the kernel picked; the port options above serve
    // for every port the file does not name.
    std::string appPortsFile;
    double rate = 300000;  // points per second while mapping
    size_t pointsPerDatagram = net::MaxPointsPerDatagram;
    double poseRate = 10;    // poses per second while mapping
    bool autostart = false;  // start mapping as soon as the app binds
    uint64_t maxPoints = 0;  // stop streaming after this many points in total; 0: no limit
    uint64_t seed = 1;
    std::string cloudFile;  // a scan file to play; empty: the procedural scene
    std::chrono::milliseconds heartbeatInterval{1000};
    bool gnss = true;  // GGA sentences while the app is reachable
    std::chrono::milliseconds gnssInterval{1000};
    std::chrono::milliseconds gnssFixPeriod{20000};  // time per step of the fix cycle 1, 5, 4
    GeorefOptions georef;  // georeference: the scene on the earth, survey-grade fixes

    // What the scanner says about itself.
    std::string model = "orbisk";  // "orbisk", "kestra" or any other name
    std::string firmware = "2.1.5";
    int sensor = 5;  // heartbeat sensor code: 5 lidar and camera work; 6 and more: a sub-camera
    int sdStatus = 1;
    double cpuTemperature = 45.5;
    double diskSizeG = 59.6;
    double diskUsedG = 12.3;
    double diskFillRateG = 0.5;                  // gigabytes per minute of mapping
    size_t album = 0;                            // fake runs on the card besides those recorded
    std::chrono::milliseconds savingTime{1500};  // after KILLPROC, until the run is on the card
    // Between two replies on the command connection, so that each is one read for the app.
    std::chrono::milliseconds replyGap{30};
    bool photoFails = false;  // CT is answered InsERR instead of InsOK
    bool sonyShot = false;    // SONYOPT is answered sonyShot
    // Field survey: the RTK settings the scanner holds at start ("/"-separated, seven fields);
    // empty: none until the app sets them.
    std::string rtkSettings;

    // Faults, for tests of the app.
    double dropFraction = 0;  // of the point datagrams, left out; the same ones for a seed
    std::chrono::milliseconds closeCommandAfter{0};    // after the first bind, once; 0: never
    std::chrono::milliseconds stallHeartbeatAfter{0};  // after the first bind; 0: never
    bool malformed = false;     // short or garbled point, pose, heartbeat and GNSS datagrams too
    std::string foreignSender;  // also send datagrams the app must refuse from this address

    // Plays this capture back instead of simulating (see CaptureReplay).
    std::string replayFile;
    double replaySpeed = 1;  // times the capture's pace
    bool replayMax = false;  // as fast as possible, in order

    bool quiet = false;
    // Paces the point stream; null: the steady clock.
    std::shared_ptr<StreamClock> streamClock;
    // Called on the streaming thread with every point datagram once it was sent.
    std::function<void(std::span<const std::byte>)> onDatagramSent;
};

// Empty when the options can be used, else what is wrong with them.
std::string validateOptions(const SimulatorOptions& options);

// The app's ports in the order heartbeat, point, pose, GNSS, from the app's ports file where it
// names them, else as given; the error text when the file cannot be read.
std::optional<std::string> readAppPorts(const std::string& file,
                                        std::array<uint16_t, 4>& heartbeatPointPoseGnss);

// Writes the command server's port to the options' ports file, when there is one.
std::optional<std::string> writeCommandPort(const SimulatorOptions& options, uint16_t port);

struct StartFailure {
    enum class Kind { BadOption, BadCloud, Network } kind;
    std::string message;
};

// What the simulator has done so far.
struct SimulatorCounters {
    uint64_t pointsSent = 0;
    uint64_t pointDatagramsSent = 0;
    uint64_t datagramsDropped = 0;  // point datagrams left out by dropFraction
    uint64_t posesSent = 0;
    uint64_t gnssSent = 0;
    uint64_t heartbeatsSent = 0;
    uint64_t malformedSent = 0;  // datagrams of every stream
    uint64_t foreignSent = 0;    // datagrams from the foreign sender
    uint64_t connections = 0;
    uint64_t binds = 0;
    uint64_t commands = 0;  // as commandsReceived() lists them
    uint64_t runsStarted = 0;
    uint64_t runsSaved = 0;        // runs whose saving phase is over
    uint64_t commandClosures = 0;  // connections closed by closeCommandAfter
};

// The scanner's side of the link: a command server that accepts one app at a time and answers
// the whole command vocabulary, heartbeats, GNSS sentences, and the point and pose streams while
// mapping. A run goes on when the command connection is lost, streaming to the app last bound,
// until a KILLPROC on a later connection; it is then saved for a while and joins the album.
// Four threads (accept, telemetry, stream, and one per command connection), joined by stop().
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

    uint16_t commandPort() const { return listener_.localPort(); }
    bool bound() const { return bound_.load(); }
    bool mapping() const { return phase_.load() == Phase::Mapping; }
    bool saving() const { return phase_.load() == Phase::Saving; }

    SimulatorCounters counters() const;
    uint64_t pointsSent() const { return counters().pointsSent; }
    // Waits until the counters satisfy done; false on time-out.
    bool waitFor(const std::function<bool(const SimulatorCounters&)>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // Every command read from a bound connection, and the binds, in order.
    std::vector<Command> commandsReceived() const;
    std::vector<std::string> album() const;
    // Field survey: the scanner's control points in their order, numbered as they were added.
    std::vector<int> controlPoints() const;

private:
    using Clock = std::chrono::steady_clock;
    enum class Phase : uint8_t { Idle, Mapping, Saving };
    class Session;

    void acceptLoop();
    void serve(net::TcpStream& stream);
    void startRun(const std::string& name, bool keep);
    void stopRun();
    // Ends the saving phase once it is due. With mutex_ held.
    void settle(Clock::time_point now);
    // With mutex_ held.
    ScannerStatus status(Clock::time_point now) const;
    bool reachable() const { return appAddress_ != 0 && (bound_ || phase_ != Phase::Idle); }
    void telemetryLoop();
    void streamLoop();
    void count(uint64_t SimulatorCounters::*counter, uint64_t n = 1);
    std::unique_ptr<PointSource> makeSource() const;

    SimulatorOptions options_;
    SimLog log_;
    std::shared_ptr<StreamClock> streamClock_;
    uint32_t self_ = 0;                    // network byte order
    std::optional<uint32_t> appOverride_;  // network byte order
    uint16_t pointPort_ = 0, heartbeatPort_ = 0, posePort_ = 0, gnssPort_ = 0;
    net::TcpListener listener_;
    net::UdpSocket udp_;      // bound to the scanner's address; sends every stream
    net::UdpSocket foreign_;  // bound to the foreign sender's address, when there is one
    std::shared_ptr<const ProceduralScene> scene_;
    std::shared_ptr<const std::vector<net::ScannerPoint>> cloud_;
    Clock::time_point startedAt_;

    // The state the threads share. Changed only with mutex_ held, then cv_ notified, so no
    // wait misses a change; the atomics can be read without it.
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> bound_{false};
    std::atomic<Phase> phase_{Phase::Idle};
    uint64_t bindCount_ = 0;
    uint32_t appAddress_ = 0;  // the app last bound; 0 before the first bind
    std::optional<Clock::time_point> firstBindAt_;
    uint64_t runCount_ = 0;
    std::string runName_;
    bool keepRun_ = true;  // the run is saved to the card (START's s)
    Clock::time_point runStartedAt_, savingUntil_;
    Clock::duration mappedBefore_{};  // mapping time of the runs before this one
    SourcePose walk_;                 // where the stream has got to
    SourcePose walkStart_;
    int scanMode_ = 1;
    std::vector<std::string> rtk_;  // the seven RTK fields, empty until set
    ControlPoints controlPoints_;   // field survey
    Album album_;

    mutable std::mutex countersMutex_;
    mutable std::condition_variable countersCv_;
    SimulatorCounters counters_;
    std::vector<Command> commands_;
    std::atomic<bool> closeFired_{false};

    std::atomic<bool> started_{false};
    std::atomic<bool> running_{false};
    std::jthread acceptThread_, telemetryThread_, streamThread_;
};

}  // namespace tervalo::sim
