// Capture and replay of the link. First what a running capture adds to the point thread's work
// per datagram (the tap's copy into its queue; the writer thread does the rest), against the
// point path itself; then how closely a replay at speed 1 keeps the capture's timing, against a
// plain timed sleep to the same moments.

#include <algorithm>
#include <array>
#include <atomic>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.hpp"
#include "capture_replay.hpp"
#include "common/clock.hpp"
#include "common/shared_value.hpp"
#include "display/hand_over_list.hpp"
#include "link/capture_tap.hpp"
#include "link/point_ingest.hpp"
#include "net/pcap_file.hpp"
#include "scan_stream.hpp"
#include "thinning/node_dic_list.hpp"

namespace tervalo::bench {
namespace {

const char* const Usage = R"(bench_capture: the link's capture tap and the simulator's replay.
  --datagrams N     full point datagrams of the tap run (default 3000; --quick 300)
  --reps N          repetitions of the tap run (default 5; --quick 2)
  --seconds S       capture length of the replay run (default 20; --quick 2)
  --port-offset N   the replay on fixed ports plus N: 18001, 18000, 18010, 18021 (default:
                    ports the system picks)
  --dir PATH        where the captures go (default $TMPDIR or /tmp)
  --quick           small sizes, for a smoke run
)";

// Per datagram: the point path alone, and the point path with the tap taking the datagram first.
void tapRun(size_t datagrams, int reps, const std::string& dir) {
    const ScanStream stream;
    const std::vector<net::ScannerPoint> points =
        stream.firstPoints(datagrams * net::MaxPointsPerDatagram);
    std::vector<std::vector<std::byte>> set;
    for (size_t i = 0; i < datagrams; ++i) {
        set.push_back(net::encodePointDatagram(
            std::span(points).subspan(i * net::MaxPointsPerDatagram, net::MaxPointsPerDatagram)));
    }
    const net::Endpoint scanner = *net::Endpoint::parse("127.0.0.2", 40000);
    std::vector<double> bare, tapped;
    uint64_t dropped = 0;
    for (int rep = 0; rep < reps; ++rep) {
        for (const bool capture : {false, true}) {
            thinning::NodeDicList cells{4000000};
            display::HandOverList handOver;
            SharedValue<CloudExtent> extent;
            std::atomic<bool> receiving{false};
            SystemClock clock;
            link::PointIngest ingest{cells, handOver, extent, receiving, clock};
            // Room for the whole run: the figure is the copy, not the drop of a full queue.
            link::CaptureTap tap(clock, set.size() * (set[0].size() + 1024));
            if (capture && !tap.start(dir + "/tap.pcap", nullptr)) {
                std::cerr << "bench_capture: cannot write " << dir << "/tap.pcap\n";
                std::exit(1);
            }
            const link::IngestSwitches switches{
                .record = false, .recordPath = {}, .resolution = 0.01f};
            std::vector<LivePoint> sink;
            const auto start = Clock::now();
            for (size_t i = 0; i < set.size(); ++i) {
                if (tap.on()) tap.datagram(link::CaptureStream::Point, scanner, 8000, set[i]);
                ingest.handle(set[i], switches);
                if (i % 4 == 3 && handOver.takeIfMoreThan(0, sink)) sink.clear();
            }
            const double us = secondsSince(start) * 1e6 / static_cast<double>(set.size());
            (capture ? tapped : bare).push_back(us);
            if (capture) dropped += tap.stop()->dropped;
        }
    }
    const double on = median(tapped), off = median(bare);
    std::cout << "  point path per datagram of " << net::MaxPointsPerDatagram
              << " points: " << fixed(off, 1) << " us; with the capture on: " << fixed(on, 1)
              << " us (" << dropped << " dropped)\n";
    std::cout << "figure: point datagram with capture on = " << fixed(on, 1)
              << " us (baseline point datagram = " << fixed(off, 1) << " us, ratio "
              << fixed(on / off, 3) << ")\n";
}

// A capture as the link makes it during a run: a bind to the command port, full point datagrams
// at 300 000 points a second, poses at 10 Hz, a heartbeat a second, to the app's point, pose and
// heartbeat ports.
std::string writeRunCapture(const std::string& path, double seconds, uint16_t commandPort,
                            const std::array<uint16_t, 3>& appPorts) {
    auto writer = net::PcapWriter::open(path, nullptr);
    const net::Endpoint phone = *net::Endpoint::parse("127.0.0.1", 50000);
    const net::Endpoint scanner = *net::Endpoint::parse("127.0.0.2", 0);
    const int64_t t0 = 1706715912000000;
    net::CapturedPacket bind;
    bind.transport = net::Transport::Tcp;
    bind.timeMicros = t0;
    bind.source = phone;
    bind.destination = {scanner.address, commandPort};
    const std::string text = "127.0.0.1/0.2.4/1";
    for (char c : text) bind.payload.push_back(std::byte(c));
    writer->write(bind);
    const std::vector<std::byte> points((net::MaxPointsPerDatagram + 2) * 16, std::byte{1});
    struct Stream {
        double period;
        uint16_t port;
        size_t size;
    } streams[] = {{net::MaxPointsPerDatagram / 300000.0, appPorts[0], points.size()},
                   {0.1, appPorts[1], 60},
                   {1.0, appPorts[2], 26}};
    std::vector<std::pair<int64_t, const Stream*>> due;
    for (const Stream& s : streams) {
        for (double t = 0.01; t < seconds; t += s.period) {
            due.emplace_back(t0 + static_cast<int64_t>(t * 1e6), &s);
        }
    }
    std::sort(due.begin(), due.end());
    for (const auto& [time, s] : due) {
        net::CapturedPacket p;
        p.timeMicros = time;
        p.source = scanner;
        p.destination = {phone.address, s->port};
        p.payload.assign(points.begin(), points.begin() + static_cast<ptrdiff_t>(s->size));
        writer->write(p);
    }
    writer->close();
    return path;
}

// With an offset, the fixed ports plus the offset; without one, ports the kernel picks, so that
// runs side by side do not meet.
void replayRun(double seconds, std::optional<uint16_t> offset, const std::string& dir) {
    // The app's point, pose and heartbeat ports, drained as the link's receivers do.
    std::vector<std::unique_ptr<net::UdpSocket>> app;
    std::array<uint16_t, 3> appPorts{};
    const uint16_t fixedPorts[] = {18000, 18010, 18021};
    for (size_t i = 0; i < appPorts.size(); ++i) {
        const uint16_t port = offset ? static_cast<uint16_t>(fixedPorts[i] + *offset) : 0;
        app.push_back(std::make_unique<net::UdpSocket>());
        if (!app.back()->bind(net::Endpoint::parse("127.0.0.1", 0)->address, port)) {
            std::cerr << "bench_capture: port " << port << " is taken (--port-offset)\n";
            std::exit(1);
        }
        app.back()->requestReceiveBuffer(16 << 20);
        appPorts[i] = app.back()->localPort();
    }
    const uint16_t commandPort = static_cast<uint16_t>(18001 + offset.value_or(0));
    const std::string path = writeRunCapture(dir + "/run.pcap", seconds, commandPort, appPorts);
    std::atomic<uint64_t> received{0};
    std::vector<std::jthread> drains;
    for (auto& socket : app) {
        drains.emplace_back([&received, s = socket.get()] {
            std::vector<std::byte> buffer(65536);
            while (s->receive(buffer).kind == net::ReceiveResult::Kind::Datagram) ++received;
        });
    }
    sim::SimulatorOptions options;
    options.replayFile = path;
    // Without an offset the replay listens where the kernel picks and knows the captured command
    // port by the capture's first command.
    options.commandPort = offset ? commandPort : 0;
    options.pointPort = appPorts[0];
    options.posePort = appPorts[1];
    options.heartbeatPort = appPorts[2];
    options.gnssPort = static_cast<uint16_t>(18012 + offset.value_or(0));  // not in the capture
    options.quiet = true;
    sim::CaptureReplay replay(options);
    if (const auto failure = replay.start()) {
        std::cerr << "bench_capture: " << failure->message << "\n";
        std::exit(1);
    }
    net::TcpStream channel;
    if (!channel.connect(*net::Endpoint::parse("127.0.0.2", replay.commandPort())) ||
        !channel.send("127.0.0.1/0.2.4/1")) {
        std::cerr << "bench_capture: cannot bind to the replay\n";
        std::exit(1);
    }
    const auto end = Clock::now() + std::chrono::duration<double>(seconds + 10);
    while (!replay.report().timelineDone && Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    channel.close();
    replay.waitUntilFinished(std::chrono::seconds(5));
    const sim::ReplayReport r = replay.report();
    replay.stop();
    for (auto& socket : app) socket->shutdown();
    drains.clear();

    // The baseline: a thread that only sleeps until each moment, as a plain scheduler would.
    std::vector<double> lateness;
    {
        const auto start = Clock::now();
        const double period = net::MaxPointsPerDatagram / 300000.0;
        for (double t = 0.01; t < seconds; t += period) {
            const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(t));
            std::this_thread::sleep_until(due);
            lateness.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - due).count());
        }
    }
    const double sleepP99 = percentile(lateness, 0.99);
    std::cout << "  replay of " << fixed(seconds, 0) << " s: " << r.timedDatagrams
              << " datagrams timed, " << received.load() << " received; lateness p50 "
              << fixed(r.errorP50Us, 0) << " us, p99 " << fixed(r.errorP99Us, 0) << " us, max "
              << fixed(r.errorMaxUs, 0) << " us; a plain timed sleep: p50 "
              << fixed(median(lateness), 0) << " us, p99 " << fixed(sleepP99, 0) << " us\n";
    std::cout << "figure: replay timing error p99 = " << fixed(r.errorP99Us, 0)
              << " us (baseline timed sleep p99 = " << fixed(sleepP99, 0) << " us, ratio "
              << fixed(r.errorP99Us / std::max(sleepP99, 1.0), 3) << ")\n";
}

}  // namespace
}  // namespace tervalo::bench

