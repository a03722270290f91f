// The point thread's path on a scan-like stream: decode, cell test, admission, record append and
// hand-over, at 1 cm and 5 cm, against the literal list-of-hash-maps cell set on the same points.

#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "display/hand_over_list.hpp"
#include "display/node_dic_list.hpp"
#include "link/point_stream.hpp"
#include "literal_cell_set.hpp"
#include "point_path.hpp"
#include "scan_stream.hpp"

namespace tervalo::bench {
namespace {

const char* const Usage = R"(bench_point_path: the point thread's path on a scan-like stream.
  --points N           stream length (default 40000000; --quick 2000000)
  --reps N             repetitions of each run of our path (default 5; --quick 1)
  --baseline-points N  prefix the literal baseline runs on (default 4000000; --quick 500000)
  --baseline-reps N    repetitions of the baseline (default 3; --quick 1)
  --baseline-whole 0|1 also run the literal baseline's full path once on the whole stream
                       (default 1)
  --resolutions LIST   cell sizes in metres, comma separated (default 0.01,0.05)
  --dir PATH           where the record file goes (default $TMPDIR or /tmp)
  --cpu N              CPU to run on (default: the one the program starts on)
  --threads N          threads that generate the stream (default: every core)
  --quick              small sizes, for a smoke run
)";

constexpr int64_t CellCapacity = 4000000;  // as the device link creates its set
constexpr size_t DrainEvery = 4;           // datagrams between hand-over drains (~a frame)

enum class Mode { Full, NoRecord, DecodeAndTest, TestOnly, KeptOpen, Gathered };
constexpr int ModeCount = 6;

const char* modeName(Mode m) {
    switch (m) {
        case Mode::Full:
            return "full path (decode, test, admit, record, hand-over)";
        case Mode::NoRecord:
            return "without the record write";
        case Mode::DecodeAndTest:
            return "decode + cell test only";
        case Mode::TestOnly:
            return "cell test only (keys precomputed)";
        case Mode::KeptOpen:
            return "what if: full path, record file kept open";
        default:
            return "what if: full path, records gathered into 256 KiB writes";
    }
}

struct Run {
    double seconds = 0;
    uint64_t points = 0;
    uint64_t admitted = 0;
    uint64_t recordBytes = 0;
    double rate() const { return seconds > 0 ? points / seconds / 1e6 : 0; }
};

// Keys of every datagram, for the runs that time the cell test alone.
struct KeyedStream {
    std::vector<display::CellKey> keys;
    std::vector<size_t> begin;  // first key of each datagram; one more entry at the end
};

KeyedStream keysOf(const DatagramSet& set, size_t datagrams, float r) {
    KeyedStream out;
    out.keys.reserve(set.pointsInFirst(datagrams));
    for (size_t i = 0; i < datagrams; ++i) {
        out.begin.push_back(out.keys.size());
        appendCellKeys(set[i], r, out.keys);
    }
    out.begin.push_back(out.keys.size());
    return out;
}

void drain(display::HandOverList& handOver, std::vector<LivePoint>& sink) {
    if (handOver.takeIfMoreThan(0, sink)) sink.clear();
}

uint64_t fileSize(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

Run runOurs(const DatagramSet& set, size_t datagrams, float r, Mode mode, const KeyedStream* keyed,
            const std::string& recordPath) {
    std::filesystem::remove(recordPath);
    display::NodeDicList cells(CellCapacity);
    display::HandOverList handOver;
    link::PointDatagramProcessor processor(cells);
    const bool record = mode == Mode::Full || mode == Mode::KeptOpen || mode == Mode::Gathered;
    const Recording recording = mode == Mode::KeptOpen   ? Recording::KeptOpen
                                : mode == Mode::Gathered ? Recording::Gathered
                                                         : Recording::PerDatagram;
    PointThreadPath<link::PointDatagramProcessor> path(processor, handOver,
                                                       record ? recordPath : "", recording);
    std::vector<LivePoint> sink;
    std::vector<display::CellKey> keys;
    std::vector<uint8_t> admitted(net::MaxPointsPerDatagram);
    keys.reserve(net::MaxPointsPerDatagram);
    Run run;
    run.points = set.pointsInFirst(datagrams);
    uint64_t admittedCount = 0;

    const auto start = Clock::now();
    switch (mode) {
        case Mode::Full:
        case Mode::NoRecord:
        case Mode::KeptOpen:
        case Mode::Gathered:
            for (size_t i = 0; i < datagrams; ++i) {
                path.handle(set[i], r);
                if (i % DrainEvery == DrainEvery - 1) drain(handOver, sink);
            }
            path.flush();
            break;
        case Mode::DecodeAndTest:
            for (size_t i = 0; i < datagrams; ++i) {
                keys.clear();
                appendCellKeys(set[i], r, keys);
                admittedCount += cells.admitBatch(keys.data(), keys.size(), admitted.data());
            }
            break;
        case Mode::TestOnly:
            for (size_t i = 0; i < datagrams; ++i) {
                const size_t from = keyed->begin[i], n = keyed->begin[i + 1] - from;
                admittedCount += cells.admitBatch(keyed->keys.data() + from, n, admitted.data());
            }
            break;
    }
    run.seconds = secondsSince(start);
    run.admitted = mode == Mode::DecodeAndTest || mode == Mode::TestOnly
                       ? admittedCount
                       : path.pointsAdmitted.load();
    if (path.failures) std::cout << "    (" << path.failures << " datagram failures)\n";
    run.recordBytes = record ? fileSize(recordPath) : 0;
    std::filesystem::remove(recordPath);
    return run;
}

using Literal = LiteralCellSet<>;

Run runLiteral(const DatagramSet& set, size_t datagrams, float r, bool full,
               const std::vector<CornerKey>* corners, const std::string& recordPath) {
    std::filesystem::remove(recordPath);
    Literal cells(CellCapacity);
    display::HandOverList handOver;
    LiteralDatagramProcessor<Literal> processor(cells);
    PointThreadPath<LiteralDatagramProcessor<Literal>> path(processor, handOver, recordPath);
    std::vector<LivePoint> sink;
    Run run;
    run.points = set.pointsInFirst(datagrams);
    const auto start = Clock::now();
    if (full) {
        for (size_t i = 0; i < datagrams; ++i) {
            path.handle(set[i], r);
            if (i % DrainEvery == DrainEvery - 1) drain(handOver, sink);
        }
        run.admitted = path.pointsAdmitted;
    } else {
        for (const CornerKey& k : *corners) run.admitted += cells.admit(k);
    }
    run.seconds = secondsSince(start);
    run.recordBytes = full ? fileSize(recordPath) : 0;
    std::filesystem::remove(recordPath);
    return run;
}

std::vector<CornerKey> cornersOf(const DatagramSet& set, size_t datagrams, float r) {
    std::vector<CornerKey> out;
    std::vector<display::CellKey> keys;
    for (size_t i = 0; i < datagrams; ++i) {
        keys.clear();
        appendCellKeys(set[i], r, keys);
        for (const auto& k : keys) out.push_back({k.x * r, k.y * r, k.z * r});
    }
    return out;
}

// The admitted points, in order, of both structures on the same datagrams, with generations of
// `capacity` cells. Returns the index of the first admitted point that differs (the shorter
// count when one sequence is a prefix of the other), or -1 when they are the same.
int64_t firstDifference(const DatagramSet& set, size_t datagrams, float r, int64_t capacity,
                        uint64_t& ours, uint64_t& literal) {
    std::vector<LivePoint> a, b;
    std::vector<std::byte> records;
    link::PointDatagramResult result;
    {
        display::NodeDicList cells(capacity);
        link::PointDatagramProcessor processor(cells);
        for (size_t i = 0; i < datagrams; ++i) {
            processor.process(set[i], r, false, result, a, records);
        }
    }
    {
        Literal cells(static_cast<size_t>(capacity));
        LiteralDatagramProcessor<Literal> processor(cells);
        for (size_t i = 0; i < datagrams; ++i) {
            processor.process(set[i], r, false, result, b, records);
        }
    }
    ours = a.size(), literal = b.size();
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        if (std::memcmp(&a[i], &b[i], sizeof(LivePoint)) != 0) return static_cast<int64_t>(i);
    }
    return a.size() == b.size() ? -1 : static_cast<int64_t>(n);
}

std::string rates(const std::vector<Run>& runs) {
    std::ostringstream out;
    for (size_t i = 0; i < runs.size(); ++i) out << (i ? " " : "") << fixed(runs[i].rate(), 2);
    return out.str();
}

double medianRate(const std::vector<Run>& runs) {
    std::vector<double> r;
    for (const Run& run : runs) r.push_back(run.rate());
    return median(r);
}

int main(int argc, char** argv) {
    std::cout << std::unitbuf;  // lines appear as they are printed, also into a pipe
    Options opt(argc, argv, Usage);
    const bool quick = opt.flag("--quick");
    const size_t points = opt.integer("--points", quick ? 2000000 : 40000000);
    const int reps = static_cast<int>(opt.integer("--reps", quick ? 1 : 5));
    const size_t baselinePoints = opt.integer("--baseline-points", quick ? 500000 : 4000000);
    const int baselineReps = static_cast<int>(opt.integer("--baseline-reps", quick ? 1 : 3));
    const bool baselineWhole = opt.integer("--baseline-whole", 1) != 0;
    const std::string resolutionList = opt.text("--resolutions", "0.01,0.05");
    const std::string dir = opt.text("--dir", "");
    const int cpu = static_cast<int>(opt.integer("--cpu", -1));
    const int threads = static_cast<int>(opt.integer("--threads", 0));
    opt.finish();

    std::vector<float> resolutions;
    {
        std::stringstream in(resolutionList);
        for (std::string item; std::getline(in, item, ',');) resolutions.push_back(std::stof(item));
    }

    const ScanStream stream;
    std::cout << "bench_point_path: scan-like stream of " << points
              << " points (rooms off a corridor, walked at " << stream.config().walkingSpeed
              << " m/s, " << stream.config().firingsPerSecond / 1000 << " k firings/s, "
              << stream.config().noiseFraction * 100 << " % stray returns, range "
              << stream.config().maxRange << " m)\n";
    auto start = Clock::now();
    const DatagramSet set = [&] {
        const std::vector<net::ScannerPoint> pts = stream.firstPoints(points, threads);
        return DatagramSet(pts);
    }();
    std::cout << "  generated " << set.size() << " datagrams of up to " << net::MaxPointsPerDatagram
              << " points in " << fixed(secondsSince(start), 1) << " s (walk of about "
              << fixed(stream.walkedAt(static_cast<uint64_t>(points * 1.03)), 0) << " m)\n";

    const int pinned = pinToCpu(cpu);
    std::cout << "  one core: CPU " << pinned << "; record file in "
              << (dir.empty() ? "$TMPDIR or /tmp" : dir) << "; M points/s are medians of " << reps
              << " repetitions (each value listed)\n";
    TempDir tmp(dir);
    const std::string recordPath = tmp.path() + "/record.bin";

    // The baseline prefix: whole datagrams covering at least the asked-for points.
    size_t prefix = 0;
    while (prefix < set.size() && set.pointsInFirst(prefix) < baselinePoints) ++prefix;

    bool allOk = true;
    for (const float r : resolutions) {
        const double target = r < 0.03f ? 25 : 60;
        std::cout << "\nresolution " << r * 100 << " cm\n";
        std::vector<Run> ours[ModeCount];
        std::vector<Run> oursPrefix;
        const KeyedStream keyed = keysOf(set, set.size(), r);
        for (int rep = 0; rep < reps; ++rep) {
            for (int m = 0; m < ModeCount; ++m) {
                ours[m].push_back(
                    runOurs(set, set.size(), r, static_cast<Mode>(m), &keyed, recordPath));
            }
        }
        for (int m = 0; m < ModeCount; ++m) {
            std::cout << "  ours " << modeName(static_cast<Mode>(m)) << ": "
                      << fixed(medianRate(ours[m]), 2) << " M points/s  [" << rates(ours[m])
                      << "]  admitted " << ours[m].front().admitted << " of "
                      << ours[m].front().points << "\n";
        }
        const Run& full = ours[0].front();
        std::cout << "  record file: " << full.recordBytes << " bytes ("
                  << (full.recordBytes == full.admitted * link::PointFileRecordSize
                          ? "20 bytes"
                          : "NOT 20 bytes")
                  << " per admitted point)\n";

        // Baseline and our path on the same prefix.
        const std::vector<CornerKey> corners = cornersOf(set, prefix, r);
        std::vector<Run> literalFull, literalTest;
        for (int rep = 0; rep < baselineReps; ++rep) {
            oursPrefix.push_back(runOurs(set, prefix, r, Mode::Full, nullptr, recordPath));
            literalFull.push_back(runLiteral(set, prefix, r, true, nullptr, recordPath));
            literalTest.push_back(runLiteral(set, prefix, r, false, &corners, recordPath));
        }
        const uint64_t prefixPoints = set.pointsInFirst(prefix);
        std::cout << "  on the first " << prefixPoints << " points (" << prefix
                  << " datagrams), medians of " << baselineReps << ":\n";
        std::cout << "    ours full path:                 " << fixed(medianRate(oursPrefix), 2)
                  << " M points/s  [" << rates(oursPrefix) << "]  admitted "
                  << oursPrefix.front().admitted << "\n";
        std::cout << "    literal maps, full path:        " << fixed(medianRate(literalFull), 2)
                  << " M points/s  [" << rates(literalFull) << "]  admitted "
                  << literalFull.front().admitted << "\n";
        std::cout << "    literal maps, cell test only:   " << fixed(medianRate(literalTest), 2)
                  << " M points/s  [" << rates(literalTest) << "]\n";
        const double base = medianRate(literalFull);
        std::cout << "  ratio ours / literal, full path, same " << prefixPoints
                  << " points: " << fixed(medianRate(oursPrefix) / base, 1) << "x\n";
        std::cout << "  ratio ours on all " << full.points
                  << " points / literal on the prefix: " << fixed(medianRate(ours[0]) / base, 1)
                  << "x\n";

        if (baselineWhole && prefix < set.size()) {
            const Run whole = runLiteral(set, set.size(), r, true, nullptr, recordPath);
            std::cout << "  literal maps, full path, all " << whole.points
                      << " points (one run): " << fixed(whole.rate(), 2) << " M points/s, admitted "
                      << whole.admitted << " ("
                      << (whole.admitted == full.admitted ? "same as ours" : "DIFFERENT from ours")
                      << ")\n";
            std::cout << "  ratio ours / literal, full path, all " << whole.points
                      << " points: " << fixed(medianRate(ours[0]) / whole.rate(), 1) << "x\n";
            allOk = allOk && whole.admitted == full.admitted;
        }

        uint64_t a = 0, b = 0;
        const int64_t differs = firstDifference(set, prefix, r, CellCapacity, a, b);
        allOk = allOk && differs < 0;
        std::cout << "  admitted sets on the prefix: " << (differs < 0 ? "OK" : "MISMATCH")
                  << " (ours " << a << ", literal " << b << ")\n";
        // The prefix fills far fewer than ten generations of 4 000 000 cells; with small
        // generations it crosses many forgotten ones, which is where the structures could part.
        const int64_t small = std::max<int64_t>(1000, static_cast<int64_t>(b / 14));
        const int64_t forgetDiff = firstDifference(set, prefix, r, small, a, b);
        std::cout << "  admitted sets on the prefix with generations of " << small
                  << " cells (about " << std::max<int64_t>(0, static_cast<int64_t>(b) / small - 10)
                  << " forgotten): "
                  << (forgetDiff < 0 ? "OK"
                                     : "MISMATCH from admitted point " + std::to_string(forgetDiff))
                  << " (ours " << a << ", literal " << b << ")\n";
        std::cout << "  target >= " << target << " M points/s for the full path: "
                  << (quick                           ? "not judged in a quick run"
                      : medianRate(ours[0]) >= target ? "met"
                                                      : "MISSED")
                  << "\n";
    }
    return allOk ? 0 : 1;
}

}  // namespace
}  // namespace tervalo::bench

int main(int argc, char** argv) { return tervalo::bench::main(argc, argv); }
