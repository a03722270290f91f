// GPU upload of the live view: a stream handed to the live mesh builder frame by frame, each
// frame synchronized into the real renderer, which sends the GPU what it lacks. The figure is
// the bytes sent per byte of the admitted points (both as 16-byte GPU vertices). The baseline,
// counted in the same run, is what uploading the overview whole at every chunk drop costs.

#include <QGuiApplication>
#include <algorithm>
#include <iostream>
#include <random>
#include <vector>

#include "bench_support.hpp"
#include "display/display_parameters.hpp"
#include "display/hand_over_list.hpp"
#include "display/live_mesh.hpp"
#include "platform/render/offscreen_renderer.hpp"
#include "scene/camera.hpp"
#include "scene/node.hpp"

namespace tervalo::bench {
namespace {

const char* const Usage = R"(bench_render_upload: bytes sent to the GPU per admitted byte.
  --seconds S      simulated stream time (default 60; --quick 4)
  --rate N         admitted points per second (default 2600000)
  --fps N          frames per second (default 60)
  --point-limit N  full-density chunks kept (the pointLimitNum setting; default 1)
  --quick          small sizes, for a smoke run
)";

int run(int argc, char** argv) {
    Options opt(argc, argv, Usage);
    const bool quick = opt.flag("--quick");
    const double seconds = opt.number("--seconds", quick ? 4 : 60);
    const double rate = opt.number("--rate", 2600000);
    const double fps = opt.number("--fps", 60);
    const int pointLimit = static_cast<int>(opt.integer("--point-limit", 1));
    opt.finish();

    render::OffscreenRenderer renderer;
    if (!renderer.isValid()) {
        std::cerr << "bench_render_upload: no OpenGL 3.3 / ES 3.0 context\n";
        return 1;
    }

    // A pool of points to hand over again and again; their values do not matter here.
    std::vector<LivePoint> pool(1 << 20);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (LivePoint& p : pool)
        p = {unit(random) * 50, unit(random) * 3, unit(random) * 50, 1, 1, 1, 1};

    scene::Node root("root");
    scene::Node& chunks = root.addChild("pointcloudrender");
    scene::Node& overview = root.addChild("overview");
    display::HandOverList handOver;
    display::DisplayParameters display;
    display::LiveMesh mesh(chunks, overview, handOver, display, [&] { return pointLimit; });
    mesh.Start();
    const scene::Camera camera;

    const int frames = static_cast<int>(seconds * fps);
    uint64_t admitted = 0, poolAt = 0;
    // The overview as the renderer saw it, and what it cost: sent by us, or whole each time.
    uint64_t shownContent = mesh.downSampleMesh()->contentId();
    size_t shownSize = 0;
    uint64_t overviewSent = 0, overviewWhole = 0, overviewRebuilds = 0, halvings = 0;
    int downSample = mesh.downSampleCount();
    const auto start = Clock::now();
    for (int f = 0; f < frames; ++f) {
        const auto due = static_cast<uint64_t>((f + 1) * rate / fps);
        for (uint64_t n = due - admitted; n > 0;) {
            const size_t take = std::min<uint64_t>(n, pool.size() - poolAt);
            handOver.append(pool.data() + poolAt, take);
            poolAt = (poolAt + take) % pool.size();
            n -= take;
        }
        admitted = due;
        mesh.UpdateMesh();

        const scene::PointMesh& shown = *mesh.downSampleMesh();
        if (shown.contentId() != shownContent || shown.size() != shownSize) {
            const bool whole = shown.contentId() != shownContent;
            overviewSent += whole ? shown.size() : shown.size() - shownSize;
            overviewWhole += shown.size();
            ++overviewRebuilds;
            shownContent = shown.contentId();
            shownSize = shown.size();
        }
        if (mesh.downSampleCount() != downSample) ++halvings, downSample = mesh.downSampleCount();
        renderer.renderFrame(root, camera, QSize());
    }
    const double elapsed = secondsSince(start);
    const uint64_t uploaded = renderer.stats().totalUploadedPoints;
    // Points handed over but still waiting for a batch were never meant to be sent.
    const uint64_t meshed = admitted - handOver.size();
    const uint64_t baseline = uploaded - overviewSent + overviewWhole;
    const double figure = double(uploaded) / double(meshed);
    const double baselineFigure = double(baseline) / double(meshed);

    std::cout << "bench_render_upload: " << fixed(seconds, 0) << " s at " << fixed(rate / 1e6, 2)
              << " M points/s, " << fixed(fps, 0) << " frames/s, point limit " << pointLimit << " ("
              << fixed(elapsed, 1) << " s to run)\n"
              << "  admitted " << meshed << " points (" << meshed * 16 / 1000000
              << " MB as GPU vertices), sent " << uploaded << " (" << uploaded * 16 / 1000000
              << " MB)\n"
              << "  overview shown anew " << overviewRebuilds << " times, halved " << halvings
              << " times: sent " << overviewSent << " points of it, whole each time would be "
              << overviewWhole << "\n"
              << "  target <= 1.1 over 60 s: "
              << (seconds < 60    ? "not judged (shorter run: the halvings weigh more)"
                  : figure <= 1.1 ? "met"
                                  : "NOT met")
              << "\n";
    std::cout << "figure: gpu bytes per admitted byte = " << fixed(figure, 3)
              << " x (baseline gpu bytes per admitted byte, overview sent whole at each drop = "
              << fixed(baselineFigure, 3) << " x, ratio " << fixed(figure / baselineFigure, 3)
              << ")\n";
    return 0;
}

}  // namespace
}  // namespace tervalo::bench

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    return tervalo::bench::run(argc, argv);
}