int main(int argc, char** argv) {
    using namespace tervalo::bench;
    Options options(argc, argv, Usage);
    const bool quick = options.flag("--quick");
    const auto datagrams = static_cast<size_t>(options.integer("--datagrams", quick ? 300 : 3000));
    const int reps = static_cast<int>(options.integer("--reps", quick ? 2 : 5));
    const double seconds = options.number("--seconds", quick ? 2 : 20);
    const int64_t offsetOption = options.integer("--port-offset", -1);
    // Every fixed port plus the offset must be a port, as the app requires of its own offset.
    constexpr int64_t HighestFixedPort = 18021;
    if (offsetOption < -1 || offsetOption > 65535 - HighestFixedPort) {
        std::cerr << "bench_capture: --port-offset " << offsetOption
                  << " is out of range: it takes 0 to " << 65535 - HighestFixedPort
                  << " (the highest fixed port is " << HighestFixedPort << ")\n";
        return 2;
    }
    const std::optional<uint16_t> offset =
        offsetOption < 0 ? std::nullopt : std::optional(static_cast<uint16_t>(offsetOption));
    const std::string parent = options.text("--dir", "");
    options.finish();
    TempDir dir(parent);
    std::cout << "capture tap on the point thread (" << datagrams << " datagrams, median of "
              << reps << ")\n";
    tapRun(datagrams, reps, dir.path());
    std::cout << "replay at speed 1\n";
    replayRun(seconds, offset, dir.path());
    return 0;
}
