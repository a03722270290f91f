// The saved-run viewer's polygon crop, files::cropPoints (the blocked even-odd test and the copy
// of the kept points), on a cloud with a 16-vertex polygon drawn over it, against PCL's
// isXYPointIn2DXYPolygon cropping the same points. Then an undo, which hands back the mesh from
// before the crop instead of computing it again.

#include <cmath>
#include <iostream>
#include <optional>
#include <random>
#include <vector>

#include "bench_support.hpp"
#include "files/crop_stack.hpp"
#include "files/polygon_crop.hpp"
#include "files/run_in_chunks.hpp"
#include "pcl_point_in_polygon.hpp"

namespace tervalo::bench {
namespace {

const char* const Usage = R"(bench_crop: files::cropPoints against PCL's isXYPointIn2DXYPolygon.
  --points N     points of the cloud (default 10000000; --quick 1000000)
  --vertices N   vertices of the polygon (default 16)
  --reps N       repetitions of each crop, ours and PCL's (default 5; --quick 1)
  --quick        small sizes, for a smoke run
)";

constexpr double TargetMpointsPerSecond = 150;

// A cloud of a 100 m x 100 m site, 0 to 20 m high, with colours from bytes.
std::vector<LivePoint> makeCloud(size_t n) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> ground(-50.0f, 50.0f), height(0.0f, 20.0f);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<LivePoint> points(n);
    for (LivePoint& p : points) {
        p = {ground(rng),        height(rng),        ground(rng),       byte(rng) / 255.0f,
             byte(rng) / 255.0f, byte(rng) / 255.0f, byte(rng) / 255.0f};
    }
    return points;
}

// A star-like polygon over the middle of the site, as a user taps it: radius alternating
// between 35 m and 20 m, so it is not convex.
std::vector<CropVertex> makePolygon(int vertices) {
    std::vector<CropVertex> polygon;
    for (int i = 0; i < vertices; ++i) {
        const double a = 2 * M_PI * i / vertices;
        const double r = i % 2 ? 20.0 : 35.0;
        polygon.push_back({float(r * std::cos(a)), CropVertexHeight, float(r * std::sin(a))});
    }
    return polygon;
}

int main(int argc, char** argv) {
    Options opt(argc, argv, Usage);
    const bool quick = opt.flag("--quick");
    const auto n = size_t(opt.integer("--points", quick ? 1000000 : 10000000));
    const int vertices = int(opt.integer("--vertices", 16));
    const int reps = int(opt.integer("--reps", quick ? 1 : 5));
    opt.finish();

    const std::vector<LivePoint> cloud = makeCloud(n);
    const std::vector<CropVertex> polygon = makePolygon(vertices);
    std::cout << "bench_crop: " << n << " points, " << vertices << "-vertex polygon, " << reps
              << " repetitions\n";

    // Ours and PCL's interleaved, repetition by repetition.
    const bool havePcl = PclPointInPolygon::available();
    std::optional<PclPointInPolygon> pcl;
    if (havePcl) pcl.emplace(cloud, polygon);
    std::vector<double> ours, theirs;
    size_t keptOurs = 0, keptPcl = 0;
    for (int r = 0; r < reps; ++r) {
        auto start = Clock::now();
        files::CropResult result = files::cropPoints(cloud, polygon, false);
        ours.push_back(secondsSince(start));
        keptOurs = result.kept.size();
        keep(result.kept.data());
        if (!pcl) continue;
        start = Clock::now();
        std::vector<LivePoint> kept = pcl->cropOutside();
        theirs.push_back(secondsSince(start));
        keptPcl = kept.size();
        keep(kept.data());
    }
    const size_t threads = files::workersUpTo(files::SavedRunWorkers);
    const double oursRate = n / median(ours) / 1e6;
    std::cout << "  files::cropPoints (" << threads << " threads): median "
              << fixed(median(ours) * 1e3, 1) << " ms, " << fixed(oursRate, 1)
              << " M points/s, kept " << keptOurs << "\n";

    // The scalar reference on the same points: the blocked test must give its answers exactly.
    size_t mismatches = 0;
    for (size_t k = 0; k < n; k += 7) {
        const bool inside = files::IsPointInPolygon(cloud[k], polygon);
        std::vector<uint8_t> mark(1);
        files::markInsidePolygon(std::span(cloud).subspan(k, 1), polygon, mark);
        mismatches += mark[0] != uint8_t(inside);
    }
    std::cout << "  blocked test against IsPointInPolygon on every 7th point: " << mismatches
              << " differ\n";

    // Undo: the crop stack hands the mesh from before the crop back.
    files::CropStack stack;
    stack.setShown(files::PointBuffer::copyOf(cloud));
    for (const CropVertex& v : polygon) stack.ContinueDrawingPolygon(v.x, v.z);
    stack.StopDrawingPolygon();
    const auto undoStart = Clock::now();
    stack.returnCropMesh();
    const double undoMs = secondsSince(undoStart) * 1e3;
    std::cout << "  undo after the crop: " << fixed(undoMs, 3) << " ms for " << stack.shown().size()
              << " points (a swap)\n";

    if (!pcl) {
        std::cout << "  PCL not built in: baseline skipped\n";
        std::cout << "figure: crop_points " << threads << " threads = " << fixed(oursRate, 1)
                  << " Mpoints/s (baseline pcl_isXYPointIn2DXYPolygon = skipped)\n";
        return 0;
    }
    const double pclRate = n / median(theirs) / 1e6;
    std::cout << "  PCL isXYPointIn2DXYPolygon (1 thread, a loop over the points): median "
              << fixed(median(theirs) * 1e3, 1) << " ms, " << fixed(pclRate, 1)
              << " M points/s, kept " << keptPcl
              << " (the two rules differ only for points exactly on an edge)\n";
    std::cout << "  target >= " << TargetMpointsPerSecond << " M points/s: "
              << (quick                                ? "not judged in a quick run"
                  : oursRate >= TargetMpointsPerSecond ? "met"
                                                       : "MISSED")
              << "\n";
    std::cout << "figure: crop_points " << threads << " threads = " << fixed(oursRate, 1)
              << " Mpoints/s (baseline pcl_isXYPointIn2DXYPolygon 1 thread = " << fixed(pclRate, 1)
              << " Mpoints/s, ratio " << fixed(oursRate / pclRate, 2) << ")\n";
    return 0;
}

}  // namespace
}  // namespace tervalo::bench

int main(int argc, char** argv) { return tervalo::bench::main(argc, argv); }
