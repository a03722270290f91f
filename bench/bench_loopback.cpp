// The device link over loopback: a sender bound to 127.0.0.2 paces point datagrams at the
// scanner's rate to a real PointCloudRenderer, whose point thread thins, records and hands over
// while the main thread builds the live mesh at 60 Hz. The baseline is the same processing behind
// a plain receive loop on a socket left at the kernel's default receive buffer.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "bench_support.hpp"
#include "common/aligned_buffer.hpp"
#include "common/clock.hpp"
#include "common/main_thread_queue.hpp"
#include "display/live_mesh.hpp"
#include "link/link_config.hpp"
#include "link/network_info.hpp"
#include "link/point_cloud_renderer.hpp"
#include "logging/logger.hpp"
#include "net/socket.hpp"
#include "point_path.hpp"
#include "scan_stream.hpp"
#include "settings/settings_store.hpp"
#include "ui/ui.hpp"

namespace tervalo::bench {
namespace {

const char* const Usage = R"(bench_loopback: point datagrams over loopback into the device link.
  --seconds S       how long the sender sends (default 60; --quick 3)
  --rate N          points per second sent, 4092 per datagram (default 2600000)
  --port-offset N   added to every port: point 8000, command 8001, pose 9000, GNSS 9002,
                    heartbeat 30021, sender 8003 (default 0; use multiples of 10 side by side)
  --resolution M    cell size in metres (default 0.01)
  --no-record       do not write the record file
  --dir PATH        where the app data folder goes (default $TMPDIR or /tmp)
  --pool-seconds S  distinct stream held in memory; later passes are lifted a storey up so
                    their cells are new (default 10; --quick 2)
  --skip-baseline   run only the device link
  --plain-buffer N  receive buffer the plain loop asks for (default 0: the kernel's default);
                    with the link's request it shows where the link's own stalls are
  --quick           small sizes, for a smoke run
)";

constexpr uint16_t SenderPort = 8003;
constexpr float StoreyLift = 4.0f;  // metres between passes over the pool

// The phone is on no network, so the link never tries to bind a scanner.
class NoNetwork final : public link::NetworkInfo {
public:
    std::string GetWifiIPAddress() override { return {}; }
    std::string GetWifiSSID() override { return {}; }
};

// Error lines of the link go to standard error.
class ErrorSink final : public logging::LogSink {
public:
    void write(logging::Level level, std::string_view message, std::string_view) override {
        if (level == logging::Level::Error) std::cerr << "  link error: " << message << "\n";
    }
};

// Kernel drop counter of the UDP socket bound to the port on any address, from /proc/net/udp.
int64_t kernelDrops(uint16_t port) {
    std::ifstream in("/proc/net/udp");
    std::string line;
    std::getline(in, line);
    char wanted[16];
    std::snprintf(wanted, sizeof wanted, "00000000:%04X", port);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local;
        fields >> slot >> local;
        if (local != wanted) continue;
        std::string field, last;
        while (fields >> field) last = field;
        return std::stoll(last);
    }
    return -1;
}

// How many full-size point datagrams a socket with the given receive buffer request (0: the
// kernel's default) holds while nobody reads it: the stall it rides out is that many datagram
// periods. Returns the datagrams held and sets `granted`.
int datagramsHeld(int request, uint16_t port, uint16_t fromPort, int& granted) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (request > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &request, sizeof request);
    socklen_t len = sizeof granted;
    getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &granted, &len);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        ::close(fd);
        return -1;
    }
    net::UdpSocket sender;
    if (!sender.bind(net::Endpoint::parse("127.0.0.2", 0)->address, fromPort)) {
        ::close(fd);
        return -1;
    }
    const std::vector<std::byte> datagram((net::MaxPointsPerDatagram + 2) * net::PointRecordSize);
    const auto to = *net::Endpoint::parse("127.0.0.1", port);
    for (int i = 0; i < 1000; ++i) sender.sendTo(datagram, to);
    std::vector<std::byte> buffer(net::MaxUdpPayload + 1);
    int held = 0;
    while (::recv(fd, buffer.data(), buffer.size(), 0) > 0) ++held;
    ::close(fd);
    return held;
}

// Sends the pool's datagrams on an absolute steady-clock schedule.
class Sender {
public:
    Sender(const DatagramSet& pool, size_t total, double rate, uint16_t fromPort, uint16_t toPort)
        : pool_(pool), total_(total), period_(net::MaxPointsPerDatagram / rate) {
        int error = 0;
        if (!socket_.bind(net::Endpoint::parse("127.0.0.2", 0)->address, fromPort, &error)) {
            throw std::runtime_error("cannot bind the sender to 127.0.0.2:" +
                                     std::to_string(fromPort) + ": " + net::errorText(error));
        }
        to_ = *net::Endpoint::parse("127.0.0.1", toPort);
    }

