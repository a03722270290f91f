#pragma once

#include <functional>
#include <memory>

#include "display/display_parameters.hpp"
#include "display/hand_over_list.hpp"
#include "display/live_mesh.hpp"
#include "scene/node.hpp"

namespace tervalo::display {

// The live view of a run, on the main thread: the display parameters, the meshes built from the
// points handed over, the trajectory, and the display operations that apply to all of them.
class LiveCloudView {
public:
    struct Range {
        float low = 0, high = 0;
    };
    struct Point {
        float x = 0, y = 0, z = 0;
    };
    struct Wiring {
        scene::Node& chunks;    // parent of the chunks
        scene::Node& overview;  // shows the overview mesh
        std::function<int()> chunkBudget;
        // The cloud's height range (scene y) and the scanner's position (scene frame) now.
        std::function<Range()> heightRange;
        std::function<Point()> scannerPosition;
        // The user chose a new opacity (it is stored).
        std::function<void(float)> alphaChanged;
    };

    explicit LiveCloudView(Wiring wiring);

    // Start, before the first frame: the overview's renderer and, when the scene sets
    // `lineObject`, the trajectory's.
    void start();
    // Each frame: the height range, then the meshes from the points handed over since the last.
    void update();
    // The display side of clearing the live view: meshes and trajectory.
    void clear();
    void appendTrajectory(Point p);

    // Display operations: each applies to every chunk and the overview.
    void displayModeChange(int mode);
    void returnPointSize(float size);
    void returnAlpha(float value);
    void returnZPlat(float height);
    void returnZPlatRange(float extent);
    // The display box of half-width `halfWidth` around the scanner.
    void returnDisplayRange(float halfWidth);

    DisplayParameters display;
    HandOverList handOver;
    LiveMesh liveMesh;
    // The trajectory's vertices (scene frame); historyPathPointCount is its size.
    std::shared_ptr<scene::LineStrip> trajectory = std::make_shared<scene::LineStrip>();
    int historyPathPointCount = 0;
    scene::Node* lineObject = nullptr;

private:
    void takeHeightRange();

    std::function<Range()> heightRange_;
    std::function<Point()> scannerPosition_;
    std::function<void(float)> alphaChanged_;
};

}  // namespace tervalo::display
