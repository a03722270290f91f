// The point thread's path as the device link runs it, link::PointIngest: decode, cell test and
// admission, the record file (through its writer thread), the extent and the hand-over, on a
// scan-like stream at 1 cm and 5 cm, against PCL's VoxelGrid thinning the same points. The
// "point path" figure hands PointIngest datagrams from memory; the "point path from the socket"
// figure beside it adds the receive: the same datagrams sent over loopback from 127.0.0.2 to the
// link's own DatagramReceiver (its socket, sender filter and thread), whose handler is the
// PointIngest. Then the time each datagram takes over a long run, handed over back to back and
// paced at the simulator's fastest stream (beside how late a thread that does nothing wakes at
// the same pace): the point thread must never stall, or datagrams overflow the socket's receive
// buffer.

#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.hpp"
#include "common/clock.hpp"
#include "common/shared_value.hpp"
#include "display/hand_over_list.hpp"
#include "link/datagram_receiver.hpp"
#include "link/point_ingest.hpp"
#include "link/point_stream.hpp"
#include "pcl_voxel_grid.hpp"
#include "scan_stream.hpp"
#include "thinning/node_dic_list.hpp"

namespace tervalo::bench {
namespace {

const char* const Usage = R"(bench_point_path: link::PointIngest against PCL's VoxelGrid.
  --points N              stream of the throughput runs (default 40000000; --quick 2000000)
  --reps N                repetitions of each throughput run, ours and PCL's (default 3;
                          --quick 1)
  --resolutions LIST      cell sizes in metres, comma separated (default 0.01,0.05)
  --latency-points N      stream of the per-datagram latency run (default 100000000;
                          --quick 4000000; 0 skips it)
  --latency-resolution M  cell size of the latency run (default 0.01)
  --latency-rate N        points per second the paced latency run hands over, each datagram
                          at its due time (default 5000000, the simulator's fastest stream;
                          0 skips the paced run)
  --dir PATH              where the record files go (default /dev/shm when it is a folder,
                          so that the point thread is timed and not this machine's disk;
                          else $TMPDIR or /tmp)
  --cpu N                 CPU the point thread runs on (default: the one the program starts on);
                          the record writer's thread runs on the other CPUs
  --threads N             threads that generate the stream (default: every core)
  --quick                 small sizes, for a smoke run
)";

constexpr int64_t CellCapacity = 4000000;  // as the device link creates its set
constexpr size_t DrainEvery = 4;           // datagrams between hand-over drains (~a frame)
// Compared with the ratio of the two median rates. Missing it changes the printed verdict, not the
// exit status.
constexpr double TargetRatio = 2.5;
// The limit for the p99.99. Half of it is the threshold from which latency() notes single
// datagrams as slow.
constexpr double LatencyLimitMs = 2.0;

// A PointIngest with the surroundings the device link gives it.
struct Ingest {
    thinning::NodeDicList cells{CellCapacity};
    display::HandOverList handOver;
    SharedValue<CloudExtent> extent;
    std::atomic<bool> pointCloudIsReceive{false};
    SystemClock clock;
    // Declared after the members it is built from, so that they exist before it and are destroyed
    // after it. Moving it up would break that.
    link::PointIngest ingest{cells, handOver, extent, pointCloudIsReceive, clock};
    std::vector<LivePoint> sink;

    // What the frame update does with the handed-over points, short of building meshes.
    void drain() {
        // The threshold 0 asks for the points as soon as there are some. They are thrown away at
        // once, because the cost of interest is that of the hand-over and not of the display.
        if (handOver.takeIfMoreThan(0, sink)) sink.clear();
    }
};

// A fresh Ingest whose record writer runs off the point thread's CPU (see AvoidingCpu).
std::unique_ptr<Ingest> makeIngest(int pointCpu) {
    const AvoidingCpu away(pointCpu);
    return std::make_unique<Ingest>();
}