    void start() {
        thread_ = std::jthread([this] { run(); });
    }
    void join() {
        if (thread_.joinable()) thread_.join();
    }

    std::atomic<uint64_t> sent{0}, sendFailures{0};
    std::atomic<bool> done{false};
    double maxLateMs = 0;
    double seconds = 0;

private:
    void run() {
        AlignedBuffer lifted(DatagramSet::Stride);
        const auto t0 = Clock::now() + std::chrono::milliseconds(20);
        for (size_t i = 0; i < total_; ++i) {
            const auto due = t0 + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(period_ * i));
            std::this_thread::sleep_until(due);
            maxLateMs = std::max(
                maxLateMs, std::chrono::duration<double, std::milli>(Clock::now() - due).count());
            std::span<const std::byte> datagram = pool_[i % pool_.size()];
            if (const size_t pass = i / pool_.size(); pass > 0) {
                std::memcpy(lifted.data(), datagram.data(), datagram.size());
                const float lift = StoreyLift * pass;
                for (size_t k = 0; k < net::pointCountOf(datagram.size()); ++k) {
                    float z;
                    std::memcpy(&z, lifted.data() + k * net::PointRecordSize + 8, 4);
                    z += lift;
                    std::memcpy(lifted.data() + k * net::PointRecordSize + 8, &z, 4);
                }
                datagram = {lifted.data(), datagram.size()};
            }
            if (socket_.sendTo(datagram, to_)) {
                ++sent;
            } else {
                ++sendFailures;
            }
        }
        seconds = secondsSince(t0);
        done = true;
    }

    const DatagramSet& pool_;
    size_t total_;
    double period_;
    net::UdpSocket socket_;
    net::Endpoint to_;
    std::jthread thread_;
};

struct Outcome {
    uint64_t sent = 0, received = 0, points = 0, admitted = 0;
    int64_t drops = -1;
    int granted = 0;
    double senderLateMs = 0, senderSeconds = 0, handleMaxMs = -1;
    std::vector<double> frameMs;
    std::vector<std::string> dropLines;
    std::vector<std::string> slowLines;  // datagrams that took the receive thread over 50 ms
};

// Main thread: frames at 60 Hz until the sender is done and nothing more arrives. `frame` runs
// one frame; `received` reads the datagrams taken so far.
template <class Frame, class Received, class Cells>
void runFrames(Sender& sender, uint16_t port, Outcome& out, Frame frame, Received received,
               Cells cells) {
    const auto period = std::chrono::microseconds(16667);
    auto next = Clock::now();
    auto lastSample = Clock::now();
    const auto start = lastSample;
    int64_t lastDrops = 0;
    uint64_t lastReceived = 0;
    auto stableSince = Clock::now();
    while (true) {
        const auto t0 = Clock::now();
        frame();
        out.frameMs.push_back(secondsSince(t0) * 1e3);
        if (Clock::now() - lastSample >= std::chrono::seconds(1)) {
            lastSample = Clock::now();
            const int64_t drops = kernelDrops(port);
            if (drops > lastDrops) {
                out.dropLines.push_back("t=" + fixed(secondsSince(start), 1) + " s: " +
                                        std::to_string(drops - lastDrops) + " dropped, " + cells());
                lastDrops = drops;
            }
        }
        const uint64_t now = received();
        if (now != lastReceived) lastReceived = now, stableSince = Clock::now();
        if (sender.done &&
            (now >= sender.sent || Clock::now() - stableSince > std::chrono::milliseconds(500))) {
            break;
        }
        next += period;
        std::this_thread::sleep_until(next);
    }
    out.drops = kernelDrops(port);
}

Outcome runLink(const DatagramSet& pool, size_t total, double rate, int offset, float r,
                bool record, const std::string& dir) {
    settings::MemorySettingsStore store;
    TempDir appData(dir);
    ui::UI ui(store, appData.path());
    ui.resolutionNum = r;
    ui.mobileSave = record;
    ui.mobileSavePath.set("/record/loopback");
    MainThreadQueue queue;
    SystemClock clock;
    NoNetwork network;
    scene::Node root("root");
    scene::Node& chunks = root.addChild("pointcloudrender");
    scene::Node& overview = root.addChild("downSampleObject");
    link::LinkConfig config;
    config.scannerAddress = "127.0.0.2";
    config.commandPort += offset, config.heartbeatPort += offset, config.pointPort += offset;
    config.posePort += offset, config.gnssPort += offset;
    link::PointCloudRenderer link({ui, queue, clock, network, chunks, overview}, config);
    if (!link.OnEnable()) throw std::runtime_error("OnEnable failed (ports taken?)");
    link.Start();

    Outcome out;
    out.granted = link.pointReceiveBufferGranted();
    Sender sender(pool, total, rate, SenderPort + offset, config.pointPort);
    sender.start();
    runFrames(
        sender, config.pointPort, out,
        [&] {
            queue.drain();
            link.Update();
        },
        [&] { return link.pointDatagrams(); },
        [&] {
            return std::to_string(link.cubeDic.count()) + " cells in " +
                   std::to_string(link.cubeDic.mapCount()) + " generations";
        });
    sender.join();
    link.OnDisable();
    out.sent = sender.sent, out.received = link.pointDatagrams();
    out.points = link.pointCounters().pointsReceived, out.admitted = link.pointCounters().pointsAdmitted;
    out.senderLateMs = sender.maxLateMs, out.senderSeconds = sender.seconds;
    if (link.rejectedSenders() > 0) {
        std::cout << "  (" << link.rejectedSenders() << " datagrams from other senders)\n";
    }
    return out;
}

