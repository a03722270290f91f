/*
 * Keeps an orbit view as a pivot node, a distance and a set of angles, and derives the camera's
 * position from them in placeCamera. DeltAngle accumulates the one-finger drags and setRotation
 * writes it to pivot and camera alike; the position catches up only once placeCamera has run. In a
 * frame Update comes first, with the device figure, follow mode or cloud framing, and the sticks;
 * applyGestures then adds what the fingers did. Moves by hand are reported to framing, which
 * frameLiveCloud asks for the next pivot and distance.
 */
#include "camera/tps_move.hpp"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "camera/euler.hpp"

namespace tervalo::camera {

// Only the address of nullObject_ is taken here, so it does not matter that this member is
// constructed last.
TPSmove::TPSmove(Wiring w)
    : deviceObject(&nullObject_),
      FollowObject(w.FollowObject),
      followObjectRend(w.followObjectRend),
      TPVcamera(w.TPVcamera),
      ui_(w.ui),
      livePose_(w.livePose),
      extent_(w.extent),
      instaGameObject_(w.instaGameObject),
      controlPointGameObject_(w.controlPointGameObject) {}

// The pivot's rotation must be set before this call, since it is read here as the home
// orientation.
void TPSmove::Start() {
    homeDel = eulerAngles(FollowObject.rotation);
    DeltAngle = homeDel;
    TPVChange();
}

void TPSmove::setRotation(const glm::vec3& angles) {
    const glm::quat q = fromEuler(angles);
    TPVcamera.rotation = q;
    FollowObject.rotation = q;
}

// Uses the camera's rotation, so that has to be set first. At pitch 50, yaw 90 and distance 20 the
// offset from the pivot is about (-12.9, 15.3, 0): behind it along x and above it.
void TPSmove::placeCamera() {
    const glm::vec3 e = eulerAngles(TPVcamera.rotation);
    delt = e.y * PI / 180;
    deltz = e.x * PI / 180;
    const float d = CameraDistence;
    TPVcamera.position = FollowObject.position + glm::vec3(-d * std::cos(deltz) * std::sin(delt),
                                                           d * std::sin(deltz),
                                                           -d * std::cos(deltz) * std::cos(delt));
}

void TPSmove::TPVChange() {
    FollowObject.position = glm::vec3(0.0f);
    DeltAngle = eulerAngles(FollowObject.rotation);
    TPVcamera.rotation = fromEuler(DeltAngle);
    placeCamera();
}

void TPSmove::CameraReset() {
    FollowObject.position = glm::vec3(0.0f);
    setRotation(homeDel);
    DeltAngle = homeDel;
    framing.follow();
    CameraDistence = 20;
    const CloudExtent e = extent_.get();
    if (e.getAxis) {
        // Half the longest side: a cloud of 30 by 8 by 12 m gives 15. Without a measured extent
        // the 20 set above stays.
        CameraDistence = std::max({(e.maxAxisX - e.minAxisX) / 2, (e.maxAxisY - e.minAxisY) / 2,
                                   (e.maxAxisZ - e.minAxisZ) / 2});
    }
    placeCamera();
}

void TPSmove::frame(const glm::vec3& lo, const glm::vec3& hi) {
    FollowObject.position = (lo + hi) * 0.5f;
    setRotation(homeDel);
    DeltAngle = homeDel;
    // About the box's diagonal: the whole box fits the lens's field of view at the home angle.
    CameraDistence = CloudFraming::framingDistance(lo, hi);
    placeCamera();
}

// The pivot and the distance a step towards the live cloud's box; the angles stay the user's
// (the home angles until a hand move ends the following).
void TPSmove::frameLiveCloud() {
    const CloudFraming::Orbit next =
        framing.step(extent_.get(), {FollowObject.position, CameraDistence});
    FollowObject.position = next.pivot;
    CameraDistence = next.distance;
}

void TPSmove::setCameraPosition(const glm::vec3& newPose) {
    // Update would put the pivot back on the scanner in the next frame if follow mode stayed on.
    if (ui_.followDevice()) ui_.leaveFollowMode();
    framing.handMoved();
    FollowObject.position = newPose;
    DeltAngle = eulerAngles(FollowObject.rotation);
    TPVcamera.rotation = fromEuler(DeltAngle);
    placeCamera();
}

void TPSmove::placeDeviceFigure() {
    if (!ui_.isPlaying()) return;
    const auto pose = devicePose(livePose_.get());
    if (!pose) return;  // the figure stays at the last usable pose
    // The placeholder is moved as well, so follow mode has a position to go by before a figure is
    // selected.
    deviceObject->position = pose->position;
    deviceObject->rotation = pose->rotation;
}

void TPSmove::scaleFigureAndMarkers() {
    const glm::vec3 eye = worldPosition(TPVcamera);
    // Scaling with the distance keeps the figure's apparent size steady: 7 m gives 0.5, 14 m gives
    // 1.
    deviceDistence = glm::distance(eye, worldPosition(*deviceObject));
    // Within 0.8 m the figure would fill the view: it vanishes instead.
    deviceObject->scale = glm::vec3(deviceDistence > 0.8f ? deviceDistence / 14 : 0.0f);
    for (scene::Node* group : {&instaGameObject_, &controlPointGameObject_}) {
        for (const auto& marker : group->children()) {
            controlPointDistence = glm::distance(eye, worldPosition(*marker));
            marker->scale = glm::vec3(deviceDistence > 2 ? 10 * controlPointDistence : 20.0f);
        }
    }
}

void TPSmove::Update(const InputFrame& input) {
    placeDeviceFigure();
    // Needs the figure's pose from the call above. Only its position is taken; the viewing angles
    // stay the user's.
    if (ui_.followDevice()) {
        FollowObject.position = deviceObject->position;
        placeCamera();
    } else if (ui_.liveViewShown()) {
        frameLiveCloud();
    }
    scaleFigureAndMarkers();
    // Stands before the stick test, which can show the marker again in the same frame.
    if (input.touches.empty()) followObjectRend.active = false;

    const float stick = ui_.zoomStick();
    // At rest this adds 0; a stick at 9 brings the camera 0.1 m closer per frame, one at 1 takes
    // it 0.1 m away.
    CameraDistence += (ZoomStickRest - stick) / ZoomStickRate;
    if (stick != ZoomStickRest) {
        followObjectRend.active = true;
        framing.handMoved();
    }
    placeCamera();
    if (CameraDistence < 0) CameraDistence = 0;

    if (ui_.panStickHeld()) {
        framing.handMoved();
        MouseStart = MouseEnd;
        MouseEnd = input.pointer;
        const glm::vec2 d = MouseEnd - ui_.panStickPointerDown();
        const glm::vec3 step(d.x / PanStickRate, d.y / PanStickRate, 0);
        // The deflection sets a speed: 28 pixels from the press point move the view 0.1 m in every
        // frame. The camera takes the same step because placeCamera has already run.
        translateSelf(FollowObject, step);
        translateSelf(TPVcamera, step);
    } else {
        ui_.panStickRecentre();
    }
}

void TPSmove::applyGestures(const InputFrame& input) {
    if (gesturesBlocked(input, overUi)) return;
    if (IsDrag) {
        framing.handMoved();
        followObjectRend.active = true;
        MouseStart = MouseEnd;
        MouseEnd = input.pointer;
        // Dragging up 70 pixels lowers the pitch by 10 degrees, and dragging right 70 pixels adds
        // 10 degrees of yaw.
        DeltAngle.x -= (MouseEnd.y - MouseStart.y) / PixelsPerDegree;
        DeltAngle.y += (MouseEnd.x - MouseStart.x) / PixelsPerDegree;
        setRotation(DeltAngle);
        placeCamera();
    }
    // The count guards the access to touches[0] and touches[1] below.
    if (IsTwoTouchMoving && input.touchCount() >= 2) {
        framing.handMoved();
        followObjectRend.active = true;
        startTwoMoving0 = endTwoMoving0;
        startTwoMoving1 = endTwoMoving1;
        endTwoMoving0 = input.touches[0];
        endTwoMoving1 = input.touches[1];
        setRotation(DeltAngle);
        const glm::vec3 e = eulerAngles(TPVcamera.rotation);
        delt = e.y * PI / 180;
        deltz = e.x * PI / 180;

        // The scene follows the fingers: the view moves the other way.
        const glm::vec2 s = (endTwoMoving0.position - startTwoMoving0.position) +
                            (endTwoMoving1.position - startTwoMoving1.position);
        // Both shifts are summed, so two fingers moving 70 pixels right give 140 and a step of -1
        // m in x.
        const glm::vec3 pan(-s.x / PanPixelsPerMetre, -s.y / PanPixelsPerMetre, 0);
        translateSelf(FollowObject, pan);
        translateSelf(TPVcamera, pan);

        advancePinch(input);
        // Fingers spreading by 40 pixels shorten the distance by 1 m.
        CameraDistence += (DoubleTouchLastDis - DoubleTouchCurrDis) / PinchPixelsPerMetre;
        placeCamera();
        if (CameraDistence < 0) {
            // Past the pivot the spread flies on through the scene.
            CameraDistence = 0;
            translateSelf(FollowObject, glm::vec3(0, 0,
                                                  (DoubleTouchCurrDis - DoubleTouchLastDis) /
                                                      FlyThroughPixelsPerMetre));
        }
    }
}

// Seeds the end positions, from which the next two-finger step measures its shift; otherwise the
// pan would jump from where the previous gesture ended.
void TPSmove::secondFingerBegan(const Touch& finger0, const Touch& finger1) {
    endTwoMoving0 = finger0;
    endTwoMoving1 = finger1;
    TouchGestures::secondFingerBegan(finger0, finger1);
}

}  // namespace tervalo::camera
