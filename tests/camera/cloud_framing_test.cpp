#include "camera/cloud_framing.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <glm/geometric.hpp>

#include "camera/euler.hpp"
#include "camera_rig.hpp"

namespace tervalo::camera {
namespace {

using testing::Eps;
using testing::expectNear;
using testing::Rig;

CloudExtent box(const glm::vec3& lo, const glm::vec3& hi) {
    CloudExtent e;
    e.getAxis = true;
    e.minAxisX = lo.x, e.minAxisY = lo.y, e.minAxisZ = lo.z;
    e.maxAxisX = hi.x, e.maxAxisY = hi.y, e.maxAxisZ = hi.z;
    return e;
}

void frames(Rig& rig, int n) {
    for (int i = 0; i < n; ++i) rig.frame();
}

// The camera looks at the pivot from the orbit distance.
void expectLookingAtPivot(TPSmove& t) {
    expectNear(t.TPVcamera.position + t.CameraDistence * forwardOf(t.TPVcamera.rotation),
               t.FollowObject.position);
}

TEST(CloudFraming, FramesABoxFromItsCentreNeverCloserThanTheFollowDistance) {
    CloudFraming::Orbit o;
    EXPECT_FALSE(CloudFraming::framing(CloudExtent{}, o));
    EXPECT_FALSE(CloudFraming::framing(CloudExtent::cleared(), o));

    ASSERT_TRUE(CloudFraming::framing(box({0, -1, 0}, {30, 3, 40}), o));
    expectNear(o.pivot, {15, 1, 20});
    EXPECT_NEAR(o.distance, 1.2f * 0.9f * glm::length(glm::vec3(30, 4, 40)), Eps);
    // The first scans of a run: a few metres across, framed from no closer than 8 m.
    ASSERT_TRUE(CloudFraming::framing(box({-1, 0, -1}, {1, 2, 1}), o));
    EXPECT_FLOAT_EQ(o.distance, CloudFraming::ClosestFollowDistance);
}

// The live view glides onto the growing cloud at the home angle, keeps still once the user
// has orbited, and follows again after a reset.
TEST(CloudFraming, LiveViewFollowsTheCloudUntilAHandMoveAndAgainAfterAReset) {
    Rig rig;
    TPSmove& t = rig.tps();
    rig.host.playing = true;
    rig.extent.set(box({0, -1, 0}, {30, 3, 40}));
    CloudFraming::Orbit target;
    ASSERT_TRUE(CloudFraming::framing(rig.extent.get(), target));

    // One frame goes a share of the way, not the whole: the view glides.
    rig.frame();
    const float moved = glm::length(t.FollowObject.position);
    EXPECT_GT(moved, 0);
    EXPECT_LT(moved, 0.5f * glm::length(target.pivot));
    frames(rig, 120);
    expectNear(t.FollowObject.position, target.pivot, 0.01f);
    EXPECT_NEAR(t.CameraDistence, target.distance, 0.01f);
    expectNear(t.DeltAngle, t.homeDel);
    expectLookingAtPivot(t);

    // An orbit by hand: the camera is the user's, however the cloud grows.
    rig.drag({100, 100}, {170, 100});
    EXPECT_FALSE(t.framing.following());
    const glm::vec3 pivot = t.FollowObject.position;
    const float distance = t.CameraDistence;
    rig.extent.set(box({0, -1, 0}, {80, 3, 90}));
    frames(rig, 60);
    expectNear(t.FollowObject.position, pivot);
    EXPECT_FLOAT_EQ(t.CameraDistence, distance);

    // The reset button: the home view, then the cloud framed again.
    t.CameraReset();
    t.TPVChange();
    EXPECT_TRUE(t.framing.following());
    frames(rig, 120);
    ASSERT_TRUE(CloudFraming::framing(rig.extent.get(), target));
    expectNear(t.FollowObject.position, target.pivot, 0.01f);
    expectNear(t.DeltAngle, t.homeDel);
    expectLookingAtPivot(t);
}

TEST(CloudFraming, EveryHandMoveLeavesTheCameraWhereTheUserPutIt) {
    const struct {
        const char* name;
        std::function<void(Rig&)> move;
    } cases[] = {
        {"one-finger orbit",
         [](Rig& rig) {
             rig.drag({100, 100}, {100, 170});
         }},
        {"pinch", [](Rig& rig) { rig.pinch(100, 180), rig.liftAll(); }},
        {"mouse wheel",
         [](Rig& rig) {
             rig.cams.desktop.wheel(2, {640, 360});
             frames(rig, 4);
         }},
        {"zoom stick",
         [](Rig& rig) {
             rig.host.stick = 7;
             frames(rig, 3);
             rig.host.stick = 5;
         }},
        {"pan stick",
         [](Rig& rig) {
             rig.host.panHeld = true;
             rig.cams.input.fingerDown(0, {10, 10});
             frames(rig, 3);
             rig.host.panHeld = false;
             rig.cams.input.fingerUp(0, {10, 10});
             frames(rig, 2);
         }},
        {"a control point chosen",
         [](Rig& rig) {
             rig.tps().setCameraPosition({5, 0, 5});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.extent.set(box({0, 0, 0}, {20, 3, 20}));
        frames(rig, 10);
        c.move(rig);
        EXPECT_FALSE(rig.tps().framing.following());
        const glm::vec3 pivot = rig.tps().FollowObject.position;
        const float distance = rig.tps().CameraDistence;
        rig.extent.set(box({0, 0, 0}, {60, 3, 60}));
        frames(rig, 30);
        expectNear(rig.tps().FollowObject.position, pivot);
        EXPECT_FLOAT_EQ(rig.tps().CameraDistence, distance);
    }
}

// A saved run on screen frames itself; follow mode keeps the pivot on the scanner; with no
// point yet there is nothing to frame.
TEST(CloudFraming, NotWhileASavedRunIsShownInFollowModeOrBeforeThePoints) {
    {
        Rig rig;
        rig.tps().frame({100, 0, 100}, {110, 2, 110});
        const glm::vec3 reviewPivot = rig.tps().FollowObject.position;
        rig.host.live = false;
        rig.extent.set(box({0, 0, 0}, {20, 3, 20}));
        frames(rig, 30);
        expectNear(rig.tps().FollowObject.position, reviewPivot);
    }
    {
        Rig rig;
        rig.host.playing = rig.host.follow = true;
        LivePose p;
        p.camPos_x = 3, p.camPos_y = 1, p.camPos_z = -2;
        rig.pose.set(p);
        rig.extent.set(box({0, 0, 0}, {20, 3, 20}));
        frames(rig, 30);
        expectNear(rig.tps().FollowObject.position, {3, 1, -2});
    }
    {
        Rig rig;
        rig.host.playing = true;
        const float distance = rig.tps().CameraDistence;
        frames(rig, 30);
        expectNear(rig.tps().FollowObject.position, {0, 0, 0});
        EXPECT_FLOAT_EQ(rig.tps().CameraDistence, distance);
    }
}

}  // namespace
}  // namespace tervalo::camera
