// The device link over loopback: a sender bound to 127.0.0.2 paces point datagrams at a scanner's
// rate to a real PointCloudRenderer, whose point thread thins, records and hands over while the
// main thread runs Update() at 60 Hz. The sender leaves out every twentieth datagram on purpose,
// so that the link sees a lossy Wi-Fi stream; everything else it sends must arrive: the baseline
// of the loss is the sender's own drops.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "bench_support.hpp"
#include "common/aligned_buffer.hpp"
#include "common/clock.hpp"
#include "common/main_thread_queue.hpp"
#include "link/link_config.hpp"
#include "link/network_info.hpp"
#include "link/point_cloud_renderer.hpp"
#include "logging/logger.hpp"
#include "net/socket.hpp"
#include "platform/system/statvfs_disk_space.hpp"
#include "scan_stream.hpp"
#include "settings/settings_store.hpp"
#include "ui/ui.hpp"

namespace tervalo::bench {
namespace {

// Feeds a live point link over UDP and checks that nothing is lost beyond the datagrams held back
// on purpose. The program parses its options, measures how many datagrams a socket buffer holds,
// then builds one read-only pool of datagrams that the cases share. Each case sets up its own link
// and app folder, starts a sender thread on the pool, and runs the frame loop on the calling
// thread until the sender is done and the link has caught up or gone quiet. Counters are gathered
// into an outcome only after the sender is joined and the link disabled, then printed. Cases at
// the judged rate also decide the exit status.
const char* const Usage = R"(bench_loopback: point datagrams over loopback into the device link.
  --seconds S       how long the sender sends in each case (default 20; --quick 2)
  --rates LIST      points per second of the cases, comma separated (default 1e6,2.6e6,5e6)
  --loss-rate N     the rate whose loss is judged, also run 50 km from the origin
                    (default 2.6e6)
  --port-offset N   fixed ports plus N: point 8000, command 8001, pose 9000, GNSS 9002,
                    heartbeat 30021, sender 8003, so N is at most 35514 (default: ports
                    the system picks)
  --resolution M    cell size in metres (default 0.01)
  --no-record       do not write the record file
  --dir PATH        where the app data folders go (default $TMPDIR or /tmp)
  --pool-seconds S  distinct stream held in memory at the judged rate; later passes are lifted
                    a storey up so their cells are new (default 10; --quick 2)
  --quick           small sizes, for a smoke run
)";

// Used with --port-offset only, with the offset added; without one the sender binds port 0 and the
// kernel picks.
constexpr uint16_t SenderPort = 8003;
constexpr float StoreyLift = 4.0f;     // metres between passes over the pool
constexpr size_t DropEvery = 20;       // the sender leaves out one datagram in 20 (5 %)
constexpr float FarOffset = 50000.0f;  // metres, added to x for the far-from-origin case
constexpr double FrameBudgetMs = 1000.0 / 60;

// The phone is on no network, so the link never tries to bind a scanner.
class NoNetwork final : public link::NetworkInfo {
public:
    std::string GetWifiIPAddress() override { return {}; }
    std::string GetWifiSSID() override { return {}; }
};

// Error lines of the link go to standard error, but for the two that this bench causes on
// purpose at each case's end: the link's last command finds no scanner to send to (the bench
// plays only the point stream, no command server), and the GNSS receiver times out (no GNSS
// sentences are sent).
class ErrorSink final : public logging::LogSink {
public:
    // Levels below or above Error are ignored. The expected messages are matched by their start,
    // so whatever follows the prefix may vary; any other error is printed but does not change the
    // exit status.
    void write(logging::Level level, std::string_view message, std::string_view) override {
        if (level != logging::Level::Error) return;
        for (const std::string_view expected :
             {"[UDPSendError] Send KILLPROC Error", "[GPSThreadError] udpGPS Receive GPSMsg"}) {
            if (message.starts_with(expected)) return;
        }
        std::cerr << "  unexpected link error: " << message << "\n";
    }
};

// Kernel drop counter of the UDP socket bound to the port on any address, from /proc/net/udp.
int64_t kernelDrops(uint16_t port) {
    // Finds the row by its local address column, which is hexadecimal: port 8000 on any address
    // reads "00000000:1F40". Gives -1 when no row matches, for example before the socket is bound,
    // so callers must not take the result for a count unchecked.
    std::ifstream in("/proc/net/udp");
    std::string line;
    // The first line holds the column titles.
    std::getline(in, line);
    char wanted[16];
    std::snprintf(wanted, sizeof wanted, "00000000:%04X", port);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local;
        fields >> slot >> local;
        if (local != wanted) continue;
        // The drop counter is the last column, so reading to the end of the row avoids counting
        // the columns between.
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
    // Non-blocking, so that the counting loop below ends with an error once the buffer is empty
    // instead of waiting for more.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // Must come before the datagrams are sent, as it sets how many of them the kernel keeps.
    if (request > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &request, sizeof request);
    socklen_t len = sizeof granted;
    // Linux doubles the requested size for its own bookkeeping and cuts the request at rmem_max,
    // so the granted size is read back and can differ from the request either way.
    getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &granted, &len);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
        ::close(fd);
        return -1;
    }
    // With port 0 the kernel has picked one, and the datagrams below need the real number.
    port = ntohs(at.sin_port);
    net::UdpSocket sender;
    if (!sender.bind(net::Endpoint::parse("127.0.0.2", 0)->address, fromPort)) {
        ::close(fd);
        return -1;
    }
    const std::vector<std::byte> datagram((net::MaxPointsPerDatagram + 2) * net::PointRecordSize);
    const auto to = *net::Endpoint::parse("127.0.0.1", port);
    // Nothing reads during the burst, so once the buffer is full the kernel discards the rest. The
    // result can therefore never exceed 1000, however large the buffer.
    for (int i = 0; i < 1000; ++i) sender.sendTo(datagram, to);
    std::vector<std::byte> buffer(net::MaxUdpPayload + 1);
    int held = 0;
    while (::recv(fd, buffer.data(), buffer.size(), 0) > 0) ++held;
    ::close(fd);
    return held;
}

