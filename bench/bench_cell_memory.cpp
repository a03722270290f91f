// NodeDicList filled by the scan-like stream: bytes per occupied cell against the literal list of
// hash maps (measured with a counting allocator on a few million cells and extrapolated), the
// time of every admitBatch call over a run long enough to forget generations, and the speed of
// the same cloud near the origin and far from it.

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "cell_keys.hpp"
#include "reference_thinning.hpp"
#include "scan_stream.hpp"
#include "thinning/node_dic_list.hpp"

namespace tervalo::bench {
namespace {

const char* const Usage =
    R"(bench_cell_memory: memory, per-call time and speed of the live view's cell set.
  --cells N           cells to fill NodeDicList with (default 40000000; --quick 2000000)
  --capacity N        cells per generation (default 4000000; --quick 200000, so that a quick
                      run forgets generations too)
  --max-points N      give up filling after this many stream points (default 400000000)
  --run-points N      stream points of the timed run, the fill included; once the set is full
                      every datagram is admitted whole (default 100000000; --quick 6000000)
  --compare-points N  points of the stream admitted near and far from the origin
                      (default 20000000; --quick 2000000)
  --reps N            repetitions of the near and far runs, best kept (default 3)
  --resolution M      cell size in metres (default 0.01)
  --literal-cells N   cells put into the literal maps to measure them (default 4000000;
                      --quick 500000)
  --threads N         threads that generate the stream (default: every core)
  --quick             small sizes, for a smoke run
)";

constexpr uint64_t FiringsPerRound = 8000000;
// The product's generation (and literal map) size, used by the speed runs and the literal maps
// whatever --capacity says.
constexpr int64_t LiteralCapacity = 4000000;
constexpr double LatencyLimitMs = 2.0;  // what a datagram may take at the p99.99
// The far cloud: the stream moved 50 km along x and y (float coordinates, as a scanner would
// send them), and the keys moved to just below 2^31 cells on every axis.
constexpr float FarOffset = 50000.0f;
constexpr int64_t TopOffset = (int64_t{1} << 31) - (int64_t{1} << 25);

// Speed of admitBatch over datagram-sized batches of `keys` into a fresh set, after `first` (a
// batch that places the set's origin elsewhere, or none): points per second of admitBatch time.
double admitRate(const std::vector<thinning::CellKey>& keys, float r, int64_t capacity,
                 const std::vector<thinning::CellKey>& first, size_t& cells) {
    thinning::NodeDicList set(capacity);
    std::vector<uint8_t> admitted(std::max<size_t>(net::MaxPointsPerDatagram, first.size()));
    if (!first.empty()) set.admitBatch(first.data(), first.size(), admitted.data(), r);
    double seconds = 0;
    for (size_t at = 0; at < keys.size(); at += net::MaxPointsPerDatagram) {
        const size_t n = std::min(net::MaxPointsPerDatagram, keys.size() - at);
        const auto t0 = Clock::now();
        set.admitBatch(keys.data() + at, n, admitted.data(), r);
        seconds += secondsSince(t0);
    }
    cells = static_cast<size_t>(set.count());
    return static_cast<double>(keys.size()) / seconds;
}

// Heap use of the literal maps, as the allocator sees it.
struct AllocationCount {
    size_t bytes = 0;        // requested and not yet returned
    size_t nodes = 0;        // single-object allocations live (the map nodes)
    size_t nodeSize = 0;     // size of one node
    size_t bucketBytes = 0;  // bucket arrays live
};
AllocationCount counted;

template <class T>
struct CountingAllocator {
    using value_type = T;
    CountingAllocator() = default;
    template <class U>
    CountingAllocator(const CountingAllocator<U>&) {}
    T* allocate(size_t n) {
        counted.bytes += n * sizeof(T);
        if (n == 1) {
            ++counted.nodes, counted.nodeSize = sizeof(T);
        } else {
            counted.bucketBytes += n * sizeof(T);
        }
        return std::allocator<T>{}.allocate(n);
    }
    void deallocate(T* p, size_t n) {
        counted.bytes -= n * sizeof(T);
        if (n == 1) {
            --counted.nodes;
        } else {
            counted.bucketBytes -= n * sizeof(T);
        }
        std::allocator<T>{}.deallocate(p, n);
    }
    friend bool operator==(const CountingAllocator&, const CountingAllocator&) { return true; }
};

size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// What glibc's allocator hands out for a request: 8 bytes of header, 16-byte granules, 32 at
// least.
size_t mallocChunk(size_t request) { return std::max<size_t>(32, (request + 8 + 15) / 16 * 16); }

int main(int argc, char** argv) {
    std::cout << std::unitbuf;  // lines appear as they are printed, also into a pipe
    Options opt(argc, argv, Usage);
    const bool quick = opt.flag("--quick");
    const int64_t target = opt.integer("--cells", quick ? 2000000 : 40000000);
    const int64_t capacity = opt.integer("--capacity", quick ? 200000 : 4000000);
    const uint64_t maxPoints = opt.integer("--max-points", 400000000);
    const uint64_t runPoints = opt.integer("--run-points", quick ? 6000000 : 100000000);
    const size_t comparePoints = opt.integer("--compare-points", quick ? 2000000 : 20000000);
    const int reps = static_cast<int>(std::max<int64_t>(1, opt.integer("--reps", 3)));
    const float r = static_cast<float>(opt.number("--resolution", 0.01));
    const size_t literalCells = opt.integer("--literal-cells", quick ? 500000 : 4000000);
    const int threads = static_cast<int>(opt.integer("--threads", 0));
    opt.finish();
    const int64_t CellCapacity = capacity;

    const ScanStream stream;
    std::cout << "bench_cell_memory: NodeDicList(" << CellCapacity << ") filled by the scan-like "
              << "stream at " << r * 100 << " cm up to " << target << " cells\n";

    int forgotten = 0;  // generations forgotten: an eleventh was started
    thinning::NodeDicList cells(
        CellCapacity, [&](int maps) { forgotten += maps > thinning::NodeDicList::MaxGenerations; });
    std::vector<net::ScannerPoint> points;
    std::vector<thinning::CellKey> keys;
    std::vector<uint8_t> admitted(net::MaxPointsPerDatagram);
    std::vector<double> callMs;  // every admitBatch call of the run
    callMs.reserve(runPoints / net::MaxPointsPerDatagram + 1024);
    uint64_t firing = 0, used = 0, walkedFiring = 0;
    int64_t filled = 0;
    int64_t nextReport = target / 4;
    const size_t rssBefore = residentBytes();
    const auto start = Clock::now();
    double admitSeconds = 0;
    uint64_t fillPoints = 0;  // points with a cell, admitted or not, while filling
    auto report = [&] {
        const size_t bytes = cells.memoryBytes();
        std::cout << "  " << cells.count() << " cells after " << used << " points (walk "
                  << fixed(stream.walkedAt(walkedFiring), 0) << " m): memoryBytes " << bytes
                  << " = " << fixed(static_cast<double>(bytes) / cells.count(), 2)
                  << " bytes per cell, " << cells.mapCount() << " generations\n";
    };
    auto finishFill = [&] {
        report();
        const size_t bytes = cells.memoryBytes();
        const double perCell = static_cast<double>(bytes) / cells.count();
        std::cout << "  filled in " << fixed(secondsSince(start), 1) << " s ("
                  << fixed(admitSeconds, 1) << " s in admitBatch); resident set grew by "
                  << fixed((residentBytes() - rssBefore) / 1e6, 0)
                  << " MB (stream buffers included)\n";
        std::cout << "  admitBatch while filling: " << fillPoints << " points in "
                  << fixed(admitSeconds, 2) << " s = " << fixed(fillPoints / admitSeconds / 1e6, 1)
                  << " M points/s\n";
        if (filled < target) {
            std::cout << "  the stream ran out after " << used << " points: only " << filled
                      << " cells\n";
        }
        std::cout << "  NodeDicList: " << fixed(perCell, 2) << " bytes per occupied cell at "
                  << cells.count() << " cells; target <= 16: "
                  << (quick           ? "not judged in a quick run"
                      : perCell <= 16 ? "met"
                                      : "MISSED")
                  << "\n";
        return perCell;
    };

    // One stream: filled up to the target (never more keys than cells still wanted, so the set
    // stops exactly there without starting an eleventh generation), then whole datagrams until
    // the run's points are used, so that the oldest generations are forgotten.
    bool full = false, eleventhReported = false;
    double perCell = 0;
    while ((!full && used < maxPoints) || used < runPoints) {
        points.clear();
        stream.generateParallel(firing, FiringsPerRound, points, threads);
        firing += FiringsPerRound;
        for (size_t at = 0; at < points.size(); at += net::MaxPointsPerDatagram) {
            if (full && used >= runPoints) break;
            const size_t n = std::min(net::MaxPointsPerDatagram, points.size() - at);
            keys.clear();
            appendCellKeys(std::span(points).subspan(at, n), r, keys);
            const size_t take = full ? keys.size() : std::min<size_t>(keys.size(), target - filled);
            const auto t0 = Clock::now();
            const size_t got = cells.admitBatch(keys.data(), take, admitted.data(), r);
            const double dt = secondsSince(t0);
            callMs.push_back(dt * 1e3);
            used += n;
            walkedFiring = firing - FiringsPerRound + (at + n) * FiringsPerRound / points.size();
            if (!full) {
                filled += got;
                admitSeconds += dt;
                fillPoints += take;
                if (filled >= nextReport && filled < target) {
                    report();
                    nextReport += target / 4;
                }
                if (filled >= target || used >= maxPoints) {
                    full = true;
                    perCell = finishFill();
                }
            } else if (!eleventhReported && got > 0 && filled >= target &&
                       cells.mapCount() == thinning::NodeDicList::MaxGenerations) {
                // The first datagram of new cells after the fill starts the eleventh generation.
                eleventhReported = true;
                std::cout << "  the datagram that starts an eleventh generation took "
                          << fixed(dt * 1e3, 1) << " ms in admitBatch (forgetting " << CellCapacity
                          << " cells); then " << cells.count() << " cells, "
                          << fixed(static_cast<double>(cells.memoryBytes()) / cells.count(), 2)
                          << " bytes per cell\n";
            }
        }
    }
    if (!full) perCell = finishFill();

    const double p9999 = percentile(callMs, 0.9999);
    std::cout << "\nadmitBatch per call over the " << used << "-point run (" << callMs.size()
              << " calls, " << forgotten << " generations forgotten, " << cells.count()
              << " cells held at the end):\n  median " << fixed(median(callMs), 3) << " ms, p99 "
              << fixed(percentile(callMs, 0.99), 3) << " ms, p99.9 "
              << fixed(percentile(callMs, 0.999), 3) << " ms, p99.99 " << fixed(p9999, 3)
              << " ms, max " << fixed(maximum(callMs), 3) << " ms\n";
    std::cout << "figure: cell set p99.99 admitBatch = " << fixed(p9999, 2)
              << " ms (baseline limit = " << fixed(LatencyLimitMs, 1) << " ms, ratio "
              << fixed(p9999 / LatencyLimitMs, 2) << ")\n";
    points = {};
    keys = {};
    callMs = {};

    // The same cloud near the origin and far from it, each into a fresh set of 4 000 000-cell
    // generations; the runs alternate and the best of each is kept. "Spanning" first admits a cell
    // at the origin, so the far cloud lies beyond the reach of the 64-bit block key around the
    // set's first cell.
    std::cout << "\nadmitBatch speed on the first " << comparePoints << " points of the stream at "
              << r * 100 << " cm, fresh sets, best of " << reps << ":\n";
    std::vector<thinning::CellKey> near, far, top;
    {
        const std::vector<net::ScannerPoint> cloud = stream.firstPoints(comparePoints, threads);
        appendCellKeys(cloud, r, near);
        std::vector<net::ScannerPoint> moved = cloud;
        for (net::ScannerPoint& p : moved) p.x += FarOffset, p.y += FarOffset;
        appendCellKeys(moved, r, far);
    }
    top.reserve(near.size());
    for (const thinning::CellKey& k : near) {
        auto shift = [](int32_t v) {
            return static_cast<int32_t>(std::min<int64_t>(v + TopOffset, INT32_MAX));
        };
        top.push_back({shift(k.x), shift(k.y), shift(k.z)});
    }
    const std::vector<thinning::CellKey> origin{{0, 0, 0}};
    struct Case {
        const char* name;
        const std::vector<thinning::CellKey>* keys;
        const std::vector<thinning::CellKey>* first;
        double best = 0;
        size_t cells = 0;
    };
    const std::vector<thinning::CellKey> none;
    Case cases[] = {{"near the origin", &near, &none},
                    {"50 km out", &far, &none},
                    {"50 km out, spanning from the origin", &far, &origin},
                    {"at 2^31 - 2^25 cells", &top, &none}};
    for (int rep = 0; rep < reps; ++rep) {
        for (Case& c : cases) {
            c.best = std::max(c.best, admitRate(*c.keys, r, LiteralCapacity, *c.first, c.cells));
        }
    }
    for (const Case& c : cases) {
        std::cout << "  " << c.name << ": " << fixed(c.best / 1e6, 1) << " M points/s, " << c.cells
                  << " cells, ratio to near " << fixed(c.best / cases[0].best, 2) << "\n";
    }
    std::cout << "  (near 2^31, 128 neighbouring indices round to one float: they share a corner "
                 "and are one cell)\n";
    std::cout << "figure: cell set far cells = " << fixed(cases[1].best / 1e6, 1)
              << " M points/s (baseline cell set near cells = " << fixed(cases[0].best / 1e6, 1)
              << " M points/s, ratio " << fixed(cases[1].best / cases[0].best, 2) << ")\n";
    near = {}, far = {}, top = {};

    // The literal structure: one map of the list, filled with the stream's first cells.
    std::cout << "\nliteral list of unordered_map<3 floats, bool>, " << LiteralCapacity
              << " reserved per map: measured on " << literalCells << " cells\n";
    using Map =
        reference::LiteralCellSet<CountingAllocator<std::pair<const reference::CornerKey, bool>>>;
    const size_t heapBefore = heapInUse();
    {
        Map literal(LiteralCapacity);
        firing = 0;
        while (literal.count() < literalCells) {
            points.clear();
            stream.generateParallel(firing, FiringsPerRound / 4, points, threads);
            firing += FiringsPerRound / 4;
            for (const net::ScannerPoint& p : points) {
                if (literal.count() >= literalCells) break;
                const auto ix = link::cellIndex(p.x, r), iy = link::cellIndex(p.y, r),
                           iz = link::cellIndex(p.z, r);
                if (!ix || !iy || !iz) continue;
                literal.admit({*ix * r, *iy * r, *iz * r});
            }
        }
        const size_t n = literal.count();
        const size_t heap = heapInUse() - heapBefore;
        const size_t buckets = literal.maps().front().bucket_count();
        const double nodePart = static_cast<double>(mallocChunk(counted.nodeSize));
        const double bucketPart = static_cast<double>(counted.bucketBytes) /
                                  static_cast<double>(literal.mapCount() * LiteralCapacity);
        const double full = nodePart + bucketPart;
        std::cout << "  allocator: " << counted.bytes << " bytes requested for " << n
                  << " cells (node " << counted.nodeSize << " bytes, " << buckets
                  << " buckets of 8 bytes); heap in use grew by " << heap
                  << " bytes = " << fixed(static_cast<double>(heap) / n, 2)
                  << " bytes per cell here\n";
        std::cout << "  a full map: node " << counted.nodeSize << " bytes in a "
                  << mallocChunk(counted.nodeSize) << "-byte malloc chunk + buckets "
                  << fixed(bucketPart, 2) << " bytes per cell = " << fixed(full, 2)
                  << " bytes per cell; 10 full maps = 40 M cells = " << fixed(full * 40e6 / 1e9, 2)
                  << " GB\n";
        std::cout << "  ratio literal / NodeDicList bytes per cell: " << fixed(full / perCell, 1)
                  << "x\n";
    }
    return 0;
}

}  // namespace
}  // namespace tervalo::bench

int main(int argc, char** argv) { return tervalo::bench::main(argc, argv); }