// The outcome of one pass over the stream. Without recording, recordBytes stays 0 and recordsOk
// stays true, as there is no file to check.
struct Run {
    double seconds = 0;
    uint64_t points = 0, admitted = 0, recordBytes = 0, stalls = 0, lost = 0;
    bool recordsOk = true;
    // Millions of points per second over all points fed in, not just the admitted ones: 40 million
    // in 2 s is 20. A run without measured time counts as 0.
    double rate() const { return seconds > 0 ? points / seconds / 1e6 : 0; }
};

// The record file holds `records` whole records whose labels (the datagram labels, 1, 2, ...)
// never go down and never pass `datagrams`: nothing lost, doubled or out of order.
bool recordsLookRight(const std::string& path, uint64_t records, size_t datagrams) {
    std::ifstream in(path, std::ios::binary);
    // The buffer is a whole number of records, so a full read never splits one.
    std::vector<char> buffer(link::PointFileRecordSize * 65536);
    uint64_t count = 0;
    uint32_t last = 0;
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read usually comes up short and sets the stream's fail state, but gcount still
        // tells how many bytes arrived. They are checked before the loop condition ends the loop.
        const size_t got = static_cast<size_t>(in.gcount());
        // A remainder can come from the last read alone, and means that the file ends in the
        // middle of a record.
        if (got % link::PointFileRecordSize != 0) return false;
        for (size_t at = 0; at < got; at += link::PointFileRecordSize) {
            uint32_t label;
            std::memcpy(&label, buffer.data() + at, 4);
            // Equal labels are fine, since the points of one datagram share one, and gaps are
            // fine, since a datagram may have had no point admitted. So 1, 1, 2, 4 passes and 1,
            // 2, 1 fails.
            if (label < last || label < 1 || label > datagrams) return false;
            last = label;
            ++count;
        }
    }
    // A file that can't be opened skips the loop and leaves the count at 0, which fails unless no
    // records were expected.
    return count == records;
}

uint64_t fileSize(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // A missing file counts as empty instead of throwing, so the comparison with the admitted
    // points fails in the ordinary way.
    return ec ? 0 : size;
}

// Datagrams [0, datagrams) through a fresh PointIngest, recording into `recordPath` when it is
// not empty. The time runs until the last record is in the file.
Run runIngest(const DatagramSet& set, size_t datagrams, float r, const std::string& recordPath,
              int cpu) {
    std::filesystem::remove(recordPath);
    auto ingest = makeIngest(cpu);
    const link::IngestSwitches switches{
        .record = !recordPath.empty(), .recordPath = recordPath, .resolution = r};
    Run run;
    run.points = set.pointsInFirst(datagrams);
    {
        PinnedCpu pin(cpu);
        const auto start = Clock::now();
        for (size_t i = 0; i < datagrams; ++i) {
            ingest->ingest.handle(set[i], switches);
            if (i % DrainEvery == DrainEvery - 1) ingest->drain();
        }
        ingest->ingest.flushRecords();
        run.seconds = secondsSince(start);
    }
    const link::PointStreamCounters& c = ingest->ingest.counters;
    run.admitted = c.pointsAdmitted;
    run.stalls = c.records.stalls;
    run.lost = c.records.recordsLost;
    if (!recordPath.empty()) {
        run.recordBytes = fileSize(recordPath);
        run.recordsOk = run.recordBytes == run.admitted * link::PointFileRecordSize &&
                        c.records.recordsWritten == run.admitted &&
                        recordsLookRight(recordPath, run.admitted, datagrams);
    }
    if (c.pointDatagramFailures > 0) {
        std::cout << "    (" << c.pointDatagramFailures << " datagram failures)\n";
    }
    ingest.reset();
    std::filesystem::remove(recordPath);
    return run;
}