// Sends the pool's datagrams on an absolute steady-clock schedule, leaving out every DropEvery-th.
// Passes after the first over the pool are lifted a storey up, and every point is moved `offsetX`
// along x.
class Sender {
public:
    // Keeps a reference to the pool, which must outlive the sender. The period is the time one
    // full datagram covers at the given rate, in seconds. Binding happens here and throws on
    // failure, so a taken port shows up before any thread runs.
    Sender(const DatagramSet& pool, size_t total, double rate, float offsetX, uint16_t fromPort,
           uint16_t toPort)
        : pool_(pool), total_(total), period_(net::MaxPointsPerDatagram / rate), offsetX_(offsetX) {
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
    // The check makes it harmless to call before start() or a second time.
    void join() {
        if (thread_.joinable()) thread_.join();
    }

    // Written by the sender thread while the frame loop reads `sent`, hence atomic. Each scheduled
    // datagram ends up in exactly one of `sent`, `left` and `sendFailures`; `points` counts the
    // points of those sent.
    std::atomic<uint64_t> sent{0}, left{0}, sendFailures{0}, points{0};
    // Set as the thread's last step, so that once it reads true the counters above are final.
    std::atomic<bool> done{false};
    // This and `seconds` are plain doubles written by the sender thread, so read them only after
    // join().
    double maxLateMs = 0;
    double seconds = 0;

private:
    void run() {
        // Shifted points are built in this scratch copy, because the pool is shared by the cases
        // and must stay unchanged.
        AlignedBuffer moved(DatagramSet::Stride);
        // A short lead, so that the thread is up and waiting before the first datagram is due.
        const auto t0 = Clock::now() + std::chrono::milliseconds(20);
        for (size_t i = 0; i < total_; ++i) {
            // Each due time is worked out from the start, not from the previous send, so delays do
            // not add up. After a late wake-up the overdue datagrams go out back to back until the
            // schedule is met again.
            const auto due = t0 + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(period_ * i));
            std::this_thread::sleep_until(due);
            maxLateMs = std::max(
                maxLateMs, std::chrono::duration<double, std::milli>(Clock::now() - due).count());
            // Leaves out indices 19, 39, 59 and so on: 5 of 100 scheduled. The check follows the
            // sleep, so a left-out datagram still takes its time slot and the rest keep their
            // pace.
            if (i % DropEvery == DropEvery - 1) {
                ++left;
                continue;
            }
            std::span<const std::byte> datagram = pool_[i % pool_.size()];
            const size_t n = net::pointCountOf(datagram.size());
            // Whole-number division gives the pass over the pool. With a pool of 1000 datagrams,
            // index 2500 is in pass 2 and is lifted 8 m; the first pass has no lift.
            const float lift = StoreyLift * static_cast<float>(i / pool_.size());
            // Unmoved datagrams are sent straight from the pool, without the copy.
            if (lift != 0 || offsetX_ != 0) {
                std::memcpy(moved.data(), datagram.data(), datagram.size());
                for (size_t k = 0; k < n; ++k) {
                    float xyz[3];
                    // The coordinates are the first 12 bytes of a record. They are copied out and
                    // back rather than accessed through a float pointer, which would break the
                    // aliasing rules.
                    std::memcpy(xyz, moved.data() + k * net::PointRecordSize, sizeof xyz);
                    xyz[0] += offsetX_, xyz[2] += lift;
                    std::memcpy(moved.data() + k * net::PointRecordSize, xyz, sizeof xyz);
                }
                datagram = {moved.data(), datagram.size()};
            }
            if (socket_.sendTo(datagram, to_)) {
                ++sent;
                points += n;
            } else {
                ++sendFailures;
            }
        }
        // Measured from the first due time, so the 20 ms lead is not counted. With an empty
        // schedule this is negative, which print() allows for.
        seconds = secondsSince(t0);
        done = true;
    }

