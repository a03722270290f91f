// Frame time of the live view, rendered off-screen by the real renderer: a structured cloud of
// 1 M and 5 M points (floor, walls, boxes, a tree line) in each colour mode, with eye-dome
// lighting on and off. The headline figure per size is the frame time with the lighting on; its
// baseline is the same frame with the lighting off (the pass-through), so the ratio is what the
// one full-screen pass costs.

#include <QGuiApplication>
#include <cmath>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "display/display_parameters.hpp"
#include "display/edl_camera.hpp"
#include "platform/render/offscreen_renderer.hpp"
#include "scene/camera.hpp"
#include "scene/node.hpp"

namespace tervalo::bench {
namespace {

const char* const Usage =
    R"(bench_render_frames: off-screen frame time per colour mode, eye-dome lighting on and off.
  --sizes LIST     point counts, comma-separated (default 1000000,5000000; --quick 100000,300000)
  --width N        frame width (default 1280)
  --height N       frame height (default 720)
  --frames N       timed frames per case (default 7; --quick 3)
  --point-size S   the _PointSize parameter (default 2)
  --quick          small sizes, for a smoke run
)";

// Points on the surfaces of a 40 x 3 x 30 m building-like scene with noise, colours and an
// intensity that varies by surface, so that depth edges are everywhere.
std::vector<LivePoint> structuredCloud(size_t n) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::normal_distribution<float> noise(0.0f, 0.01f);
    std::vector<LivePoint> points;
    points.reserve(n);
    while (points.size() < n) {
        const float pick = unit(random);
        float x = unit(random) * 40 - 20, y = 0, z = unit(random) * 30 - 15, intensity = 0.6f;
        if (pick < 0.4f) {  // floor
            intensity = 0.3f + 0.2f * unit(random);
        } else if (pick < 0.7f) {  // walls every 8 m along x
            x = std::round(x / 8) * 8;
            y = unit(random) * 3;
            intensity = 0.8f;
        } else if (pick < 0.9f) {  // 1 m boxes on a 5 m grid
            const float cx = std::round(x / 5) * 5 + 2.5f, cz = std::round(z / 5) * 5 + 2.5f;
            x = cx + unit(random) - 0.5f, z = cz + (unit(random) < 0.5f ? -0.5f : 0.5f);
            y = unit(random);
            intensity = 1.0f;
        } else {  // trees: trunks on a line
            const float cx = std::round(x / 3) * 3;
            const float a = unit(random) * 6.2832f;
            x = cx + 0.2f * std::cos(a), z = 14 + 0.2f * std::sin(a), y = unit(random) * 6;
            intensity = 0.4f;
        }
        points.push_back({x + noise(random), y + noise(random), z + noise(random),
                          0.3f + 0.7f * unit(random), 0.5f, 0.2f + 0.5f * intensity, intensity});
    }
    return points;
}

std::vector<size_t> parseSizes(const std::string& text) {
    std::vector<size_t> sizes;
    size_t at = 0;
    while (at < text.size()) {
        const size_t comma = text.find(',', at);
        sizes.push_back(std::stoull(text.substr(at, comma - at)));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return sizes;
}

std::string millions(size_t n) {
    return n % 1000000 == 0 ? std::to_string(n / 1000000) + "M" : fixed(double(n) / 1e6, 2) + "M";
}

int run(int argc, char** argv) {
    Options opt(argc, argv, Usage);
    const bool quick = opt.flag("--quick");
    const auto sizes = parseSizes(opt.text("--sizes", quick ? "100000,300000" : "1000000,5000000"));
    const QSize frame(static_cast<int>(opt.integer("--width", 1280)),
                      static_cast<int>(opt.integer("--height", 720)));
    const int frames = static_cast<int>(opt.integer("--frames", quick ? 3 : 7));
    const float pointSize = static_cast<float>(opt.number("--point-size", 2));
    opt.finish();

    render::OffscreenRenderer renderer;
    if (!renderer.isValid()) {
        std::cerr << "bench_render_frames: no OpenGL 3.3 / ES 3.0 context\n";
        return 1;
    }
    std::cout << "bench_render_frames: " << frame.width() << "x" << frame.height()
              << ", point size " << pointSize << ", median of " << frames
              << " frames per case, OpenGL " << renderer.format().majorVersion() << "."
              << renderer.format().minorVersion() << "\n";

    std::vector<std::string> headlines;
    for (const size_t n : sizes) {
        scene::Node root("root");
        scene::Node& cloud = root.addChild("cloud");
        auto mesh = std::make_shared<scene::PointMesh>();
        mesh->assign(structuredCloud(n));
        cloud.pointRenderer = scene::PointRenderer{mesh, {}};
        scene::Camera camera;
        camera.fitBox({-20, 0, -15}, {20, 6, 15});
        display::Edl::EdlCamera edl(&camera, &camera);
        display::DisplayParameters display;
        display.pointSize = pointSize;
        display.minAxisValue = 0, display.maxAxisValue = 6;

        std::cout << "  " << millions(n) << " points:\n";
        double onIntensity = 0, offIntensity = 0;
        for (int mode = 0; mode < 4; ++mode) {
            display.displayModeValue = mode;
            cloud.pointRenderer->material = display.materialForCurrentMode();
            // On and off frames alternate, so that a machine busy with something else slows
            // both alike.
            edl._edlOn = false;
            const auto off = edl.postProcess();
            edl._edlOn = true;
            const auto on = edl.postProcess();
            renderer.renderFrame(root, camera, frame, off);  // uploads, builds the programs
            renderer.renderFrame(root, camera, frame, on);
            std::vector<double> ms[2];
            for (int f = 0; f < frames; ++f) {
                for (const int lit : {0, 1}) {
                    const auto start = Clock::now();
                    renderer.renderFrame(root, camera, frame, lit ? on : off);
                    ms[lit].push_back(secondsSince(start) * 1000);
                }
            }
            const double medians[2] = {median(ms[0]), median(ms[1])};
            std::cout << "    " << display::ModeShaders[size_t(mode)] << ": lighting off "
                      << fixed(medians[0], 1) << " ms, on " << fixed(medians[1], 1)
                      << " ms, on/off " << fixed(medians[1] / medians[0], 3) << "\n";
            if (mode == 1) onIntensity = medians[1], offIntensity = medians[0];
        }
        headlines.push_back("figure: edl on/off frame time, " + millions(n) + " points = " +
                            fixed(onIntensity, 1) + " ms (baseline edl off frame time, " +
                            millions(n) + " points = " + fixed(offIntensity, 1) + " ms, ratio " +
                            fixed(onIntensity / offIntensity, 3) + ")");
    }
    std::cout << "  (figures in the intensity mode, the default; target ratio <= 1.15)\n";
    for (const auto& line : headlines) std::cout << line << "\n";
    return 0;
}

}  // namespace
}  // namespace tervalo::bench

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    return tervalo::bench::run(argc, argv);
}
