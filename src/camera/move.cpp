/*
 * Keeps the first-person camera on the scanner and turns or zooms it. Update applies the live pose
 * and the stick, then applyGestures adds look and pinch. DeltAngle mirrors the node's rotation, so
 * a drag continues from the current heading.
 */
#include "camera/move.hpp"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

#include "camera/euler.hpp"

namespace tervalo::camera {

Move::Move(Wiring w)
    : FPVcamera(w.FPVcamera), ui_(w.ui), tpsmove_(w.tpsmove), livePose_(w.livePose) {}

void Move::FPVChange() {
    const glm::vec3 figure = eulerAngles(tpsmove_.deviceObject->rotation);
    DeltAngle = glm::vec3(figure.x, figure.y, 0);
    FPVcamera.rotation = fromEuler(DeltAngle);
}

void Move::ResetAngleZ() { FPVcamera.rotation = fromEuler({DeltAngle.x, DeltAngle.y, 0}); }

void Move::clampFieldOfView() {
    FPVCam.fieldOfViewDeg = std::clamp(FPVCam.fieldOfViewDeg, FieldOfViewMin, FieldOfViewMax);
}

void Move::Update() {
    // An unusable pose leaves the camera at the last usable one.
    if (const auto pose = devicePose(livePose_.get())) {
        FPVcamera.position = pose->position;
        if (ui_.followDevice()) {
            FPVcamera.rotation =
                pose->rotation * glm::angleAxis(glm::radians(FollowYawDeg), glm::vec3(0, 1, 0));
            // Stored so that a drag after follow mode starts from this view.
            DeltAngle = eulerAngles(FPVcamera.rotation);
        }
    }
    // A stick at 10 narrows the field of view by 0.1 degrees each frame.
    FPVCam.fieldOfViewDeg += (ZoomStickRest - ui_.zoomStick()) / ZoomStickRate;
    clampFieldOfView();
}

void Move::applyGestures(const InputFrame& input) {
    if (gesturesBlocked(input, overUi)) return;
    if (IsDrag && !ui_.followDevice()) {
        MouseStart = MouseEnd;
        MouseEnd = input.pointer;
        // A drag of 70 pixels upwards lowers the pitch by 10 degrees, which tilts the view up.
        DeltAngle.x -= (MouseEnd.y - MouseStart.y) / PixelsPerDegree;
        DeltAngle.y += (MouseEnd.x - MouseStart.x) / PixelsPerDegree;
        DeltAngle.z = 0;
        FPVcamera.rotation = fromEuler(DeltAngle);
    }
    // advancePinch reads fingers 0 and 1, so two must be present.
    if (IsTwoTouchMoving && input.touchCount() >= 2) {
        advancePinch(input);
        // Spreading the fingers by 40 pixels narrows the view by 2 degrees.
        FPVCam.fieldOfViewDeg += (DoubleTouchLastDis - DoubleTouchCurrDis) / PinchPixelsPerDegree;
        // The slider shows the field of view the camera keeps.
        clampFieldOfView();
        ui_.fieldOfViewPinched(FPVCam.fieldOfViewDeg);
    }
}

}  // namespace tervalo::camera