    const DatagramSet& pool_;
    size_t total_;
    double period_;
    float offsetX_;
    net::UdpSocket socket_;
    net::Endpoint to_;
    // Declared last so that it is destroyed first: the jthread joins before the socket and
    // counters it uses go away. It has no early stop, so leaving runCase by an exception after
    // start() still waits for the whole schedule.
    std::jthread thread_;
};

struct Case {
    double rate = 0;
    bool far = false;
};

// The first line comes from the sender, the rest mostly from the link's counters. `fileBytes` is
// the record file's size on disk, which gives a check independent of the writer's own count.
struct Outcome {
    uint64_t scheduled = 0, sent = 0, left = 0, sendFailures = 0, sentPoints = 0;
    uint64_t datagrams = 0, failures = 0, points = 0, admitted = 0, rejected = 0;
    uint64_t written = 0, lost = 0, stalls = 0, longestStallUs = 0, fileBytes = 0;
    uint64_t handOverDropped = 0, mainThreadDropped = 0, foreign = 0;
    int64_t kernelDrops = -1;
    int granted = 0;
    double senderLateMs = 0, senderSeconds = 0;
    std::vector<double> frameMs;
    std::vector<std::string> dropLines;

    // Datagrams of the schedule that the link did not handle: the sender's own drops and any
    // loss on the way.
    uint64_t missing() const { return scheduled - std::min(scheduled, datagrams); }
};