// The baseline receiver: a plain socket at the kernel's default buffer, the same processing.
Outcome runPlain(const DatagramSet& pool, size_t total, double rate, int offset, float r,
                 bool record, const std::string& dir, int bufferRequest) {
    const uint16_t port = static_cast<uint16_t>(8000 + offset);
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = INADDR_ANY;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        throw std::runtime_error("cannot bind the plain receiver to port " + std::to_string(port));
    }
    if (bufferRequest > 0) {
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferRequest, sizeof bufferRequest);
    }
    timeval tv{0, 100000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    Outcome out;
    socklen_t len = sizeof out.granted;
    getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &out.granted, &len);

    TempDir appData(dir);
    display::NodeDicList cells(4000000);
    display::HandOverList handOver;
    display::DisplayParameters display;
    scene::Node root("root");
    scene::Node& chunks = root.addChild("pointcloudrender");
    scene::Node& overview = root.addChild("downSampleObject");
    display::LiveMesh mesh(chunks, overview, handOver, display, [] { return 1; });
    mesh.Start();
    link::PointDatagramProcessor processor(cells);
    PointThreadPath<link::PointDatagramProcessor> path(
        processor, handOver, record ? appData.path() + "/loopback" : std::string());
    const uint32_t scanner = net::Endpoint::parse("127.0.0.2", 0)->address;

    std::atomic<bool> stop{false};
    double handleMax = 0;
    const auto runStart = Clock::now();
    std::vector<std::string> slow;
    std::jthread receiver([&] {
        AlignedBuffer buffer(net::MaxUdpPayload + 1);
        while (!stop) {
            sockaddr_in from{};
            socklen_t fromLen = sizeof from;
            const ssize_t n = ::recvfrom(fd, buffer.data(), buffer.size(), 0,
                                         reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (n <= 0) continue;
            if (from.sin_addr.s_addr != scanner) continue;
            const auto t0 = Clock::now();
            path.handle({buffer.data(), static_cast<size_t>(n)}, r);
            const double ms = secondsSince(t0) * 1e3;
            handleMax = std::max(handleMax, ms);
            if (ms > 50 && slow.size() < 40) {
                slow.push_back("t=" + fixed(secondsSince(runStart), 1) + " s: " + fixed(ms, 0) +
                               " ms, " + std::to_string(cells.count()) + " cells in " +
                               std::to_string(cells.mapCount()) + " generations");
            }
        }
    });

    Sender sender(pool, total, rate, static_cast<uint16_t>(SenderPort + offset), port);
    sender.start();
    runFrames(
        sender, port, out, [&] { mesh.UpdateMesh(); }, [&] { return path.datagrams.load(); },
        [&] {
            return std::to_string(cells.count()) + " cells in " + std::to_string(cells.mapCount()) +
                   " generations";
        });
    sender.join();
    stop = true;
    receiver.join();
    ::close(fd);
    out.sent = sender.sent, out.received = path.datagrams;
    out.points = path.pointsReceived, out.admitted = path.pointsAdmitted;
    out.senderLateMs = sender.maxLateMs, out.senderSeconds = sender.seconds;
    out.handleMaxMs = handleMax;
    out.slowLines = std::move(slow);
    return out;
}

