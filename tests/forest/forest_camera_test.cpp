#include "forest/forest_camera.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "forest/forest_gestures.hpp"

namespace tervalo::forest {
namespace {

TEST(ForestCamera, ZoomIsClampedAfterEveryChange) {
    ForestCamera camera;
    // A pinch apart by far more than the size in one step stops at the zoom-in limit at once.
    camera.pinch(100.0f, 5000.0f);
    EXPECT_EQ(camera.size(), ForestCamera::MinSize);
    camera.zoomBy(-1.0f);
    EXPECT_EQ(camera.size(), ForestCamera::MinSize);
    camera.pinch(50000.0f, 10.0f);
    EXPECT_EQ(camera.size(), ForestCamera::MaxSize);
    camera.setSize(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(camera.size(), ForestCamera::MaxSize);
    // The zoom stick, frame by frame: 70 frames at 4 zoom out by one metre; at 5 it is still.
    camera.setSize(10.0f);
    for (int frame = 0; frame < 70; ++frame) camera.zoomStick(4.0f);
    EXPECT_NEAR(camera.size(), 11.0f, 1e-4);
    camera.zoomStick(5.0f);
    EXPECT_NEAR(camera.size(), 11.0f, 1e-4);
    EXPECT_NEAR(camera.markerScale(), 11.0f / 40.0f, 1e-6);
}

TEST(ForestCamera, ScreenPointsAndPanFollowTheHeading) {
    ForestCamera camera;
    camera.setSize(10.0f);
    camera.centreOn(2.0f, 3.0f);
    // An 800 x 800 view 20 m high: the centre is the camera's, the top edge 10 m ahead (+z).
    glm::vec2 p = camera.screenToMap(400, 400, 800, 800);
    EXPECT_NEAR(p.x, 2.0f, 1e-3);
    EXPECT_NEAR(p.y, 3.0f, 1e-3);
    p = camera.screenToMap(800, 0, 800, 800);
    EXPECT_NEAR(p.x, 12.0f, 1e-3);
    EXPECT_NEAR(p.y, 13.0f, 1e-3);
    // Turned 90 degrees, the screen's up points along +x; the scene camera shows the same.
    camera.setHeading(90.0f);
    p = camera.screenToMap(400, 0, 800, 800);
    EXPECT_NEAR(p.x, 12.0f, 1e-3);
    EXPECT_NEAR(p.y, 3.0f, 1e-3);
    for (const glm::vec2 pixel : {glm::vec2{100, 700}, glm::vec2{799, 1}}) {
        const glm::vec3 world = camera.camera().screenToWorld(pixel.x, pixel.y, 800, 800);
        const glm::vec2 map = camera.screenToMap(pixel.x, pixel.y, 800, 800);
        EXPECT_NEAR(world.x, map.x, 1e-3);
        EXPECT_NEAR(world.z, map.y, 1e-3);
    }
    // A drag moves the map with the finger by (pixels / 800) x size: right by 400 pixels at
    // size 10 takes the centre 5 m to the left; down by 200 pixels takes it 2.5 m ahead.
    camera.setHeading(0.0f);
    camera.pan({400.0f, 0.0f});
    EXPECT_NEAR(camera.centre().x, -3.0f, 1e-4);
    camera.pan({0.0f, 200.0f});
    EXPECT_NEAR(camera.centre().y, 5.5f, 1e-4);
    // Turned 90 degrees, the same drag right moves the centre along -z.
    camera.setHeading(90.0f);
    camera.pan({400.0f, 0.0f});
    EXPECT_NEAR(camera.centre().x, -3.0f, 1e-4);
    EXPECT_NEAR(camera.centre().y, 10.5f, 1e-4);
}

// Frames of touch, y up as the platform reports them.
camera::InputFrame touches(std::initializer_list<glm::vec2> fingers) {
    camera::InputFrame frame;
    int id = 0;
    for (const glm::vec2 p : fingers) frame.touches.push_back({id++, p, camera::TouchPhase::Moved});
    return frame;
}

TEST(ForestGestures, OneFingerPansTwoPinchAndArmedOrOverAControlNothingMoves) {
    ForestCamera camera;
    camera.setSize(10);
    ForestGestures gestures;
    gestures.apply(touches({{100, 100}}), camera, false, nullptr);  // the gesture begins
    gestures.apply(touches({{180, 100}}), camera, false, nullptr);
    EXPECT_NEAR(camera.centre().x, -1.0f, 1e-4);  // 80 px / 800 x 10 m, against the finger
    // Two fingers spreading by 140 pixels zoom in by 2 m; their centre stays.
    gestures.apply(touches({{100, 100}, {200, 100}}), camera, false, nullptr);
    gestures.apply(touches({{30, 100}, {270, 100}}), camera, false, nullptr);
    EXPECT_NEAR(camera.size(), 8.0f, 1e-4);
    EXPECT_NEAR(camera.centre().x, -1.0f, 1e-4);
    // Armed: neither pan nor zoom.
    gestures.apply(touches({{0, 100}, {400, 100}}), camera, true, nullptr);
    EXPECT_NEAR(camera.size(), 8.0f, 1e-4);
    // A drag that began on a control moves nothing.
    struct Everywhere final : camera::PointerOverUi {
        bool pointerOverUi(const camera::Touch&) const override { return true; }
    } overUi;
    gestures.apply({}, camera, false, &overUi);
    gestures.apply(touches({{100, 100}}), camera, false, &overUi);
    gestures.apply(touches({{300, 100}}), camera, false, &overUi);
    EXPECT_NEAR(camera.centre().x, -1.0f, 1e-4);
}

}  // namespace
}  // namespace tervalo::forest