// With an offset, the fixed ports plus the offset; without one, receivers and sender on ports the
// kernel picks, so that runs side by side do not meet.
Outcome runCase(const DatagramSet& pool, const Case& c, double seconds, std::optional<int> offset,
                float r, bool record, const std::string& dir) {
    // Everything from here to `disk`, the scene nodes and the config is declared before the link
    // that is built on it, so it is destroyed after the link. Building it anew for each case also
    // keeps one case's cells and counts out of the next.
    settings::MemorySettingsStore store;
    TempDir appData(dir);
    ui::UI ui(store, appData.path());
    ui.run.resolutionNum = r;
    ui.run.mobileSave = record;
    ui.run.mobileSavePath.set("/record/loopback");
    MainThreadQueue queue;
    SystemClock clock;
    NoNetwork network;
    platform::StatvfsDiskSpace disk;
    scene::Node root("root");
    scene::Node& chunks = root.addChild("pointcloudrender");
    scene::Node& overview = root.addChild("downSampleObject");
    link::LinkConfig config;
    config.scannerAddress = "127.0.0.2";
    if (offset) {
        config.commandPort += *offset, config.heartbeatPort += *offset;
        config.pointPort += *offset, config.posePort += *offset, config.gnssPort += *offset;
    } else {
        // Port 0 lets the kernel pick. The command port is not among these and keeps its default.
        config.heartbeatPort = config.pointPort = config.posePort = config.gnssPort = 0;
    }
    link::PointCloudRenderer link({ui, queue, clock, network, disk, chunks, overview}, config);
    if (!link.OnEnable()) throw std::runtime_error("OnEnable failed (ports taken?)");
    link.Start();
    // Asked of the link rather than the config, which may hold 0.
    const uint16_t pointPort = link.boundPorts().point;

    Outcome out;
    out.granted = link.streams().pointReceiveBufferGranted();
    // Rounded down to whole datagrams. Left-out datagrams are part of this number, so the rate
    // actually sent is 5 % below the case's rate.
    out.scheduled = static_cast<size_t>(seconds * c.rate / net::MaxPointsPerDatagram);
    // The cast cannot wrap, as main() has already refused offsets that push a fixed port past
    // 65535.
    Sender sender(pool, out.scheduled, c.rate, c.far ? FarOffset : 0.0f,
                  offset ? static_cast<uint16_t>(SenderPort + *offset) : uint16_t{0}, pointPort);
    sender.start();

    // The main thread: a frame every 1/60 s until the sender is done and nothing more arrives.
    const auto period = std::chrono::microseconds(16667);
    auto next = Clock::now();
    const auto start = next;
    auto lastSample = next;
    // A missing row gives -1, which is raised to 0 so that it is not counted as a drop later.
    int64_t lastDrops = std::max<int64_t>(0, kernelDrops(pointPort));
    const int64_t dropsBefore = lastDrops;
    uint64_t lastHandled = 0;
    auto stableSince = next;
    while (true) {
        const auto t0 = Clock::now();
        queue.drain();
        link.Update();
        // Taken before the /proc sampling below, so the frame times cover only the queue and
        // Update().
        out.frameMs.push_back(secondsSince(t0) * 1e3);
        // Sampled once a second, as it reads and parses a whole /proc file. The cell counts in the
        // line show how full the map was when drops occurred.
        if (Clock::now() - lastSample >= std::chrono::seconds(1)) {
            lastSample = Clock::now();
            const int64_t drops = kernelDrops(pointPort);
            if (drops > lastDrops) {
                out.dropLines.push_back(
                    "t=" + fixed(secondsSince(start), 1) +
                    " s: " + std::to_string(drops - lastDrops) + " dropped, " +
                    std::to_string(link.streams().cubeDic.count()) + " cells in " +
                    std::to_string(link.streams().cubeDic.mapCount()) + " generations");
                lastDrops = drops;
            }
        }
        const uint64_t handled = link.streams().pointDatagrams();
        // Restarts the quiet period whenever the link has handled another datagram.
        if (handled != lastHandled) lastHandled = handled, stableSince = Clock::now();
        // Normally ends when the link has handled all that was sent. If some were lost on the way
        // that count is never reached, so 500 ms without progress ends the loop too. `done` is
        // tested first, because until then `sent` is still growing.
        if (sender.done && (handled >= sender.sent ||
                            Clock::now() - stableSince > std::chrono::milliseconds(500))) {
            break;
        }
        // Frames also follow an absolute schedule: after a slow one the next start at once until
        // the loop has caught up.
        next += period;
        std::this_thread::sleep_until(next);
    }
    // Read before OnDisable(), while the link still has its socket and so a row in /proc/net/udp.
    out.kernelDrops = kernelDrops(pointPort) - dropsBefore;
    // Makes the sender's plain doubles readable below.
    sender.join();
    link.OnDisable();

    const link::PointStreamCounters& counters = link.streams().pointCounters();
    out.sent = sender.sent, out.left = sender.left, out.sendFailures = sender.sendFailures;
    out.sentPoints = sender.points;
    out.senderLateMs = sender.maxLateMs, out.senderSeconds = sender.seconds;
    out.datagrams = counters.pointDatagrams, out.failures = counters.pointDatagramFailures;
    out.points = counters.pointsReceived, out.admitted = counters.pointsAdmitted;
    out.rejected = counters.pointsRejected;
    out.written = counters.records.recordsWritten, out.lost = counters.records.recordsLost;
    out.stalls = counters.records.stalls, out.longestStallUs = counters.records.longestStallUs;
    out.handOverDropped = link.view().handOver.dropped();
    out.mainThreadDropped = link.mainThreadDropped();
    out.foreign = link.streams().rejectedSenders();
    std::error_code ec;
    // With recording off there may be no file; the error code form then yields 0 bytes instead of
    // throwing.
    const auto size = std::filesystem::file_size(appData.path() + "/record/loopback", ec);
    out.fileBytes = ec ? 0 : size;
    return out;
}

