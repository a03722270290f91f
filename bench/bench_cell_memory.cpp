// Bytes per occupied cell of NodeDicList filled by the scan-like stream, against the literal list
// of hash maps (measured with a counting allocator on a few million cells and extrapolated).

#include <malloc.h>

#include <algorithm>
#include <iostream>
#include <vector>

#include "bench_support.hpp"
#include "display/node_dic_list.hpp"
#include "literal_cell_set.hpp"
#include "point_path.hpp"
#include "scan_stream.hpp"

namespace tervalo::bench {
namespace {

const char* const Usage =
    R"(bench_cell_memory: memory per occupied cell of the live view's cell set.
  --cells N          cells to fill NodeDicList with (default 40000000; --quick 2000000)
  --max-points N     give up after this many stream points (default 400000000)
  --resolution M     cell size in metres (default 0.01)
  --literal-cells N  cells put into the literal maps to measure them (default 4000000;
                     --quick 500000)
  --threads N        threads that generate the stream (default: every core)
  --quick            small sizes, for a smoke run
)";

constexpr int64_t CellCapacity = 4000000;
constexpr uint64_t FiringsPerRound = 8000000;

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
    const uint64_t maxPoints = opt.integer("--max-points", 400000000);
    const float r = static_cast<float>(opt.number("--resolution", 0.01));
    const size_t literalCells = opt.integer("--literal-cells", quick ? 500000 : 4000000);
    const int threads = static_cast<int>(opt.integer("--threads", 0));
    opt.finish();

    const ScanStream stream;
    std::cout << "bench_cell_memory: NodeDicList(" << CellCapacity << ") filled by the scan-like "
              << "stream at " << r * 100 << " cm up to " << target << " cells\n";

    display::NodeDicList cells(CellCapacity);
    std::vector<net::ScannerPoint> points;
    std::vector<display::CellKey> keys;
    std::vector<uint8_t> admitted(net::MaxPointsPerDatagram);
    uint64_t firing = 0, used = 0, walkedFiring = 0;
    int64_t filled = 0;
    int64_t nextReport = target / 4;
    const size_t rssBefore = residentBytes();
    const auto start = Clock::now();
    double admitSeconds = 0;
    auto report = [&] {
        const size_t bytes = cells.memoryBytes();
        std::cout << "  " << cells.count() << " cells after " << used << " points (walk "
                  << fixed(stream.walkedAt(walkedFiring), 0) << " m): memoryBytes " << bytes
                  << " = " << fixed(static_cast<double>(bytes) / cells.count(), 2)
                  << " bytes per cell, " << cells.mapCount() << " generations\n";
    };
    while (filled < target && used < maxPoints) {
        points.clear();
        stream.generateParallel(firing, FiringsPerRound, points, threads);
        firing += FiringsPerRound;
        for (size_t at = 0; at < points.size() && filled < target;
             at += net::MaxPointsPerDatagram) {
            const size_t n = std::min(net::MaxPointsPerDatagram, points.size() - at);
            keys.clear();
            appendCellKeys(std::span(points).subspan(at, n), r, keys);
            // Never more keys than cells still wanted, so the set stops exactly at the target
            // without starting an eleventh generation.
            const size_t take = std::min<size_t>(keys.size(), target - filled);
            const auto t0 = Clock::now();
            filled += cells.admitBatch(keys.data(), take, admitted.data());
            admitSeconds += secondsSince(t0);
            used += n;
            walkedFiring = firing - FiringsPerRound + (at + n) * FiringsPerRound / points.size();
            if (filled >= nextReport && filled < target) {
                report();
                nextReport += target / 4;
            }
        }
    }
    report();
    const size_t bytes = cells.memoryBytes();
    const double perCell = static_cast<double>(bytes) / cells.count();
    std::cout << "  filled in " << fixed(secondsSince(start), 1) << " s (" << fixed(admitSeconds, 1)
              << " s in admitBatch); resident set grew by "
              << fixed((residentBytes() - rssBefore) / 1e6, 0) << " MB (stream buffers included)\n";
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

    // One more datagram of new cells starts the eleventh generation, which forgets the oldest.
    if (cells.mapCount() == display::NodeDicList::MaxGenerations && filled >= target) {
        bool started = false;
        while (!started) {
            points.clear();
            stream.generateParallel(firing, FiringsPerRound / 8, points, threads);
            firing += FiringsPerRound / 8;
            for (size_t at = 0; at < points.size() && !started; at += net::MaxPointsPerDatagram) {
                const size_t n = std::min(net::MaxPointsPerDatagram, points.size() - at);
                keys.clear();
                appendCellKeys(std::span(points).subspan(at, n), r, keys);
                const auto t0 = Clock::now();
                const size_t got = cells.admitBatch(keys.data(), keys.size(), admitted.data());
                const double dt = secondsSince(t0);
                if (got == 0) continue;
                started = true;
                std::cout << "  the datagram that starts an eleventh generation took "
                          << fixed(dt * 1e3, 1) << " ms in admitBatch (forgetting " << CellCapacity
                          << " cells); then " << cells.count() << " cells, "
                          << fixed(static_cast<double>(cells.memoryBytes()) / cells.count(), 2)
                          << " bytes per cell\n";
            }
        }
    }

    // The literal structure: one map of the list, filled with the stream's first cells.
    std::cout << "\nliteral list of unordered_map<3 floats, bool>, " << CellCapacity
              << " reserved per map: measured on " << literalCells << " cells\n";
    using Map = LiteralCellSet<CountingAllocator<std::pair<const CornerKey, bool>>>;
    const size_t heapBefore = heapInUse();
    {
        Map literal(CellCapacity);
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
                                  static_cast<double>(literal.mapCount() * CellCapacity);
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
