#pragma once

#include <gtest/gtest.h>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "camera/view_cameras.hpp"

// The live view's cameras with a host of flags the tests set, ticked frame by frame.
namespace tervalo::camera::testing {

inline constexpr float Eps = 1e-3f;

inline void expectNear(const glm::vec3& actual, const glm::vec3& expected, float eps = Eps) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

struct FakeHost : CameraHost {
    bool playing = false, follow = false, panHeld = false, live = true;
    float stick = 5;
    glm::vec2 panDown{0.0f};
    int leftFollow = 0, recentred = 0;
    std::vector<float> pinchedFov;

    bool isPlaying() const override { return playing; }
    bool liveViewShown() const override { return live; }
    bool followDevice() const override { return follow; }
    void leaveFollowMode() override { follow = false, ++leftFollow; }
    float zoomStick() const override { return stick; }
    bool panStickHeld() const override { return panHeld; }
    glm::vec2 panStickPointerDown() const override { return panDown; }
    void panStickRecentre() override { ++recentred; }
    void fieldOfViewPinched(float degrees) override { pinchedFov.push_back(degrees); }
};

struct OverUi : PointerOverUi {
    bool over = false;
    bool pointerOverUi(const Touch&) const override { return over; }
};

// The live view's cameras in a scene of their own, ticked frame by frame.
struct Rig {
    FakeHost host;
    SharedValue<LivePose> pose;
    SharedValue<CloudExtent> extent;
    scene::Node root{"scene"};
    ViewCameras cams{{host, pose, extent, root}};
    scene::Camera shown;

    Rig() { cams.Start(); }
    void frame() {
        cams.Update();
        cams.afterFrame(shown);
    }
    TPSmove& tps() { return cams.tpsmove; }
    // Two fingers go down at a gap of `from` pixels, then spread to `to` in the next frame.
    void pinch(float from, float to) {
        cams.input.fingerDown(1, {500 - from / 2, 300});
        cams.input.fingerDown(2, {500 + from / 2, 300});
        frame();
        cams.input.fingerMove(1, {500 - to / 2, 300});
        cams.input.fingerMove(2, {500 + to / 2, 300});
        frame();
    }
    // One finger drags from `from` to `to` over a frame and lifts; two frames let it end.
    void drag(glm::vec2 from, glm::vec2 to) {
        cams.input.fingerDown(0, from);
        frame();
        cams.input.fingerMove(0, to);
        frame();
        cams.input.fingerUp(0, to);
        frame();
        frame();
    }
    void liftAll() {
        cams.input.fingerUp(1, {0, 0});
        cams.input.fingerUp(2, {0, 0});
        frame();
        frame();
    }
};

}  // namespace tervalo::camera::testing