// Datagrams [0, datagrams) sent over loopback to the link's receiver, whose thread (pinned to
// `cpu`) runs PointIngest::handle on each. The sender keeps no more datagrams in flight than the
// socket's receive buffer holds, so that none is lost; the time runs from the first send until
// the last record is in the file. `lost` gets the datagrams that never arrived.
Run runFromSocket(const DatagramSet& set, size_t datagrams, float r, const std::string& recordPath,
                  int cpu, uint64_t& lost) {
    std::filesystem::remove(recordPath);
    auto ingest = makeIngest(cpu);
    const link::IngestSwitches switches{
        .record = !recordPath.empty(), .recordPath = recordPath, .resolution = r};
    const net::Endpoint scanner = *net::Endpoint::parse("127.0.0.2", 0);
    const std::atomic<uint32_t> scannerAddress{scanner.address};
    SystemClock clock;
    link::DatagramReceiver receiver("point stream", scannerAddress, clock, net::MaxUdpPayload + 1);
    net::UdpSocket sender;
    int error = 0;
    if (!receiver.bind(0, &error) || !sender.bind(scanner.address, 0, &error)) {
        std::cout << "    (loopback sockets refused: " << net::errorText(error) << ")\n";
        lost = datagrams;
        return {};
    }
    const int granted = receiver.socket().requestReceiveBuffer(8 << 20);
    // A datagram takes about twice its payload of the buffer's room.
    const size_t window = std::max<size_t>(1, size_t(granted) / (2 * net::MaxUdpPayload + 4096));
    std::atomic<uint64_t> handled{0};
    const int pointCpu = PinnedCpu(cpu).cpu();
    std::optional<PinnedCpu> pin;
    receiver.start({.datagram =
                        [&](std::span<const std::byte> d) {
                            if (!pin) pin.emplace(pointCpu);
                            ingest->ingest.handle(d, switches);
                            const uint64_t n = handled.load(std::memory_order_relaxed) + 1;
                            if (n % DrainEvery == 0) ingest->drain();
                            handled.store(n, std::memory_order_release);
                        },
                    .failure = {}},
                   "bench point stream");
    const net::Endpoint to = *net::Endpoint::parse("127.0.0.1", receiver.socket().localPort());
    Run run;
    run.points = set.pointsInFirst(datagrams);
    // The sender (the scanner) on a CPU of its own, beside the point thread's.
    const int cpus = int(std::max(1u, std::thread::hardware_concurrency()));
    const PinnedCpu senderCpu(pointCpu >= 0 ? (pointCpu + 1) % cpus : -1);
    const auto start = Clock::now();
    for (size_t i = 0; i < datagrams; ++i) {
        while (i - handled.load(std::memory_order_acquire) >= window) std::this_thread::yield();
        sender.sendTo(set[i], to);
    }
    // Whatever was lost never arrives: a second without progress ends the wait.
    for (auto progress = Clock::now(); handled.load() < datagrams;) {
        const uint64_t before = handled.load();
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        if (handled.load() != before) progress = Clock::now();
        if (secondsSince(progress) > 1.0) break;
    }
    const uint64_t arrived = handled.load();
    ingest->ingest.flushRecords();
    run.seconds = secondsSince(start);
    receiver.stop();
    lost = datagrams - arrived;
    run.admitted = ingest->ingest.counters.pointsAdmitted;
    ingest.reset();
    std::filesystem::remove(recordPath);
    return run;
}

std::string list(const std::vector<double>& values, int decimals) {
    std::ostringstream out;
    // The values keep the order of the repetitions, so the same position in two printed lists is
    // the same repetition.
    for (size_t i = 0; i < values.size(); ++i) out << (i ? " " : "") << fixed(values[i], decimals);
    return out.str();
}

std::string centimetres(float r) {
    const double cm = r * 100.0;
    // 0.01f times 100 is 0.99999998, not 1. The tolerance lets it print as "1 cm", while 0.025
    // gets a decimal and prints as "2.5 cm".
    return fixed(cm, std::abs(cm - std::round(cm)) < 1e-6 ? 0 : 1) + " cm";
}

std::string millions(double n) { return fixed(n / 1e6, 2) + " M"; }