// For example "2.6 M points/s, 1 cm, record on" for 2.6e6 and a cell of 0.01 m.
std::string title(const Case& c, float r, bool record) {
    return fixed(c.rate / 1e6, 1) + " M points/s, " + fixed(r * 100, 0) + " cm, record " +
           (record ? "on" : "off") + (c.far ? ", 50 km from the origin" : "");
}

void print(const Case& c, float r, bool record, const Outcome& o) {
    // An empty schedule leaves no positive duration; dividing by 1 keeps the rates finite.
    const double s = o.senderSeconds > 0 ? o.senderSeconds : 1;
    std::cout << title(c, r, record) << "\n";
    std::cout << "  sender: " << o.scheduled << " datagrams scheduled in "
              << fixed(o.senderSeconds, 1) << " s, " << o.left << " left out on purpose, " << o.sent
              << " sent (" << o.sendFailures << " send failures; at most "
              << fixed(o.senderLateMs, 2) << " ms behind schedule)\n";
    std::cout << "  link: " << o.datagrams << " datagrams handled (" << o.failures
              << " failed), kernel drop counter +" << o.kernelDrops << ", foreign datagrams "
              << o.foreign << "\n";
    // All rates are over the sender's time, not the loop's. The recorded rate comes from the file
    // size, so it can be compared with the admitted rate.
    std::cout << "  per second: datagrams received " << fixed(o.datagrams / s, 1)
              << "; points received " << fixed(o.points / s / 1e6, 2) << " M, admitted "
              << fixed(o.admitted / s / 1e6, 2) << " M, recorded "
              << fixed(static_cast<double>(o.fileBytes / link::PointFileRecordSize) / s / 1e6, 2)
              << " M (" << o.rejected << " points rejected)\n";
    std::cout << "  record writer: " << o.written << " records written, " << o.lost
              << " lost; the point thread waited for the writer " << o.stalls << " times (longest "
              << fixed(o.longestStallUs / 1e3, 2) << " ms); record file " << o.fileBytes
              << " bytes ("
              << (o.fileBytes == o.admitted * link::PointFileRecordSize || !record
                      ? "20 bytes per admitted point"
                      : "NOT 20 bytes per admitted point")
              << ")\n";
    std::cout << "  hand-over dropped " << o.handOverDropped
              << " points, main-thread queue dropped " << o.mainThreadDropped << "\n";
    std::cout << "  main thread (queue + Update at 60 Hz): median " << fixed(median(o.frameMs), 3)
              << " ms, p99 " << fixed(percentile(o.frameMs, 0.99), 3) << " ms, max "
              << fixed(maximum(o.frameMs), 3) << " ms over " << o.frameMs.size() << " frames\n";
    for (const auto& line : o.dropLines) std::cout << "    kernel drops " << line << "\n";
    // Send failures count as lost here, as they were scheduled but never handled. With 1000
    // scheduled, 50 left out and 948 handled, 52 are missing and 2 are reported. The inner minimum
    // keeps the unsigned difference from wrapping.
    std::cout << "  lost beyond the sender's drops: " << o.missing() - std::min(o.missing(), o.left)
              << " datagrams\n";
}