void print(const std::string& title, const Outcome& o) {
    const uint64_t lost = o.sent - std::min(o.sent, o.received);
    std::cout << title << "\n";
    std::cout << "  receive buffer granted: " << o.granted << " bytes\n";
    std::cout << "  datagrams sent " << o.sent << " in " << fixed(o.senderSeconds, 1)
              << " s (sender at most " << fixed(o.senderLateMs, 2)
              << " ms behind schedule), received " << o.received << ", lost " << lost << " ("
              << fixed(o.sent ? 100.0 * lost / o.sent : 0, 2) << " %); kernel drop counter "
              << o.drops << "\n";
    std::cout << "  points received " << o.points << ", admitted " << o.admitted << "\n";
    if (o.handleMaxMs >= 0) {
        std::cout << "  slowest datagram on the receive thread: " << fixed(o.handleMaxMs, 1)
                  << " ms\n";
    }
    std::cout << "  main-thread frame (UpdateMesh): median " << fixed(median(o.frameMs), 3)
              << " ms, max " << fixed(maximum(o.frameMs), 3) << " ms over " << o.frameMs.size()
              << " frames\n";
    for (const auto& line : o.dropLines) std::cout << "    drops " << line << "\n";
    for (const auto& line : o.slowLines) std::cout << "    slow datagram " << line << "\n";
}

int main(int argc, char** argv) {
    std::cout << std::unitbuf;  // lines appear as they are printed, also into a pipe
    Options opt(argc, argv, Usage);
    const bool quick = opt.flag("--quick");
    const double seconds = opt.number("--seconds", quick ? 3 : 60);
    const double rate = opt.number("--rate", 2.6e6);
    const int offset = static_cast<int>(opt.integer("--port-offset", 0));
    const float r = static_cast<float>(opt.number("--resolution", 0.01));
    const bool record = !opt.flag("--no-record");
    const std::string dir = opt.text("--dir", "");
    const double poolSeconds = opt.number("--pool-seconds", quick ? 2 : 10);
    const bool skipBaseline = opt.flag("--skip-baseline");
    const int plainBuffer = static_cast<int>(opt.integer("--plain-buffer", 0));
    opt.finish();

    logging::Logger::instance().addSink(std::make_shared<ErrorSink>());
    const size_t total = static_cast<size_t>(seconds * rate / net::MaxPointsPerDatagram);
    std::cout << "bench_loopback: " << total << " datagrams of " << net::MaxPointsPerDatagram
              << " points from 127.0.0.2 at " << rate / 1e6 << " M points/s ("
              << fixed(rate / net::MaxPointsPerDatagram, 0) << " datagrams/s) for " << seconds
              << " s; cells " << r * 100 << " cm; record " << (record ? "on" : "off")
              << "; port offset " << offset << "\n";
    std::cout << "  /proc/sys/net/core/rmem_max " << readProcInteger("/proc/sys/net/core/rmem_max")
              << ", rmem_default " << readProcInteger("/proc/sys/net/core/rmem_default") << "\n";

    for (const int request : {link::LinkConfig{}.pointReceiveBuffer, 0}) {
        int granted = 0;
        const int held = datagramsHeld(request, static_cast<uint16_t>(8000 + offset),
                                       static_cast<uint16_t>(SenderPort + offset), granted);
        std::cout << "  a receive buffer of " << granted << " bytes"
                  << (request ? " (asked for " + std::to_string(request) + ")" : " (default)");
        if (held < 0) {
            std::cout << ": could not be measured (port taken)\n";
            continue;
        }
        std::cout << " holds " << held << " datagrams of "
                  << (net::MaxPointsPerDatagram + 2) * net::PointRecordSize
                  << " bytes = " << fixed(held * net::MaxPointsPerDatagram / rate * 1e3, 0)
                  << " ms of stream\n";
    }

    const ScanStream stream;
    const auto genStart = Clock::now();
    const size_t poolPoints =
        static_cast<size_t>(std::min(seconds, poolSeconds) * rate) + net::MaxPointsPerDatagram;
    const DatagramSet pool = [&] {
        const auto points = stream.firstPoints(poolPoints);
        return DatagramSet(points);
    }();
    std::cout << "  stream pool: " << pool.size() << " datagrams, generated in "
              << fixed(secondsSince(genStart), 1) << " s\n\n";

    const Outcome ours = runLink(pool, total, rate, offset, r, record, dir);
    print("PointCloudRenderer (OnEnable; asks for " +
              std::to_string(link::LinkConfig{}.pointReceiveBuffer) + " bytes):",
          ours);
    const uint64_t lostOurs = ours.sent - std::min(ours.sent, ours.received);
    std::cout << "  target: none lost: "
              << (quick           ? "not judged in a quick run"
                  : lostOurs == 0 ? "met"
                                  : "MISSED")
              << "\n\n";
    if (!skipBaseline) {
        const Outcome plain = runPlain(pool, total, rate, offset, r, record, dir, plainBuffer);
        print(plainBuffer > 0 ? "plain receive loop, asking for " + std::to_string(plainBuffer) +
                                    " bytes, same processing:"
                              : "baseline: plain receive loop, kernel default buffer, same "
                                "processing:",
              plain);
    }
    return 0;
}

}  // namespace
}  // namespace tervalo::bench

int main(int argc, char** argv) { return tervalo::bench::main(argc, argv); }
