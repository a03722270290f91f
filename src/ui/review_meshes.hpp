#pragma once

#include <vector>

#include "common/live_point.hpp"
#include "files/point_buffer.hpp"
#include "files/review_display.hpp"
#include "files/review_reader.hpp"
#include "scene/node.hpp"

namespace tervalo::ui {

// The saved-run viewer's scene side (BinaryWR): the shown points of a run on the node
// "FilePoint" and its path on "filePath", both children of the scene root, found again by
// these names. The path is drawn as white points along the trajectory. Main thread only.
class BinaryWR {
public:
    explicit BinaryWR(scene::Node& root) : root_(root) {}

    // The shown points as a new "FilePoint" with the look's material; replaces the old one.
    void displayFilePoint(std::vector<LivePoint> points, const files::ReviewLook& look);
    // The shown points replaced in place (after a crop or an undo); the material stays.
    void showPoints(std::vector<LivePoint> points);
    // The path as "filePath"; replaces the old one. No positions, no node.
    void displayFilePath(const std::vector<files::PathPosition>& positions);
    // Both nodes destroyed and their meshes freed.
    void bwPointClear();
    // The look's shader and float parameters on "FilePoint".
    void applyLook(const files::ReviewLook& look);
    void showPath(bool shown);
    // Hidden while the live view shows, shown while the viewer is open.
    void setShown(bool shown);

    // The two nodes' names.
    static constexpr char FilePointNode[] = "FilePoint";
    static constexpr char FilePathNode[] = "filePath";
    scene::Node* filePoint() { return root_.find(FilePointNode); }
    scene::Node* filePath() { return root_.find(FilePathNode); }

    // The points as the scene's meshes hold them.
    static std::vector<LivePoint> toLivePoints(const files::PointBuffer& points) {
        return points.toVector();
    }
    static scene::Material material(const files::ReviewLook& look);

private:
    void destroy(const char* name);
    scene::Node& root_;
    bool shown_ = true;
    bool pathShown_ = true;
};

}  // namespace tervalo::ui
