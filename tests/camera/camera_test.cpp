/*
 * Drives the third-person and first-person cameras, the gesture recogniser and the mouse input
 * with scripted input, and compares the result with values worked out by hand. The camera tests
 * build a Rig, queue finger, mouse, stick or pose changes and call frame(), which runs the
 * cameras' update and then fills the shown camera; a change has no effect until that call. A press
 * is given a frame of its own before the move that follows, so that the move has a starting point.
 * The gesture tests do without the rig and pull frames from TouchInput themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "camera/euler.hpp"
#include "camera/view_cameras.hpp"
#include "camera_rig.hpp"

namespace tervalo::camera {
namespace {

using testing::Eps;
using testing::expectNear;
using testing::OverUi;
using testing::Rig;

TEST(Euler, ReadsBackTheAnglesInTheScenesConvention) {
    // Angles are pitch, yaw and roll in degrees. They read back from 0 up to 360, so -10 becomes
    // 350 and -45 becomes 315. In the last case the pitch folds back to 180 - 100 = 80.
    const struct {
        glm::vec3 in, out;
    } cases[] = {
        {{30, 90, 0}, {30, 90, 0}},
        {{-10, -45, 5}, {350, 315, 5}},
        {{0, 0, 0}, {0, 0, 0}},
        // Over the top the same rotation reads back with yaw and roll turned by 180.
        {{100, 20, 0}, {80, 200, 180}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.x);
        expectNear(eulerAngles(fromEuler(c.in)), c.out);
    }
    // A positive pitch looks down, a positive yaw turns right (+z towards +x).
    expectNear(forwardOf(fromEuler({90, 0, 0})), {0, -1, 0});
    // These two directions fix the signs that the placement and pan checks below rely on.
    expectNear(forwardOf(fromEuler({0, 90, 0})), {1, 0, 0});
}

TEST(TPSmove, PlacesTheCameraBehindThePivotAlongItsView) {
    Rig rig;
    TPSmove& t = rig.tps();
    t.FollowObject.position = {1, 2, 3};
    t.TPVcamera.rotation = fromEuler({30, 90, 0});
    t.CameraDistence = 10;
    t.placeCamera();
    // Pitch 30 and yaw 90 look along (cos 30, -sin 30, 0), so 10 m back from the pivot is x = 1 -
    // 8.66 = -7.66 and y = 2 + 5 = 7, with z unchanged.
    expectNear(t.TPVcamera.position, {1 - 10 * std::cos(glm::radians(30.0f)), 7, 3});
    // The same fact without trigonometry: 10 m forward from the camera lies the pivot.
    expectNear(t.TPVcamera.position + 10.0f * forwardOf(t.TPVcamera.rotation), {1, 2, 3});
    // Over the top the read-back angles place the camera on the same line of sight.
    t.TPVcamera.rotation = fromEuler({120, 0, 0});
    t.placeCamera();
    // Looking along (0, -0.87, -0.5), the camera belongs at about (1, 10.66, 8). The pitch of 120
    // reads back as 60 with yaw and roll at 180, and the placement has to come out the same from
    // those angles.
    expectNear(t.TPVcamera.position + 10.0f * forwardOf(t.TPVcamera.rotation), {1, 2, 3});
}

// The expected distance is half the longest side of the extent: the tall box measures 2 by 30 by 4
// m and gives 15. Without a known extent it is 20, which the 40 m case also reaches by
// calculation.
TEST(TPSmove, ResetFitsTheDistanceToHalfTheLongestSide) {
    const struct {
        const char* name;
        bool known;
        glm::vec3 lo, hi;
        float distance;
    } cases[] = {
        {"no cloud yet", false, {0, 0, 0}, {0, 0, 0}, 20},
        {"40 m long, 10 m wide and high", true, {-20, 0, -5}, {20, 10, 5}, 20},
        {"tall", true, {0, -3, 0}, {2, 27, 4}, 15},
        {"small room", true, {0, 0, 0}, {6, 3, 4}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        CloudExtent e;
        e.getAxis = c.known;
        e.minAxisX = c.lo.x, e.minAxisY = c.lo.y, e.minAxisZ = c.lo.z;
        e.maxAxisX = c.hi.x, e.maxAxisY = c.hi.y, e.maxAxisZ = c.hi.z;
        rig.extent.set(e);
        // Pivot and angles start away from their home values, so the checks fail if the reset
        // leaves either alone.
        rig.tps().FollowObject.position = {5, 5, 5};
        rig.tps().DeltAngle = {70, 10, 0};
        rig.tps().CameraReset();
        EXPECT_FLOAT_EQ(rig.tps().CameraDistence, c.distance);
        // The pivot returns to the scene's origin, not to the centre of the extent, which for the
        // tall box would be (1, 12, 2).
        expectNear(rig.tps().FollowObject.position, {0, 0, 0});
        expectNear(rig.tps().DeltAngle, rig.tps().homeDel);
        // With the pivot at the origin, the length of the camera's position is its distance from
        // the pivot.
        EXPECT_NEAR(glm::length(rig.tps().TPVcamera.position), c.distance, Eps);
    }
}

// A saved run is framed: the pivot at its box's centre, the home angles, the camera far enough
// back for the whole box, and in front of it along the line of sight.
TEST(TPSmove, FrameLooksAtTheBoxCentreFromTheHomeAngle) {
    // Unlike the reset, framing moves the pivot to the middle of the given corners: (10 + 40) / 2
    // = 25, (0 + 3) / 2 = 1.5 and (-4 + 16) / 2 = 6.
    Rig rig;
    rig.tps().DeltAngle = {70, 10, 0};
    rig.tps().frame({10, 0, -4}, {40, 3, 16});
    expectNear(rig.tps().FollowObject.position, {25, 1.5f, 6});
    expectNear(rig.tps().DeltAngle, rig.tps().homeDel);
    // Half the diagonal of the 30 by 3 by 20 m box is about 18.1 m, the radius of the sphere
    // around it. A greater distance therefore puts the camera outside the box from whatever angle;
    // the exact value is left open.
    EXPECT_GT(rig.tps().CameraDistence, glm::length(glm::vec3(30, 3, 20)) / 2);
    expectNear(rig.tps().TPVcamera.position +
                   rig.tps().CameraDistence * forwardOf(rig.tps().TPVcamera.rotation),
               {25, 1.5f, 6});
}

// Moving the finger right raises the yaw, moving it up lowers the pitch, both by one degree per 7
// pixels. The angles add up without being clamped or wrapped, hence the -160 below.
TEST(TPSmove, OneFingerOrbitsSevenPixelsPerDegreeWithoutLimit) {
    Rig rig;
    const glm::vec3 home = rig.tps().DeltAngle;
    rig.cams.input.fingerDown(0, {100, 100});
    rig.frame();
    rig.cams.input.fingerMove(0, {170, 100 + 7 * 80});  // right 10 degrees, up 80 degrees
    rig.frame();
    EXPECT_TRUE(rig.tps().followObjectRend.active);
    rig.cams.input.fingerMove(0, {170, 100 + 7 * 160});  // another 80: over the top
    rig.frame();
    expectNear(rig.tps().DeltAngle, home + glm::vec3(-160, 10, 0));
    // Both rotations are applied to a vector instead of comparing their components, because a
    // quaternion and its negative are the same rotation.
    expectNear(rig.tps().FollowObject.rotation * glm::vec3(1),
               rig.tps().TPVcamera.rotation * glm::vec3(1));
    rig.cams.input.fingerUp(0, {170, 100 + 7 * 160});
    // The first frame still carries the lifted finger as an ended touch; only the second has no
    // touch at all.
    rig.frame();
    rig.frame();
    EXPECT_FALSE(rig.tps().followObjectRend.active);  // no finger: the pivot marker hides

    // A finger put down far away right after the release starts from where it lands.
    const glm::vec3 before = rig.tps().DeltAngle;
    rig.cams.input.fingerDown(0, {170, 100});
    rig.frame();
    rig.cams.input.fingerUp(0, {170, 100});
    rig.frame();
    rig.cams.input.fingerDown(0, {900, 900});
    rig.frame();
    rig.cams.input.fingerMove(0, {907, 900});
    rig.frame();
    // Only the last 7 pixels count, one degree of yaw. Were the jump from x = 170 to 900 taken as
    // a drag, it would add another 104 degrees.
    expectNear(rig.tps().DeltAngle, before + glm::vec3(0, 1, 0));
}

TEST(TPSmove, TwoFingersPanSeventyPixelsPerMetreAndPinchThroughThePivot) {
    Rig rig;
    TPSmove& t = rig.tps();
    t.CameraDistence = 10;
    t.placeCamera();
    // Both fingers right by 70 pixels: the view moves 1 m to its left.
    const glm::vec3 pivot = t.FollowObject.position;
    // The axis is read before the gesture; panning moves the pivot but does not turn it, so it
    // stays valid for the check.
    const glm::vec3 right = rightOf(t.FollowObject.rotation);
    rig.cams.input.fingerDown(1, {400, 300});
    rig.cams.input.fingerDown(2, {600, 300});
    rig.frame();
    rig.cams.input.fingerMove(1, {470, 300});
    rig.cams.input.fingerMove(2, {670, 300});
    rig.frame();
    expectNear(t.FollowObject.position, pivot - right);
    // The gap stays at 200 pixels while both fingers move, so the pan must not zoom.
    EXPECT_FLOAT_EQ(t.CameraDistence, 10);
    // The fingers have to be gone before the next pinch, which puts the same two ids down again.
    rig.liftAll();

    // Spreading by 600 pixels would bring the camera 15 m closer: it stops at the pivot, and the
    // pivot flies on by the spread / 60.
    const glm::vec3 start = t.FollowObject.position;
    const glm::vec3 ahead = forwardOf(t.FollowObject.rotation);
    rig.pinch(100, 700);
    // The pinch zooms 40 pixels per metre, so 600 pixels exceed the 10 m available and the
    // distance ends at exactly 0, never negative.
    EXPECT_FLOAT_EQ(t.CameraDistence, 0);
    expectNear(t.FollowObject.position, start + ahead * (600.0f / 60));
    // Spreading further keeps pushing it.
    rig.cams.input.fingerMove(1, {500 - 400, 300});
    rig.cams.input.fingerMove(2, {500 + 400, 300});
    rig.frame();
    EXPECT_FLOAT_EQ(t.CameraDistence, 0);
    // The gap is now 800, which is 700 more than at the start, so the pivot has flown 700 / 60,
    // about 11.7 m in all. The last frame added just its own 100 / 60.
    expectNear(t.FollowObject.position, start + ahead * (700.0f / 60));
    rig.liftAll();
    // Closing the fingers by 80 pixels backs the camera out 2 m.
    rig.pinch(300, 220);
    // The distance starts from 0 after the pinch above, and 80 / 40 gives 2 m.
    EXPECT_NEAR(t.CameraDistence, 2, Eps);
}

TEST(TPSmove, NoGestureMovesTheViewWhileFingerZeroLiesOnAControl) {
    Rig rig;
    OverUi overUi;
    // The fake gives the same answer for every touch, so the drag and the pinch below both count
    // as lying on a control.
    overUi.over = true;
    rig.cams.setPointerOverUi(&overUi);
    const glm::vec3 angles = rig.tps().DeltAngle;
    const glm::vec3 eye = rig.tps().TPVcamera.position;
    rig.cams.input.fingerDown(0, {100, 100});
    rig.frame();
    rig.cams.input.fingerMove(0, {300, 200});
    rig.frame();
    rig.cams.input.fingerUp(0, {300, 200});
    rig.frame();
    rig.pinch(100, 300);
    expectNear(rig.tps().DeltAngle, angles);
    // The eye is compared as well as the angles, since a pan or a zoom would leave the angles as
    // they were.
    expectNear(rig.tps().TPVcamera.position, eye);
}

TEST(TPSmove, ZoomStickMovesEveryFrameAndNeverPastZero) {
    Rig rig;
    TPSmove& t = rig.tps();
    t.CameraDistence = 1;
    // The stick rests at 5; its offset from there sets the speed.
    rig.host.stick = 9;  // 0.1 m closer per frame
    for (int i = 0; i < 5; ++i) rig.frame();
    EXPECT_NEAR(t.CameraDistence, 0.5f, Eps);
    EXPECT_TRUE(t.followObjectRend.active);
    // Half a metre is left and 20 frames would take off 2 m, so the distance has to stop at 0.
    for (int i = 0; i < 20; ++i) rig.frame();
    EXPECT_FLOAT_EQ(t.CameraDistence, 0);
    rig.host.stick = 5;
    rig.frame();
    EXPECT_FLOAT_EQ(t.CameraDistence, 0);
    // The marker shows while the stick is deflected and hides once it is back at rest.
    EXPECT_FALSE(t.followObjectRend.active);
}

// The stick is held without moving, and the pivot still travels in each frame: the offset from the
// point of the press is a speed, not a step.
TEST(TPSmove, PanStickMovesThePivotByItsDeflection) {
    Rig rig;
    TPSmove& t = rig.tps();
    const glm::vec3 pivot = t.FollowObject.position;
    rig.host.panHeld = true;
    rig.host.panDown = {100, 100};
    rig.cams.input.fingerDown(0, {128, 156});  // 28 right, 56 up: 0.1 and 0.2 m per frame
    // 28 and 56 pixels give 0.1 and 0.2 m a frame, so three frames make 0.3 m to the right and 0.6
    // m up.
    for (int i = 0; i < 3; ++i) rig.frame();
    expectNear(t.FollowObject.position, pivot + 0.3f * rightOf(t.FollowObject.rotation) +
                                            0.6f * upOf(t.FollowObject.rotation));
    EXPECT_EQ(rig.host.recentred, 0);
    rig.host.panHeld = false;
    rig.frame();
    // The stick is recentred in the frame that first sees it released, and not while it is held.
    EXPECT_EQ(rig.host.recentred, 1);
}

TEST(TPSmove, DeviceFigureAndMarkersKeepAReadableSize) {
    Rig rig;
    // Choosing one figure shows it and hides the other, as the next checks confirm.
    rig.cams.deviceFigure("Orbisk");
    scene::Node& figure = *rig.root.find("Orbisk");
    EXPECT_TRUE(figure.active);
    EXPECT_FALSE(rig.root.find("kestra")->active);
    scene::Node& marker = rig.cams.controlPointGameObject.addChild("cp0");
    rig.host.playing = true;
    TPSmove& t = rig.tps();
    t.TPVcamera.rotation = fromEuler({0, 0, 0});
    t.FollowObject.position = {0, 0, 0};
    // With no rotation the camera looks along +z, so it sits at z = -14 for a distance of 14 and
    // all distances can be read off the z axis.
    t.FollowObject.rotation = t.TPVcamera.rotation;
    marker.position = {0, 0, 10};

    const struct {
        float scannerZ, cameraDistance, figureScale, markerScale;
    } cases[] = {
        {0, 14, 1, 240},              // camera at z -14: figure 14 m, marker 24 m away
        {-13.5f, 14, 0, 20},          // the figure 0.5 m from the camera vanishes
        {-12.5f, 14, 1.5f / 14, 20},  // within 2 m of the figure the markers keep 20
        {-11.0f, 14, 3 / 14.0f, 240},
    };
    // Beyond the vanishing point the figure's scale is its distance from the camera over 14: 1.5 m
    // gives 0.107 and 3 m gives 0.214. The marker's is ten times its distance, 24 m giving 240,
    // except where it keeps 20.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scannerZ);
        LivePose p;
        p.camPos_z = c.scannerZ;
        rig.pose.set(p);
        t.CameraDistence = c.cameraDistance;
        // The camera is placed before the frame, so the scales are worked out from this distance.
        t.placeCamera();
        rig.frame();
        EXPECT_NEAR(figure.position.z, c.scannerZ, Eps);
        EXPECT_NEAR(figure.scale.x, c.figureScale, Eps);
        EXPECT_NEAR(marker.scale.x, c.markerScale, Eps);
    }
}

TEST(TPSmove, FollowModeKeepsThePivotOnTheScannerUntilAControlPointIsChosen) {
    Rig rig;
    rig.host.playing = true;
    rig.host.follow = true;
    LivePose p;
    p.camPos_x = 3, p.camPos_y = 1, p.camPos_z = -2;
    rig.pose.set(p);
    rig.frame();
    expectNear(rig.tps().FollowObject.position, {3, 1, -2});
    // Choosing a point has to leave follow mode through the host, which clears the flag here.
    rig.tps().setCameraPosition({7, 0, 7});
    EXPECT_EQ(rig.host.leftFollow, 1);
    EXPECT_FALSE(rig.host.follow);
    // The pose still says (3, 1, -2), so a pivot that went on following would be pulled back in
    // this frame.
    rig.frame();
    expectNear(rig.tps().FollowObject.position, {7, 0, 7});
}

TEST(Move, FollowModeTakesTheScannersRotationTurnedByNinetyDegrees) {
    Rig rig;
    rig.cams.setCameraMode(ViewCameras::FirstPerson);
    rig.host.follow = true;
    LivePose p;
    p.camPos_x = 1, p.camPos_y = 2, p.camPos_z = 3;
    // A yaw of 30 becomes 120 for the camera, because the scanner looks along its x axis and the
    // camera along z.
    const glm::quat yaw30 = fromEuler({0, 30, 0});
    p.camQua_x = yaw30.x, p.camQua_y = yaw30.y, p.camQua_z = yaw30.z, p.camQua_w = yaw30.w;
    rig.pose.set(p);
    rig.frame();
    expectNear(rig.cams.FPVcamera.position, {1, 2, 3});
    expectNear(rig.cams.move.DeltAngle, {0, 120, 0});
    // The scanner's forward axis (x) is what the camera sees.
    expectNear(forwardOf(rig.cams.FPVcamera.rotation), yaw30 * glm::vec3(1, 0, 0));
    // The shown camera's target lies one unit ahead of its position, so the difference is the
    // viewing direction itself.
    expectNear(rig.shown.target - rig.shown.position, yaw30 * glm::vec3(1, 0, 0));
    // In follow mode one finger does not turn the view.
    rig.cams.input.fingerDown(0, {100, 100});
    rig.frame();
    rig.cams.input.fingerMove(0, {300, 100});
    rig.host.follow = false;
    // Follow mode goes off before the frame that reports the move, so these 200 pixels count. The
    // look turns on from the yaw the scanner left: 120 + 28.6 = 148.6 degrees.
    rig.frame();
    expectNear(rig.cams.move.DeltAngle, {0, 120 + 200 / 7.0f, 0});
}

TEST(Move, APoseThatIsNotUsableLeavesTheViewAtTheLastOne) {
    Rig rig;
    rig.cams.setCameraMode(ViewCameras::FirstPerson);
    rig.host.follow = rig.host.playing = true;
    LivePose good;
    good.camPos_x = 2;
    rig.pose.set(good);
    rig.frame();
    const glm::vec3 angles = rig.cams.move.DeltAngle;
    LivePose zeroRotation = good;
    // The position changes along with the broken rotation. Since the view must stay at x = 2, the
    // pose has to be refused as a whole, not just its rotation.
    zeroRotation.camPos_x = 5, zeroRotation.camQua_w = 0;
    LivePose notANumber = good;
    // One coordinate that is not a number is enough to refuse the pose, though its rotation is
    // usable.
    notANumber.camPos_y = std::nanf("");
    for (const LivePose& bad : {zeroRotation, notANumber}) {
        rig.pose.set(bad);
        rig.frame();
        expectNear(rig.cams.FPVcamera.position, {2, 0, 0});
        expectNear(rig.cams.move.DeltAngle, angles);
        // The last good pose has no rotation, so the quarter turn leaves the camera looking along
        // +x.
        expectNear(rig.shown.target - rig.shown.position, {1, 0, 0});
    }
    // Out of follow mode the look still turns from where it was.
    rig.host.follow = false;
    rig.cams.input.fingerDown(0, {0, 0});
    rig.frame();
    rig.cams.input.fingerMove(0, {14, 0});
    rig.frame();
    // 14 pixels make 2 degrees, added to the angles of the last good pose; the refused ones left
    // nothing behind in them.
    expectNear(rig.cams.move.DeltAngle, angles + glm::vec3(0, 2, 0));
}

TEST(Move, FieldOfViewStaysWithinFiveAndOneHundredTen) {
    Rig rig;
    rig.cams.setCameraMode(ViewCameras::FirstPerson);
    Move& m = rig.cams.move;
    m.FPVCam.fieldOfViewDeg = 60;
    // A pinch changes the angle by one degree per 20 pixels, and spreading narrows it, which
    // magnifies the picture.
    rig.pinch(100, 300);  // 200 pixels spread: 10 degrees narrower
    EXPECT_FLOAT_EQ(m.FPVCam.fieldOfViewDeg, 50);
    ASSERT_FALSE(rig.host.pinchedFov.empty());
    // The host is told the resulting angle, not the change.
    EXPECT_FLOAT_EQ(rig.host.pinchedFov.back(), 50);
    rig.liftAll();
    // 1900 pixels would take off 95 degrees and lead to -45, so the lower limit holds.
    rig.pinch(100, 2000);
    EXPECT_FLOAT_EQ(m.FPVCam.fieldOfViewDeg, 5);
    rig.liftAll();
    // Closing by 2980 pixels would add 149 degrees to the 5 and lead to 154, so the upper limit
    // holds.
    rig.pinch(3000, 20);
    EXPECT_FLOAT_EQ(m.FPVCam.fieldOfViewDeg, 110);
    rig.liftAll();
    rig.host.stick = 10;  // (10 - 5) / 50 = 0.1 degree per frame
    for (int i = 0; i < 10; ++i) rig.frame();
    // Ten frames of 0.1 degree take the angle from 110 to 109.
    EXPECT_NEAR(m.FPVCam.fieldOfViewDeg, 109, Eps);
    // One stick step from here would give 4.95, so the limit binds the stick as well as the pinch.
    m.FPVCam.fieldOfViewDeg = 5.05f;
    rig.frame();
    EXPECT_FLOAT_EQ(m.FPVCam.fieldOfViewDeg, 5);
}

TEST(Move, SwitchingInTakesTheFiguresHeadingAndPitchButNotItsRoll) {
    Rig rig;
    rig.cams.deviceFigure("kestra");
    rig.root.find("kestra")->rotation = fromEuler({10, 200, 30});
    rig.cams.setCameraMode(ViewCameras::FirstPerson);
    // The angles are taken over at the switch itself, before any frame has run.
    expectNear(rig.cams.move.DeltAngle, {10, 200, 0});
    expectNear(eulerAngles(rig.cams.FPVcamera.rotation), {10, 200, 0});
    EXPECT_TRUE(rig.cams.FPVcamera.active);
    EXPECT_FALSE(rig.cams.FollowObject.active);
    // During a run the figure is hidden in the first-person view.
    rig.host.playing = true;
    rig.frame();
    EXPECT_FALSE(rig.root.find("kestra")->active);
    rig.cams.setCameraMode(ViewCameras::ThirdPerson);
    // Switching back shows the figure at once, without waiting for a frame and although the run
    // goes on.
    EXPECT_TRUE(rig.root.find("kestra")->active);
}

// Gesture recognition from event sequences: each step is what the platform reported before a
// frame, then the flags after that frame.
TEST(Gestures, RecogniseFromTouchSequences) {
    enum Op { Down, MoveTo, Up, Cancel };
    struct Action {
        Op op;
        int finger;
        float x, y;
    };
    // One frame of a case. The flags are those expected after the actions have been handed over
    // and the frame recognised; an empty action list is a frame in which nothing was reported.
    struct Step {
        std::vector<Action> actions;
        // Throughout the table onetouchnow is false just where the frame holds a single touch that
        // has not ended. It is true after a release or a cancel, with no touch, and with several.
        bool drag, twoMoving, onetouchnow;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"one finger: press, drag, release",
         {{{{Down, 0, 10, 10}}, false, false, false},
          {{{MoveTo, 0, 20, 10}}, true, false, false},
          {{}, true, false, false},  // a resting finger keeps the drag
          {{{Up, 0, 20, 10}}, false, false, true}}},
        {"a press and release within one frame: shown as begun, then as ended",
         {{{{Down, 0, 10, 10}, {Up, 0, 10, 10}}, false, false, false},
          {{}, false, false, true},
          {{}, false, false, true}}},
        {"a new finger right after a release starts a new gesture",
         {{{{Down, 0, 10, 10}}, false, false, false},
          {{{Up, 0, 10, 10}}, false, false, true},
          {{{Down, 0, 90, 90}}, false, false, false},
          {{{MoveTo, 0, 95, 90}}, true, false, false}}},
        {"two fingers: both moving starts it, a lifted finger ends it",
         {{{{Down, 0, 10, 10}, {Down, 1, 50, 10}}, false, false, true},
          {{{MoveTo, 0, 0, 10}, {MoveTo, 1, 60, 10}}, false, true, true},
          {{}, false, true, true},
          {{{Up, 1, 60, 10}}, false, false, true}}},
        {"only finger 1 moving does not start it",
         {{{{Down, 0, 10, 10}, {Down, 1, 50, 10}}, false, false, true},
          {{{MoveTo, 1, 80, 10}}, false, false, true}}},
        {"a second finger ends the one-finger drag",
         {{{{Down, 0, 10, 10}}, false, false, false},
          {{{MoveTo, 0, 30, 10}}, true, false, false},
          {{{Down, 1, 90, 10}}, false, false, true}}},
        {"a third finger ends the two-finger gesture",
         {{{{Down, 0, 10, 10}, {Down, 1, 50, 10}}, false, false, true},
          {{{MoveTo, 0, 0, 10}, {MoveTo, 1, 60, 10}}, false, true, true},
          {{{Down, 2, 90, 90}}, false, false, true}}},
        {"a cancelled touch ends the drag",
         {{{{Down, 0, 10, 10}}, false, false, false},
          {{{MoveTo, 0, 30, 10}}, true, false, false},
          {{{Cancel, 0, 0, 0}}, false, false, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Input and recogniser are new for each case but live through its steps, because a resting
        // finger keeps a drag going only through what earlier frames left behind.
        TouchInput input;
        TouchGestures g;
        int n = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(n++);
            for (const Action& a : step.actions) {
                switch (a.op) {
                    case Down:
                        input.fingerDown(a.finger, {a.x, a.y});
                        break;
                    case MoveTo:
                        input.fingerMove(a.finger, {a.x, a.y});
                        break;
                    case Up:
                        input.fingerUp(a.finger, {a.x, a.y});
                        break;
                    case Cancel:
                        // A cancel carries no position, so the coordinates in its table row go
                        // unused.
                        input.fingerCancel(a.finger);
                        break;
                }
            }
            // One frame is taken per step even without actions. This is what brings out the
            // release that was held back when a finger went down and up within one frame.
            g.recognise(input.nextFrame());
            EXPECT_EQ(g.IsDrag, step.drag);
            EXPECT_EQ(g.IsTwoTouchMoving, step.twoMoving);
            EXPECT_EQ(g.onetouchnow, step.onetouchnow);
        }
    }
}

TEST(Gestures, TouchRecordsAndEventsOfAFrame) {
    TouchInput input;
    input.fingerDown(7, {10, 20});
    input.fingerDown(8, {30, 40});
    InputFrame f = input.nextFrame();
    ASSERT_EQ(f.touchCount(), 2);
    EXPECT_EQ(f.touches[0].fingerId, 7);
    EXPECT_EQ(f.touches[1].phase, TouchPhase::Began);
    // The second finger is in the touch records but adds no press event.
    ASSERT_EQ(f.events.size(), 2u);  // the layout, then one press for the first finger
    EXPECT_EQ(f.events[1].type, InputEventType::Press);
    // While several fingers are down, the pointer stays with the first.
    EXPECT_EQ(f.pointer, glm::vec2(10, 20));

    input.fingerMove(8, {35, 40});
    input.fingerUp(7, {10, 20});
    f = input.nextFrame();
    // A lifted finger keeps its record for one more frame, marked as ended, so the indices have
    // not shifted yet.
    EXPECT_EQ(f.touches[0].phase, TouchPhase::Ended);
    EXPECT_EQ(f.touches[1].phase, TouchPhase::Moved);
    EXPECT_EQ(f.pointer, glm::vec2(35, 40));  // the finger still down
    f = input.nextFrame();
    ASSERT_EQ(f.touchCount(), 1);
    // The record of finger 7 is gone and finger 8 has moved up to index 0, so a finger has to be
    // recognised by its id, not by its place in the list.
    EXPECT_EQ(f.touches[0].fingerId, 8);
    EXPECT_EQ(f.touches[0].phase, TouchPhase::Stationary);
}

// The mouse drives the cameras at the rates of the fingers.
TEST(DesktopPointer, MouseButtonsAndWheelActAsFingers) {
    {
        Rig rig;  // left drag: one-finger orbit
        const glm::vec3 angles = rig.tps().DeltAngle;
        rig.cams.desktop.press(DesktopPointer::Button::Left, {100, 100});
        rig.frame();
        rig.cams.desktop.move({170, 86});
        rig.frame();
        rig.cams.desktop.release(DesktopPointer::Button::Left, {170, 86});
        rig.frame();
        rig.frame();
        // 70 pixels right are 10 degrees of yaw and 14 pixels down are 2 degrees of positive
        // pitch, as for a finger.
        expectNear(rig.tps().DeltAngle, angles + glm::vec3(2, 10, 0));
    }
    for (auto button : {DesktopPointer::Button::Right, DesktopPointer::Button::Middle}) {
        Rig rig;  // right or middle drag: the two-finger pan, 70 pixels per metre
        TPSmove& t = rig.tps();
        const glm::vec3 pivot = t.FollowObject.position;
        const glm::vec3 right = rightOf(t.FollowObject.rotation);
        const float distance = t.CameraDistence;
        rig.cams.desktop.press(button, {300, 300});
        rig.frame();
        // The drag comes in two moves of 35 pixels, half a metre each; the full metre is reached
        // only if the first one counts too.
        rig.cams.desktop.move({335, 300});
        rig.frame();
        rig.cams.desktop.move({370, 300});
        rig.frame();
        rig.cams.desktop.release(button, {370, 300});
        rig.frame();
        expectNear(t.FollowObject.position, pivot - right);
        EXPECT_FLOAT_EQ(t.CameraDistence, distance);
    }
    {
        Rig rig;  // the wheel: the pinch, 60 pixels of spread per notch
        TPSmove& t = rig.tps();
        t.CameraDistence = 10;
        rig.cams.desktop.wheel(2, {300, 300});
        // The wheel is played as a pinch over several frames, so the test lets it run out before
        // it looks at the distance.
        for (int i = 0; i < 4; ++i) rig.frame();
        // Two notches spread 120 pixels, which at 40 pixels per metre is 3 m closer: 10 becomes 7.
        EXPECT_NEAR(t.CameraDistence, 10 - 2 * 60 / 40.0f, Eps);
        EXPECT_FALSE(rig.cams.desktop.pinching());
        // Closing further than the fingers' gap takes more than one pinch; none is lost.
        rig.cams.desktop.wheel(-8, {300, 300});
        for (int i = 0; i < 12; ++i) rig.frame();
        // Eight notches back close 480 pixels, or 12 m, so the distance goes from 7 to 19.
        EXPECT_NEAR(t.CameraDistence, 7 + 8 * 60 / 40.0f, Eps);
        // The fingers that stand in for the wheel must all be lifted again, or later touches would
        // join them in a gesture.
        EXPECT_EQ(rig.cams.input.fingersDown(), 0);
    }
}

}  // namespace
}  // namespace tervalo::camera
