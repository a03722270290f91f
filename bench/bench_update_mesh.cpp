// LiveMesh::UpdateMesh per frame while a 1 M points/s stream is handed over, against the same
// frames followed by a copy of the whole growing chunk (what re-uploading the chunk would cost).

#include <cstring>
#include <iostream>
#include <sstream>
#include <vector>

#include "bench_support.hpp"
#include "common/aligned_buffer.hpp"
#include "display/display_parameters.hpp"
#include "display/hand_over_list.hpp"
#include "display/live_mesh.hpp"
#include "scan_stream.hpp"
#include "scene/node.hpp"

namespace tervalo::bench {
namespace {

// The defaults quoted here are written again in main's option reads; a change to one needs the
// same change in the other.
const char* const Usage = R"(bench_update_mesh: the live mesh builder's time per frame.
  --seconds S      simulated stream time (default 30; --quick 3)
  --rate N         points handed over per second (default 1000000)
  --fps N          frames per second (default 60)
  --point-limit N  full-density chunks kept (the pointLimitNum setting; default 1)
  --reps N         repetitions of each variant (default 3; --quick 1)
  --cpu N          CPU to run on (default: the one the program starts on)
  --quick          small sizes, for a smoke run
)";

// UpdateOnly times UpdateMesh alone; the other two add a memcpy into the staging buffer inside the
// same timed span.
enum class Variant { UpdateOnly, WithTailCopy, WithWholeChunkCopy };

const char* variantName(Variant v) {
    switch (v) {
        case Variant::UpdateOnly:
            return "UpdateMesh";
        case Variant::WithTailCopy:
            return "UpdateMesh + copy of what is new (chunk tail, overview tail or halved whole)";
        default:
            return "baseline: UpdateMesh + copy of the whole chunk every frame";
    }
}

// What happened in a frame, for telling the slow frames apart.
enum FrameKind { Plain, ChunkGrowth, OverviewRebuild, Halving, KindCount };
// Indexed by FrameKind, so the names must stay in the order of the enumerators.
const char* const KindNames[KindCount] = {"plain append", "chunk storage regrown",
                                          "chunk closed / overview rebuilt", "overview halved"};

// ms and kind run in parallel, one entry per frame; main pairs them by index to split the times by
// kind. points is the running total handed over.
struct Frames {
    std::vector<double> ms;
    std::vector<FrameKind> kind;
    int chunkCloses = 0, overviewRebuilds = 0, halvings = 0;
    uint64_t points = 0;
};

// Builds a fresh scene and mesh and starts at the head of the pool, so every run sees the same
// stream. Each frame hands over points, times UpdateMesh with the variant's copy, then classifies
// the frame off the clock. The pool must not be empty, since the position in it wraps by its size.
Frames runFrames(Variant variant, const std::vector<LivePoint>& pool, int frames, double rate,
                 double fps, int pointLimit, AlignedBuffer& staging) {
    scene::Node root("root");
    scene::Node& chunks = root.addChild("pointcloudrender");
    scene::Node& overview = root.addChild("overview");
    display::HandOverList handOver;
    display::DisplayParameters display;
    display::LiveMesh mesh(chunks, overview, handOver, display, [&] { return pointLimit; });
    mesh.Start();

    Frames out;
    out.ms.reserve(frames);
    size_t poolAt = 0;
    // A chunkId of 0 stands for no chunk seen yet.
    uint64_t chunkId = 0, overviewContent = mesh.downSampleMesh()->contentId();
    size_t uploaded = 0, chunkCapacity = 0, overviewShown = 0;
    int downSample = mesh.downSampleCount();
    auto* stage = reinterpret_cast<LivePoint*>(staging.data());
    const size_t stageCapacity = staging.size() / sizeof(LivePoint);

    for (int f = 0; f < frames; ++f) {
        // The point thread's hand-over since the last frame (not timed).
        const auto due = static_cast<uint64_t>((f + 1) * rate / fps);
        // The total due comes from the frame number, so rounding never builds up: at 1000000
        // points/s and 60 frames/s the totals are 16666, 33333 and 50000, and the frames get
        // 16666, 16667 and 16667 points.
        size_t n = due - out.points;
        out.points = due;
        while (n > 0) {
            // A hand-over that reaches the end of the pool is split there and goes on from its
            // start.
            const size_t take = std::min(n, pool.size() - poolAt);
            handOver.append(pool.data() + poolAt, take);
            poolAt = (poolAt + take) % pool.size();
            n -= take;
        }

        const auto start = Clock::now();
        mesh.UpdateMesh();
        const scene::PointMesh* chunk = nullptr;
        // The last child is taken as the chunk being filled; before there is one, or while it has
        // no renderer, chunk stays null and the chunk copies are skipped.
        if (!chunks.children().empty() && chunks.children().back()->pointRenderer) {
            chunk = chunks.children().back()->pointRenderer->mesh.get();
        }
        if (variant == Variant::WithTailCopy) {
            // chunkId still holds the previous frame's chunk, as it is updated only after the
            // clock stops. A different id means none of this chunk has been copied yet.
            if (chunk && chunk->id() != chunkId) uploaded = 0;
            if (chunk && chunk->size() > uploaded) {
                const size_t count = std::min(chunk->size() - uploaded, stageCapacity);
                std::memcpy(stage, chunk->points().data() + uploaded, count * sizeof(LivePoint));
                uploaded = chunk->size();
            }
            // The overview: whole when its content is new (a halving), else its new tail.
            const auto& ov = mesh.downSampleMesh();
            // With unchanged content, an overview that grew from 1000 to 1200 points costs a copy
            // of 200; with new content all 1200 are copied.
            const size_t from = ov->contentId() != overviewContent ? 0 : overviewShown;
            if (ov->size() > from) {
                const size_t count = std::min(ov->size() - from, stageCapacity);
                std::memcpy(stage, ov->points().data() + from, count * sizeof(LivePoint));
            }
        } else if (variant == Variant::WithWholeChunkCopy && chunk) {
            // The copy starts at the chunk's first point each time, so its cost grows with the
            // chunk, up to the staging capacity.
            const size_t count = std::min(chunk->size(), stageCapacity);
            std::memcpy(stage, chunk->points().data(), count * sizeof(LivePoint));
        }
        out.ms.push_back(secondsSince(start) * 1e3);
        // Nothing reads the copied points, so this makes the compiler treat the staging memory as
        // used and keep the memcpy calls.
        keep(stage[0]);

        // Each frame gets one kind, and a later test below overrides an earlier one: a frame that
        // both regrows the chunk storage and halves the overview is filed under Halving.
        FrameKind kind = Plain;
        if (chunk && chunk->points().capacity() != chunkCapacity) {
            kind = ChunkGrowth;
            chunkCapacity = chunk->points().capacity();
        }
        if (chunk && chunk->id() != chunkId) {
            // The first chunk to appear replaces the 0 and closes nothing, so it is not counted.
            out.chunkCloses += chunkId != 0;
            chunkId = chunk->id();
        }
        // Both are compared because appended points change the size under the same content id,
        // while new content could happen to have the old size.
        if (mesh.downSampleMesh()->contentId() != overviewContent ||
            mesh.downSampleMesh()->size() != overviewShown) {
            ++out.overviewRebuilds;
            overviewContent = mesh.downSampleMesh()->contentId();
            overviewShown = mesh.downSampleMesh()->size();
            kind = OverviewRebuild;
        }
        if (mesh.downSampleCount() != downSample) {
            ++out.halvings;
            downSample = mesh.downSampleCount();
            kind = Halving;
        }
        out.kind.push_back(kind);
    }
    return out;
}

int main(int argc, char** argv) {
    std::cout << std::unitbuf;  // lines appear as they are printed, also into a pipe
    Options opt(argc, argv, Usage);
    const bool quick = opt.flag("--quick");
    const double seconds = opt.number("--seconds", quick ? 3 : 30);
    const double rate = opt.number("--rate", 1e6);
    const double fps = opt.number("--fps", 60);
    const int pointLimit = static_cast<int>(opt.integer("--point-limit", 1));
    const int reps = static_cast<int>(opt.integer("--reps", quick ? 1 : 3));
    const int cpu = static_cast<int>(opt.integer("--cpu", -1));
    opt.finish();

    // 30 s at 60 frames/s makes 1800 frames; a fraction of a frame is dropped.
    const int frames = static_cast<int>(seconds * fps);
    std::cout << "bench_update_mesh: " << frames << " frames at " << fps << " Hz, "
              << fixed(rate / fps, 0) << " points handed over per frame (" << rate / 1e6
              << " M points/s, " << seconds << " s of stream), pointLimitNum " << pointLimit
              << "; no GPU draw\n";

    // Points of the scan-like stream as the live view gets them.
    const ScanStream stream;
    std::vector<LivePoint> pool;
    {
        // The pool is capped at 4000000 points and runFrames reuses it: the default 30 s need
        // 30000000, so it is gone through seven and a half times. The + 1 asks for at least one
        // point even at a rate of 0.
        const auto scanned =
            stream.firstPoints(std::min<size_t>(4000000, static_cast<size_t>(rate * seconds) + 1));
        pool.reserve(scanned.size());
        for (const auto& p : scanned) pool.push_back(toLivePoint(p));
    }
    // Where the copies go, as a mapped GPU buffer would be: touched once up front.
    AlignedBuffer staging((display::LiveMesh::ChunkPoints + 2 * static_cast<size_t>(rate / fps) +
                           display::LiveMesh::OverviewPoints) *
                          sizeof(LivePoint));
    // Writing every page now keeps first-touch page faults out of the timed copies.
    std::memset(staging.data(), 0, staging.size());
    // A failed pin does not stop the run; the line below then shows CPU -1.
    const int pinned = pinToCpu(cpu);
    std::cout << "  main thread on CPU " << pinned << "; " << reps
              << " repetitions per variant, interleaved; per-frame figures over all of them\n";

    // The order matters: further down, medians[0] is read as UpdateMesh and medians[2] as the
    // baseline.
    const Variant variants[] = {Variant::UpdateOnly, Variant::WithTailCopy,
                                Variant::WithWholeChunkCopy};
    std::vector<Frames> runs[3];
    // Repetitions form the outer loop, so a slow spell of the machine is spread over the variants
    // instead of falling on one.
    for (int rep = 0; rep < reps; ++rep) {
        for (int v = 0; v < 3; ++v) {
            runs[v].push_back(runFrames(variants[v], pool, frames, rate, fps, pointLimit, staging));
        }
    }
    double medians[3] = {};
    for (int v = 0; v < 3; ++v) {
        // The main figures pool the frames of all repetitions, 5400 by default; the median of each
        // repetition is kept beside them to show how far the runs differ.
        std::vector<double> all, repMedians;
        for (const Frames& run : runs[v]) {
            all.insert(all.end(), run.ms.begin(), run.ms.end());
            repMedians.push_back(median(run.ms));
        }
        medians[v] = median(all);
        std::ostringstream list;
        for (size_t i = 0; i < repMedians.size(); ++i)
            list << (i ? " " : "") << fixed(repMedians[i], 3);
        // The event counts are taken from the first repetition alone, which needs --reps to be at
        // least 1.
        const Frames& first = runs[v].front();
        std::cout << "  " << variantName(variants[v]) << ":\n    median " << fixed(medians[v], 3)
                  << " ms  p99 " << fixed(percentile(all, 0.99), 3) << " ms  max "
                  << fixed(maximum(all), 3) << " ms  (median per repetition: " << list.str()
                  << ")\n    per run: " << first.chunkCloses << " chunk closes, "
                  << first.overviewRebuilds << " overview rebuilds, " << first.halvings
                  << " overview halvings\n";
        for (int k = 0; k < KindCount; ++k) {
            std::vector<double> of;
            for (const Frames& run : runs[v]) {
                for (size_t i = 0; i < run.ms.size(); ++i) {
                    if (run.kind[i] == k) of.push_back(run.ms[i]);
                }
            }
            // A kind that never occurred gets no line, rather than a median of 0.
            if (of.empty()) continue;
            std::cout << "    " << KindNames[k] << ": " << of.size() << " frames, median "
                      << fixed(median(of), 3) << " ms, max " << fixed(maximum(of), 3) << " ms\n";
        }
    }
    // This ratio is baseline over UpdateMesh, while the figure line at the end prints the inverse:
    // 0.2 ms against 2 ms shows as 10.0x here and 0.100 there.
    std::cout << "  ratio baseline / UpdateMesh, median frame: "
              << fixed(medians[2] / medians[0], 1) << "x\n";
    std::cout << "  target median <= 1 ms for UpdateMesh: "
              << (quick             ? "not judged in a quick run"
                  : medians[0] <= 1 ? "met"
                                    : "MISSED")
              << "\n";
    // The main thread's time per frame, for the summary of scripts/bench.
    std::cout << "figure: UpdateMesh main thread median per frame = " << fixed(medians[0], 3)
              << " ms (baseline UpdateMesh + whole chunk copy = " << fixed(medians[2], 3)
              << " ms, ratio " << fixed(medians[0] / medians[2], 3) << ")\n";
    return 0;
}

}  // namespace
}  // namespace tervalo::bench

int main(int argc, char** argv) { return tervalo::bench::main(argc, argv); }
