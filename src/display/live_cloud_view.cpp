/*
 * Holds the display state of the live view and passes changes on to the meshes. A setter stores
 * its value in `display`, from which later chunks get their material, and also sets it on the
 * existing renderers, so old and new chunks look alike. Points arrive through handOver, which
 * update() lets liveMesh drain.
 */
#include "display/live_cloud_view.hpp"

#include <string>

#include "logging/logger.hpp"

namespace tervalo::display {

// liveMesh keeps references to handOver and display, so both must stay declared before it in the
// class. The two nodes are also held by reference and must outlive this object.
LiveCloudView::LiveCloudView(Wiring wiring)
    : liveMesh(wiring.chunks, wiring.overview, handOver, display, std::move(wiring.chunkBudget)),
      heightRange_(std::move(wiring.heightRange)),
      scannerPosition_(std::move(wiring.scannerPosition)),
      alphaChanged_(std::move(wiring.alphaChanged)) {
    // The parent node gets a renderer with an empty mesh of its own; the operations on all
    // renderers reach it as well as the chunks.
    wiring.chunks.pointRenderer = scene::PointRenderer{
        std::make_shared<scene::PointMesh>(), scene::Material(std::string(ModeShaders[0]))};
}

void LiveCloudView::start() {
    liveMesh.Start();
    // White, 0.05 m wide, in world space, with the border that lets it read on the cloud; the
    // renderer never culls lines.
    if (lineObject) lineObject->lineRenderer = scene::trajectoryLine(trajectory);
}

void LiveCloudView::update() {
    // The range comes first because UpdateMesh may build materials from `display`, for a new chunk
    // or, in mode 3, for all renderers.
    takeHeightRange();
    liveMesh.UpdateMesh();
}

void LiveCloudView::takeHeightRange() {
    const Range r = heightRange_();
    display.maxAxisValue = r.high;
    display.minAxisValue = r.low;
}

void LiveCloudView::clear() {
    liveMesh.clear();
    // The trajectory goes with the cloud.
    trajectory->clear();
    historyPathPointCount = 0;
}

void LiveCloudView::appendTrajectory(Point p) {
    trajectory->append({p.x, p.y, p.z});
    historyPathPointCount = static_cast<int>(trajectory->size());
}

void LiveCloudView::displayModeChange(int mode) {
    static constexpr const char* Lines[] = {"[PCRLog]changeRGB", "[PCRLog]changeIntensity",
                                            "[PCRLog]changeMono", "[PCRLog]changeAxis"};
    // Guards the index into Lines; a mode outside 0 to 3 changes nothing.
    if (mode < 0 || mode > 3) return;
    logging::info(Lines[mode]);
    display.displayModeValue = mode;
    // Refreshed here so that the rebuilt materials carry the current range, not that of the last
    // frame.
    takeHeightRange();
    liveMesh.applyDisplayToAll();
}

void LiveCloudView::returnPointSize(float size) {
    display.pointSize = size;
    liveMesh.setFloatOnAll("_PointSize", size);
}

void LiveCloudView::returnAlpha(float value) {
    display.alpha = value;
    liveMesh.setFloatOnAll("_Alpha", value);
    if (alphaChanged_) alphaChanged_(value);
}

void LiveCloudView::returnZPlat(float height) {
    display.zPlat = height;
    liveMesh.setFloatOnAll("_zPlat", height);
}

void LiveCloudView::returnZPlatRange(float extent) {
    display.zPlatRange = extent;
    liveMesh.setFloatOnAll("_zPlatRange", extent);
}

void LiveCloudView::returnDisplayRange(float d) {
    display.displayRange = d;
    // The position is read once, so the box stays where the scanner was at this call. With x = 2
    // and d = 5 it spans -3 to 7.
    const Point p = scannerPosition_();
    display.rangeMaxX = p.x + d, display.rangeMinX = p.x - d;
    display.rangeMaxY = p.y + d, display.rangeMinY = p.y - d;
    display.rangeMaxZ = p.z + d, display.rangeMinZ = p.z - d;
    liveMesh.setFloatOnAll("_displayMaxX", display.rangeMaxX);
    liveMesh.setFloatOnAll("_displayMinX", display.rangeMinX);
    liveMesh.setFloatOnAll("_displayMaxY", display.rangeMaxY);
    liveMesh.setFloatOnAll("_displayMinY", display.rangeMinY);
    liveMesh.setFloatOnAll("_displayMaxZ", display.rangeMaxZ);
    liveMesh.setFloatOnAll("_displayMinZ", display.rangeMinZ);
}

}  // namespace tervalo::display
