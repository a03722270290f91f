/*
 * Builds, restyles, hides and removes the point node and the path node of a saved run under the
 * scene root. The nodes are looked up by name on each call and not held as pointers, so nothing
 * dangles after a clear. The two visibility flags outlive the nodes, so a node built while the
 * viewer is hidden starts inactive.
 */
#include "ui/review_meshes.hpp"

#include <memory>
#include <string>

#include "scene/line_strip.hpp"

namespace tervalo::ui {

scene::Material BinaryWR::material(const files::ReviewLook& look) {
    scene::Material m{std::string(look.shader())};
    for (const auto& [name, value] : look.shaderFloats()) m.setFloat(name, value);
    return m;
}

void BinaryWR::destroy(const char* name) {
    const auto& children = root_.children();
    // Runs backwards so that a removal cannot shift the children still to be visited. The test
    // comes before the decrement: with three children i takes 2, 1 and 0, and the unsigned index
    // is not used below zero.
    for (size_t i = children.size(); i-- > 0;) {
        if (children[i]->name == name) root_.destroyChild(i);
    }
}

void BinaryWR::displayFilePoint(std::vector<LivePoint> points, const files::ReviewLook& look) {
    destroy(FilePointNode);
    scene::Node& node = root_.addChild(FilePointNode);
    node.active = shown_;
    auto mesh = std::make_shared<scene::PointMesh>();
    mesh->assign(std::move(points));
    node.pointRenderer = scene::PointRenderer{std::move(mesh), material(look)};
}

void BinaryWR::showPoints(std::vector<LivePoint> points) {
    scene::Node* node = filePoint();
    // Before the first displayFilePoint and after bwPointClear there is no node, and the points
    // are dropped.
    if (!node || !node->pointRenderer || !node->pointRenderer->mesh) return;
    node->pointRenderer->mesh->assign(std::move(points));
}

void BinaryWR::displayFilePath(const std::vector<files::PathPosition>& positions) {
    destroy(FilePathNode);
    if (positions.empty()) return;
    // The path as the live trajectory is drawn.
    std::vector<glm::vec3> points;
    points.reserve(positions.size());
    for (const files::PathPosition& p : positions) points.emplace_back(p.x, p.y, p.z);
    scene::Node& node = root_.addChild(FilePathNode);
    node.active = shown_ && pathShown_;
    auto line = std::make_shared<scene::LineStrip>();
    line->assign(std::move(points));
    node.lineRenderer = scene::trajectoryLine(std::move(line));
}

void BinaryWR::bwPointClear() {
    destroy(FilePathNode);
    destroy(FilePointNode);
}

void BinaryWR::applyLook(const files::ReviewLook& look) {
    scene::Node* node = filePoint();
    if (!node || !node->pointRenderer) return;
    node->pointRenderer->material = material(look);
}

void BinaryWR::showPath(bool shown) {
    pathShown_ = shown;
    // While the viewer is hidden the choice is only stored; setShown(true) applies it to the path.
    if (scene::Node* node = filePath()) node->active = shown_ && pathShown_;
}

void BinaryWR::setShown(bool shown) {
    shown_ = shown;
    if (scene::Node* node = filePoint()) node->active = shown;
    if (scene::Node* node = filePath()) node->active = shown && pathShown_;
}

}  // namespace tervalo::ui
