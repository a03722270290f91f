#pragma once

#include <glm/vec3.hpp>

#include "camera/camera_host.hpp"
#include "camera/gestures.hpp"
#include "camera/tps_move.hpp"
#include "common/shared_value.hpp"
#include "scene/camera.hpp"
#include "scene/node.hpp"
#include "types/live_pose.hpp"

namespace tervalo::camera {

// The first-person camera of the live viewer: it sits at the scanner's live position; one
// finger looks around, two fingers and the zoom stick change the field of view. In follow mode
// it also takes the scanner's orientation. Main thread only.
class Move : public TouchGestures {
public:
    struct Wiring {
        CameraHost& ui;
        TPSmove& tpsmove;  // for its device figure
        const SharedValue<LivePose>& livePose;
        scene::Node& FPVcamera;  // this view's camera node
    };

    explicit Move(Wiring wiring);

    // Angles from the device figure's pitch and yaw, never its roll.
    void FPVChange();
    // The roll that follow mode left on the camera goes.
    void ResetAngleZ();

    // The frame update: the live position, follow mode, the zoom stick.
    void Update();
    // After all per-frame updates: what the recognised gestures do.
    void applyGestures(const InputFrame& input);

    glm::vec3 DeltAngle{0.0f};
    // This view's lens; the field-of-view slider reads and sets its field of view.
    scene::Camera FPVCam;
    const PointerOverUi* overUi = nullptr;

    static constexpr float FieldOfViewMin = 5, FieldOfViewMax = 110;
    static constexpr float PixelsPerDegree = 7;  // one-finger look
    static constexpr float PinchPixelsPerDegree = 20;
    static constexpr float ZoomStickRate = 50;  // (5 - stick) / 50 degrees per frame
    static constexpr float ZoomStickRest = 5;
    // The scanner looks along its x axis; the camera along its z axis.
    static constexpr float FollowYawDeg = 90;

    scene::Node& FPVcamera;

private:
    void clampFieldOfView();

    CameraHost& ui_;
    TPSmove& tpsmove_;
    const SharedValue<LivePose>& livePose_;
};

}  // namespace tervalo::camera