// Throughput at one cell size: ours with and without recording, PCL's VoxelGrid, interleaved
// repetition by repetition. Returns whether the checks held.
bool throughput(const DatagramSet& set, size_t datagrams, float r, int reps, bool quick,
                const std::string& recordPath, int cpu, std::vector<std::string>& figures) {
    const std::string cm = centimetres(r);
    std::cout << "\nresolution " << cm << "\n";
    std::unique_ptr<PclVoxelGrid> pcl;
    if (PclVoxelGrid::available()) {
        const auto start = Clock::now();
        pcl = std::make_unique<PclVoxelGrid>(set.pointsOfFirst(datagrams), r);
        std::cout << "  PCL VoxelGrid " << cm << ": ";
        if (pcl->wholeRefused()) {
            std::cout << "refuses the whole stream (its box holds "
                      << fixed(pcl->wholeVoxels() / 1e9, 1)
                      << " G voxels, more than its 32-bit voxel index numbers), so it runs on "
                      << pcl->slabs() << " x-slabs of " << pcl->slabWidthVoxels() << " voxels ("
                      << fixed(pcl->slabWidthVoxels() * r, 2)
                      << " m) cut at voxel boundaries: the same voxels as the whole stream";
        } else {
            std::cout << "takes the whole stream in one cloud ("
                      << fixed(pcl->wholeVoxels() / 1e9, 2) << " G voxels in its box)";
        }
        std::cout << "; conversion" << (pcl->wholeRefused() ? " and cut" : "")
                  << " outside the timing (" << fixed(secondsSince(start), 1) << " s)\n";
    } else {
        std::cout << "  PCL VoxelGrid baseline SKIPPED: the benchmarks were built without PCL "
                     "(install libpcl-dev and reconfigure)\n";
    }

    std::vector<Run> recorded, unrecorded, fromSocket;
    std::vector<PclVoxelGrid::Run> pclRuns;
    uint64_t socketLost = 0;
    // One untimed run of each side first: the first run after the stream and PCL's cloud were
    // made meets a cold heap and cold caches, and would count that against whichever goes first.
    if (!quick) {
        runIngest(set, datagrams, r, recordPath, cpu);
        if (pcl) {
            PinnedCpu pin(cpu);
            pcl->run();
        }
    }
    // Ours with recording and PCL's back to back, so that the pair meets the same machine.
    for (int rep = 0; rep < reps; ++rep) {
        recorded.push_back(runIngest(set, datagrams, r, recordPath, cpu));
        if (pcl) {
            PinnedCpu pin(cpu);
            pclRuns.push_back(pcl->run());
        }
        unrecorded.push_back(runIngest(set, datagrams, r, "", cpu));
        uint64_t lost = 0;
        fromSocket.push_back(runFromSocket(set, datagrams, r, recordPath, cpu, lost));
        socketLost += lost;
    }
    std::vector<double> ours, bare, theirs;
    for (const Run& run : recorded) ours.push_back(run.rate());
    for (const Run& run : unrecorded) bare.push_back(run.rate());
    const uint64_t points = recorded.front().points;
    for (const auto& run : pclRuns)
        theirs.push_back(run.seconds > 0 ? points / run.seconds / 1e6 : 0);

    const Run& first = recorded.front();
    bool ok = true;
    for (const Run& run : recorded) ok = ok && run.recordsOk && run.admitted == first.admitted;
    std::cout << "  ours, PointIngest with recording: " << fixed(median(ours), 2) << " M points/s ["
              << list(ours, 2) << "], admitted " << millions(first.admitted) << " of "
              << millions(static_cast<double>(points)) << "\n";
    std::cout << "  ours, PointIngest without recording: " << fixed(median(bare), 2)
              << " M points/s [" << list(bare, 2) << "]\n";
    std::cout << "  record file: " << first.recordBytes << " bytes, "
              << (ok ? "20 bytes per admitted point, labels in order"
                     : "NOT the admitted points' records in order")
              << "; the point thread waited for the writer " << first.stalls << " times, "
              << first.lost << " records lost\n";
    ok = ok && first.lost == 0;

    // The receive beside it: the same path with the datagrams taken from a loopback socket.
    std::vector<double> socketRates;
    for (const Run& run : fromSocket) socketRates.push_back(run.rate());
    const double socketRate = median(socketRates);
    std::cout << "  ours, from the loopback socket (receiver thread + PointIngest, recording): "
              << fixed(socketRate, 2) << " M points/s [" << list(socketRates, 2) << "], "
              << socketLost << " datagrams lost, admitted "
              << millions(static_cast<double>(fromSocket.front().admitted)) << "\n";
    const std::string socketFigure =
        "figure: point path from the socket " + cm + " = " + fixed(socketRate, 1) +
        " M points/s (baseline point path in memory " + cm + " = " + fixed(median(ours), 1) +
        " M points/s, ratio " + fixed(median(ours) > 0 ? socketRate / median(ours) : 0, 2) + ")";
    std::cout << socketFigure << "\n";
    figures.push_back(socketFigure);
    ok = ok && socketLost == 0 && fromSocket.front().admitted == first.admitted;

    const double ourRate = median(ours);
    std::string figure = "figure: point path " + cm + " = " + fixed(ourRate, 1) + " M points/s ";
    if (pcl) {
        const double pclRate = median(theirs);
        std::cout << "  PCL VoxelGrid " << cm << ": " << fixed(pclRate, 2) << " M points/s ["
                  << list(theirs, 2) << "], " << millions(static_cast<double>(pclRuns[0].voxels))
                  << " voxels (its cells are floor(c / r), ours trunc(c / r): the cells that "
                     "touch 0 differ)\n";
        const double ratio = pclRate > 0 ? ourRate / pclRate : 0;
        // Each repetition ran ours and PCL's back to back: their ratios show how much of the
        // spread is the machine's.
        std::vector<double> ratios;
        for (size_t i = 0; i < theirs.size(); ++i) {
            if (theirs[i] > 0) ratios.push_back(ours[i] / theirs[i]);
        }
        std::cout << "  ours / PCL per repetition: " << list(ratios, 2) << "\n";
        figure += "(baseline PCL VoxelGrid " + cm + " = " + fixed(pclRate, 1) +
                  " M points/s, ratio " + fixed(ratio, 2) + ")";
        std::cout << figure << "\n";
        std::cout << "  target ratio >= " << fixed(TargetRatio, 1) << ": "
                  << (quick                  ? "not judged in a quick run"
                      : ratio >= TargetRatio ? "met"
                                             : "MISSED")
                  << "\n";
    } else {
        figure += "(baseline PCL VoxelGrid " + cm + " skipped: built without PCL)";
        std::cout << figure << "\n";
    }
    figures.push_back(figure);
    return ok;
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// When a datagram paced at `rate` points per second is due, after `points` handed over before it.
Clock::time_point dueAt(Clock::time_point start, uint64_t points, double rate) {
    return start + std::chrono::duration_cast<Clock::duration>(
                       std::chrono::duration<double>(static_cast<double>(points) / rate));
}

// How late a thread that does nothing else wakes at the due times of datagrams [0, datagrams)
// paced at `rate` points per second, pinned as the point thread is: what the machine itself
// adds to a paced datagram's time (on a virtual machine, an idle virtual CPU halts and the host
// decides when it runs again).
std::vector<double> wakeLateness(const DatagramSet& set, size_t datagrams, double rate, int cpu) {
    std::vector<double> ms(datagrams);
    PinnedCpu pin(cpu);
    prctl(PR_SET_TIMERSLACK, 1UL);
    const auto start = Clock::now();
    uint64_t due = 0;
    for (size_t i = 0; i < datagrams; ++i) {
        const auto t0 = dueAt(start, due, rate);
        std::this_thread::sleep_until(t0);
        ms[i] = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        due += net::pointCountOf(set[i].size());
    }
    return ms;
}

// Datagrams [0, datagrams) through one PointIngest with recording on, each handle() timed.
// `rate` 0 hands them over back to back: the thread never sleeps, so on a busy machine the
// scheduler shares its CPU as it shares any busy thread's, and the wall time holds others' time
// slices. A `rate` in points per second hands each datagram over at its due time, as the socket
// does when the scanner streams at that rate: the thread sleeps between datagrams, and the time
// counted runs from the due time (the datagram's arrival) until its points are handed over, so
// a late wake-up counts as well.
bool latency(const DatagramSet& set, size_t datagrams, float r, double rate, bool quick,
             const std::string& recordPath, int cpu, std::vector<std::string>& figures) {
    const size_t points = set.pointsInFirst(datagrams);
    const std::string pace =
        rate > 0 ? "paced at " + millions(rate) + " points/s" : std::string("back to back");
    std::cout << "\nper-datagram latency of PointIngest::handle, " << centimetres(r)
              << ", recording on, " << millions(static_cast<double>(points)) << " points in "
              << datagrams << " datagrams, " << pace << ", one run\n";
    std::filesystem::remove(recordPath);
    auto ingest = makeIngest(cpu);
    const link::IngestSwitches switches{.record = true, .recordPath = recordPath, .resolution = r};
    std::vector<double> ms(datagrams);
    // The point thread's own processor time per datagram beside the wall time: on a machine
    // loaded on the same processor, the wall time also holds the slices the scheduler gave to
    // other work, which no code of ours can shorten.
    std::vector<double> cpuMs(datagrams);
    struct Slow {
        size_t datagram;
        double ms;
        bool forgot;  // the cell set forgot cells (a generation) in this datagram
    };
    std::vector<Slow> slow;
    double seconds = 0;
    {
        PinnedCpu pin(cpu);
        // A socket's reader wakes when the datagram arrives; a timer's sleeper wakes up to its
        // slack (50 us by default) later.
        if (rate > 0) prctl(PR_SET_TIMERSLACK, 1UL);
        const auto start = Clock::now();
        uint64_t due = 0;  // points handed over before this datagram
        for (size_t i = 0; i < datagrams; ++i) {
            const int64_t cellsBefore = ingest->cells.count();
            auto t0 = Clock::now();
            if (rate > 0) {
                t0 = dueAt(start, due, rate);
                std::this_thread::sleep_until(t0);
                due += net::pointCountOf(set[i].size());
            }
            const double c0 = threadCpuMs();
            ingest->ingest.handle(set[i], switches);
            ms[i] = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            cpuMs[i] = threadCpuMs() - c0;
            if (ms[i] > LatencyLimitMs / 2 && slow.size() < 1000) {
                slow.push_back({i, ms[i], ingest->cells.count() < cellsBefore});
            }
            if (i % DrainEvery == DrainEvery - 1) ingest->drain();
        }
        ingest->ingest.flushRecords();
        seconds = secondsSince(start);
    }
    const link::PointStreamCounters& c = ingest->ingest.counters;
    const double p9999 = percentile(ms, 0.9999);
    std::cout << "  ms per datagram: median " << fixed(median(ms), 3) << ", p99 "
              << fixed(percentile(ms, 0.99), 3) << ", p99.9 " << fixed(percentile(ms, 0.999), 3)
              << ", p99.99 " << fixed(p9999, 3) << ", max " << fixed(maximum(ms), 3) << "\n";
    const double cpuP9999 = percentile(cpuMs, 0.9999);
    std::cout << "  point thread's processor time per datagram: median " << fixed(median(cpuMs), 3)
              << ", p99.99 " << fixed(cpuP9999, 3) << ", max " << fixed(maximum(cpuMs), 3) << "\n";
    std::cout << "  " << fixed(points / seconds / 1e6, 2) << " M points/s overall; admitted "
              << millions(static_cast<double>(c.pointsAdmitted.load())) << " into "
              << ingest->cells.mapCount() << " generations of " << CellCapacity
              << " cells; the point thread waited for the record writer " << c.records.stalls
              << " times (longest " << fixed(c.records.longestStallUs / 1e3, 2) << " ms), "
              << c.records.recordsLost << " records lost\n";
    std::sort(slow.begin(), slow.end(), [](const Slow& a, const Slow& b) { return a.ms > b.ms; });
    if (!slow.empty()) {
        const auto forgetting =
            std::count_if(slow.begin(), slow.end(), [](const Slow& x) { return x.forgot; });
        std::cout << "  datagrams over " << fixed(LatencyLimitMs / 2, 1) << " ms: " << slow.size()
                  << (slow.size() >= 1000 ? "+" : "") << ", " << forgetting
                  << " of them while the cell set forgot a generation; slowest:";
        for (size_t i = 0; i < std::min<size_t>(slow.size(), 8); ++i) {
            std::cout << " #" << slow[i].datagram << " " << fixed(slow[i].ms, 2) << " ms"
                      << (slow[i].forgot ? " (forgetting)" : "");
        }
        std::cout << "\n";
    }
    const bool ok = c.records.recordsLost == 0 &&
                    fileSize(recordPath) == c.pointsAdmitted * link::PointFileRecordSize;
    if (!ok) std::cout << "  the record file does NOT hold every admitted point\n";
    ingest.reset();
    std::filesystem::remove(recordPath);

    if (rate > 0) {
        // The machine's own wake-up lateness at the same pace, measured now, beside it.
        const std::vector<double> wake = wakeLateness(set, datagrams, rate, cpu);
        const double wakeP9999 = percentile(wake, 0.9999);
        std::cout << "  a thread doing nothing else, woken at the same due times: lateness median "
                  << fixed(median(wake), 3) << ", p99 " << fixed(percentile(wake, 0.99), 3)
                  << ", p99.9 " << fixed(percentile(wake, 0.999), 3) << ", p99.99 "
                  << fixed(wakeP9999, 3) << ", max " << fixed(maximum(wake), 3) << " ms\n";
        const std::string paced =
            "figure: point path p99.99 per datagram " + pace + " = " + fixed(p9999, 3) +
            " ms (baseline wake-up lateness p99.99 = " + fixed(wakeP9999, 3) + " ms, ratio " +
            fixed(wakeP9999 > 0 ? p9999 / wakeP9999 : 0, 2) + ")";
        std::cout << paced << "\n";
        std::cout << "  target p99.99 <= " << fixed(LatencyLimitMs, 1) << " ms: "
                  << (quick                     ? "not judged in a quick run"
                      : p9999 <= LatencyLimitMs ? "met"
                      : wakeP9999 > LatencyLimitMs
                          ? "MISSED, and a thread doing nothing misses it too on this machine"
                          : "MISSED")
                  << "\n";
        figures.push_back(paced);
        return ok;
    }
    const std::string figure = "figure: point path p99.99 per datagram = " + fixed(p9999, 3) +
                               " ms (baseline limit = " + fixed(LatencyLimitMs, 1) + " ms, ratio " +
                               fixed(p9999 / LatencyLimitMs, 2) + ")";
    std::cout << figure << "\n";
    std::cout << "  target p99.99 <= " << fixed(LatencyLimitMs, 1) << " ms (ratio <= 1): "
              << (quick                     ? "not judged in a quick run"
                  : p9999 <= LatencyLimitMs ? "met"
                                            : "MISSED")
              << "\n";
    figures.push_back(figure);
    figures.push_back("figure: point path p99.99 processor time per datagram = " +
                      fixed(cpuP9999, 3) + " ms (baseline limit = " + fixed(LatencyLimitMs, 1) +
                      " ms, ratio " + fixed(cpuP9999 / LatencyLimitMs, 2) + ")");
    return ok;
}

int main(int argc, char** argv) {
    std::cout << std::unitbuf;  // lines appear as they are printed, also into a pipe
    Options opt(argc, argv, Usage);
    const bool quick = opt.flag("--quick");
    const size_t points = opt.integer("--points", quick ? 2000000 : 40000000);
    const int reps = static_cast<int>(std::max<int64_t>(1, opt.integer("--reps", quick ? 1 : 3)));
    const std::string resolutionList = opt.text("--resolutions", "0.01,0.05");
    const size_t latencyPoints = opt.integer("--latency-points", quick ? 4000000 : 100000000);
    const float latencyR = static_cast<float>(opt.number("--latency-resolution", 0.01));
    const double latencyRate = std::max(0.0, opt.number("--latency-rate", 5e6));
    const std::string dir = opt.text("--dir", "");
    // Resolved once, so that every run's point thread is on the same CPU and its writer off it.
    const int cpu = PinnedCpu(static_cast<int>(opt.integer("--cpu", -1))).cpu();
    const int threads = static_cast<int>(opt.integer("--threads", 0));
    opt.finish();

    std::vector<float> resolutions;
    {
        std::stringstream in(resolutionList);
        for (std::string item; std::getline(in, item, ',');) resolutions.push_back(std::stof(item));
    }

    const ScanStream stream;
    const size_t total = std::max(points, latencyPoints);
    std::cout << "bench_point_path: scan-like stream (rooms off a corridor, walked at "
              << stream.config().walkingSpeed << " m/s, " << stream.config().firingsPerSecond / 1000
              << " k firings/s, " << stream.config().noiseFraction * 100
              << " % stray returns, range " << stream.config().maxRange << " m)\n";
    const auto start = Clock::now();
    const DatagramSet set(stream, total, threads);
    std::cout << "  generated " << millions(static_cast<double>(total)) << " points in "
              << set.size() << " datagrams of up to " << net::MaxPointsPerDatagram << " points in "
              << fixed(secondsSince(start), 1) << " s (walk of about "
              << fixed(stream.walkedAt(static_cast<uint64_t>(total * 1.03)), 0) << " m)\n";
    // Every datagram but the set's last is full.
    const auto datagramsFor = [&](size_t n) {
        return std::min(set.size(),
                        (n + net::MaxPointsPerDatagram - 1) / net::MaxPointsPerDatagram);
    };
    const size_t datagrams = datagramsFor(points);

    // The record files go to memory unless asked otherwise: the writer thread's storage is not
    // the point path, and a disk's writeback would time this machine's disk instead.
    std::string recordDir = dir;
    if (recordDir.empty() && std::filesystem::is_directory("/dev/shm") &&
        access("/dev/shm", W_OK) == 0) {
        recordDir = "/dev/shm";
    }
    TempDir tmp(recordDir);
    const std::string recordPath = tmp.path() + "/record";
    {
        PinnedCpu pin(cpu);
        std::cout << "  point thread on CPU " << pin.cpu()
                  << ", record writer on the other CPUs; record "
                  << "files in " << tmp.path() << "; rates are medians of " << reps
                  << " repetitions (each listed), a run lasting until its last record is in the "
                     "file\n";
    }

    bool ok = true;
    std::vector<std::string> figures;
    for (const float r : resolutions) {
        ok = throughput(set, datagrams, r, reps, quick, recordPath, cpu, figures) && ok;
    }
    if (latencyPoints > 0) {
        ok = latency(set, datagramsFor(latencyPoints), latencyR, 0, quick, recordPath, cpu,
                     figures) &&
             ok;
        if (latencyRate > 0) {
            ok = latency(set, datagramsFor(latencyPoints), latencyR, latencyRate, quick, recordPath,
                         cpu, figures) &&
                 ok;
        }
    }
    std::cout << "\n";
    for (const std::string& f : figures) std::cout << f << "\n";
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace tervalo::bench

int main(int argc, char** argv) { return tervalo::bench::main(argc, argv); }