// Returns 2 for a bad port offset, 1 when a judged case misses its target and 0 otherwise.
int main(int argc, char** argv) {
    std::cout << std::unitbuf;  // lines appear as they are printed, also into a pipe
    Options opt(argc, argv, Usage);
    const bool quick = opt.flag("--quick");
    const double seconds = opt.number("--seconds", quick ? 2 : 20);
    const std::string rateList = opt.text("--rates", "1e6,2.6e6,5e6");
    const double lossRate = opt.number("--loss-rate", 2.6e6);
    // -1 stands for no offset, which differs from 0: 0 uses the fixed ports as they are.
    const int64_t offsetOption = opt.integer("--port-offset", -1);
    // Every fixed port plus the offset must be a port, as the app requires of its own offset.
    const link::LinkConfig defaults;
    const struct {
        const char* name;
        uint16_t port;
    } fixedPorts[] = {
        {"pointPort", defaults.pointPort},         {"commandPort", defaults.commandPort},
        {"posePort", defaults.posePort},           {"gnssPort", defaults.gnssPort},
        {"heartbeatPort", defaults.heartbeatPort}, {"sender port", SenderPort}};
    if (offsetOption < -1) {
        std::cerr << "bad --port-offset " << offsetOption << "\n" << Usage;
        return 2;
    }
    // Only the highest port limits the offset. With the heartbeat port at 30021 that is 65535 -
    // 30021 = 35514, the figure given in the usage text.
    const auto highest =
        *std::max_element(std::begin(fixedPorts), std::end(fixedPorts),
                          [](const auto& a, const auto& b) { return a.port < b.port; });
    if (offsetOption > 65535 - int64_t{highest.port}) {
        std::cerr << "port " << highest.name << " = " << highest.port + offsetOption
                  << " is out of range: --port-offset takes at most " << 65535 - highest.port
                  << "\n";
        return 2;
    }
    const std::optional<int> offset =
        offsetOption < 0 ? std::nullopt : std::optional(static_cast<int>(offsetOption));
    const float r = static_cast<float>(opt.number("--resolution", 0.01));
    const bool record = !opt.flag("--no-record");
    const std::string dir = opt.text("--dir", "");
    const double poolSeconds = opt.number("--pool-seconds", quick ? 2 : 10);
    opt.finish();

    std::vector<Case> cases;
    {
        // An item that is not a number makes std::stod throw, which ends the program.
        std::stringstream in(rateList);
        for (std::string item; std::getline(in, item, ',');) cases.push_back({std::stod(item)});
    }
    // Added whatever --rates says, so at least one case is judged in each run.
    cases.push_back({lossRate, true});

    // Added before any link exists, so that errors during its start are seen too.
    logging::Logger::instance().addSink(std::make_shared<ErrorSink>());
    std::cout << "bench_loopback: PointCloudRenderer fed from 127.0.0.2 in datagrams of "
              << net::MaxPointsPerDatagram << " points, " << seconds << " s a case; cells "
              << r * 100 << " cm; record " << (record ? "on" : "off") << "; the sender leaves out "
              << "every " << DropEvery << "th datagram (5 %); "
              << (offset ? "port offset " + std::to_string(*offset) : "ports the system picks")
              << "\n";
    // Printed because rmem_max caps what the link's buffer request can obtain, and rmem_default is
    // what a socket gets without one.
    std::cout << "  /proc/sys/net/core/rmem_max " << readProcInteger("/proc/sys/net/core/rmem_max")
              << ", rmem_default " << readProcInteger("/proc/sys/net/core/rmem_default") << "\n";
    // The link's own request first, then 0, which leaves the kernel's default in place for
    // comparison.
    for (const int request : {link::LinkConfig{}.pointReceiveBuffer, 0}) {
        int granted = 0;
        const int held = datagramsHeld(
            request, offset ? static_cast<uint16_t>(8000 + *offset) : uint16_t{0},
            offset ? static_cast<uint16_t>(SenderPort + *offset) : uint16_t{0}, granted);
        std::cout << "  a receive buffer of " << granted << " bytes"
                  << (request ? " (the link's request of " + std::to_string(request) + ")"
                              : " (the kernel's default)");
        if (held < 0) {
            std::cout << ": could not be measured (port taken)\n";
            continue;
        }
        // The time the buffer can bridge while nobody reads: datagrams held, times points in each,
        // over the judged rate.
        std::cout << " holds " << held
                  << " datagrams = " << fixed(held * net::MaxPointsPerDatagram / lossRate * 1e3, 0)
                  << " ms at " << fixed(lossRate / 1e6, 1) << " M points/s\n";
    }

    const ScanStream stream;
    const auto genStart = Clock::now();
    // Sized by the judged rate, so faster cases go round more often. By default it holds about 26
    // million points; 5e6 points/s for 20 s needs 100 million, which takes four passes, the last
    // lifted 12 m. The extra datagram keeps very short runs from asking for less than a full one.
    const size_t poolPoints =
        static_cast<size_t>(std::min(seconds, poolSeconds) * lossRate) + net::MaxPointsPerDatagram;
    const DatagramSet pool(stream, poolPoints);
    std::cout << "  stream pool: " << pool.size() << " datagrams, generated in "
              << fixed(secondsSince(genStart), 1) << " s\n";

    std::vector<std::string> figures;
    bool allMet = true;
    for (const Case& c : cases) {
        std::cout << "\n";
        const Outcome o = runCase(pool, c, seconds, offset, r, record, dir);
        print(c, r, record, o);
        // An exact comparison works since both values are parsed from text or copied, not
        // computed. Other rates are printed but neither judged nor listed as figures; if --rates
        // lacks the judged rate, only the far case is.
        if (c.rate != lossRate) continue;
        const uint64_t missing = o.missing();
        const std::string where = c.far ? ", 50 km from the origin" : "";
        const std::string rate = fixed(c.rate / 1e6, 1) + " M points/s" + where;
        // A ratio of 1.00 means that only the injected drops are missing. It is printed as 0 when
        // the schedule was too short to leave any out.
        figures.push_back("figure: loopback loss at " + rate + " = " + std::to_string(missing) +
                          " datagrams (baseline injected drops = " + std::to_string(o.left) +
                          ", ratio " + fixed(o.left ? double(missing) / o.left : 0, 2) + ")");
        const double p99 = percentile(o.frameMs, 0.99);
        figures.push_back("figure: loopback frame p99 at " + rate + " = " + fixed(p99, 2) +
                          " ms (baseline frame budget = " + fixed(FrameBudgetMs, 1) +
                          " ms, ratio " + fixed(p99 / FrameBudgetMs, 2) + ")");
        std::cout << figures[figures.size() - 2] << "\n" << figures.back() << "\n";
        // Missing must equal the left-out count exactly, so a single send failure or kernel drop
        // fails the case. The frame time is reported as a figure but does not enter the verdict.
        const bool met = missing == o.left && o.lost == 0 &&
                         (!record || o.fileBytes == o.admitted * link::PointFileRecordSize);
        allMet = allMet && met;
        std::cout << "  target: nothing lost beyond the sender's drops, every admitted point "
                     "recorded: "
                  << (quick ? "not judged in a quick run"
                      : met ? "met"
                            : "MISSED")
                  << "\n";
    }
    std::cout << "\n";
    for (const std::string& f : figures) std::cout << f << "\n";
    // A quick run always succeeds here, whatever the cases showed.
    return quick || allMet ? 0 : 1;
}

}  // namespace
}  // namespace tervalo::bench

// The program's entry point has to be in the global namespace; the work is done by the function of
// the same name inside the bench namespace.
int main(int argc, char** argv) { return tervalo::bench::main(argc, argv); }
