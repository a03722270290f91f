#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "camera/camera_host.hpp"
#include "camera/cloud_framing.hpp"
#include "camera/gestures.hpp"
#include "common/shared_value.hpp"
#include "scene/camera.hpp"
#include "scene/node.hpp"
#include "types/cloud_extent.hpp"
#include "types/live_pose.hpp"

namespace tervalo::camera {

// The orbit camera of the 3D viewer. The camera looks at a pivot (FollowObject) from
// CameraDistence metres at the Euler angles DeltAngle; one finger orbits, two fingers pan and
// pinch, the option panel's sticks zoom and pan, and follow mode keeps the pivot on the scanner.
// Outside follow mode the live view keeps the growing cloud framed until the user moves the
// camera by hand; a reset frames it again. It also places the device figure at the scanner's live
// pose and keeps the figure and the markers at a readable size. Main thread only.
class TPSmove : public TouchGestures {
public:
    struct Wiring {
        CameraHost& ui;
        const SharedValue<LivePose>& livePose;
        const SharedValue<CloudExtent>& extent;
        scene::Node& FollowObject;            // the pivot; its rotation always equals the camera's
        scene::Node& followObjectRend;        // the pivot's marker, shown while a gesture moves
        scene::Node& TPVcamera;               // this view's camera node
        scene::Node& instaGameObject;         // parent of the sub-camera photo markers
        scene::Node& controlPointGameObject;  // parent of the control-point markers
    };

    explicit TPSmove(Wiring wiring);

    // At start: the pivot's angles become the home orientation; the camera is seated.
    void Start();
    // Home orientation, pivot at the origin, distance fitted to the cloud; the live view frames
    // the cloud again from there.
    void CameraReset();
    // Home orientation with the pivot at the centre of a box (scene frame) and the distance at
    // which the whole box is in view: a saved run framed as it opens.
    void frame(const glm::vec3& lo, const glm::vec3& hi);
    // Pivot at the origin, angles from the pivot, camera re-seated.
    void TPVChange();
    // Leaves follow mode and moves the pivot to newPose (scene frame); the view stays there.
    void setCameraPosition(const glm::vec3& newPose);

    // The frame update: device figure, follow mode, figure and marker sizes, the sticks.
    void Update(const InputFrame& input);
    // Only the device figure's pose, for frames in which another camera is active.
    void placeDeviceFigure();
    // After all per-frame updates: what the recognised gestures do.
    void applyGestures(const InputFrame& input);

    // Orbit placement: yaw and pitch read back from the camera's rotation, the camera put
    // CameraDistence behind the pivot along its viewing direction.
    void placeCamera();

    // The device figure ("Orbisk", "kestra"); an empty placeholder until the scanner reports
    // its model. Never null: nullptr selects the placeholder.
    void setDeviceObject(scene::Node* figure) { deviceObject = figure ? figure : &nullObject_; }
    scene::Node* deviceObject;

    glm::vec3 DeltAngle{0.0f};
    glm::vec3 homeDel{0.0f};
    float CameraDistence = 20;
    float deviceDistence = 20;
    float controlPointDistence = 20;
    float delt = 0;   // yaw, radians
    float deltz = 0;  // pitch, radians
    static constexpr float PI = 3.14159f;
    Touch startTwoMoving0, endTwoMoving0, startTwoMoving1, endTwoMoving1;
    // This view's lens; the field-of-view slider reads and sets its field of view.
    scene::Camera TPVCam;
    // Whether the live view still frames the cloud, or the user has taken the camera.
    CloudFraming framing;
    const PointerOverUi* overUi = nullptr;

    // Rates of the gestures and sticks.
    static constexpr float PixelsPerDegree = 7;      // one-finger orbit
    static constexpr float PanPixelsPerMetre = 140;  // summed over both fingers
    static constexpr float PinchPixelsPerMetre = 40;
    static constexpr float FlyThroughPixelsPerMetre = 60;
    static constexpr float ZoomStickRate = 40;  // (5 - stick) / 40 metres per frame
    static constexpr float PanStickRate = 280;  // pixels of deflection per metre per frame
    static constexpr float ZoomStickRest = 5;

    scene::Node& FollowObject;
    scene::Node& followObjectRend;
    scene::Node& TPVcamera;

protected:
    void secondFingerBegan(const Touch& finger0, const Touch& finger1) override;

private:
    void setRotation(const glm::vec3& angles);
    void scaleFigureAndMarkers();
    void frameLiveCloud();

    CameraHost& ui_;
    const SharedValue<LivePose>& livePose_;
    const SharedValue<CloudExtent>& extent_;
    scene::Node& instaGameObject_;
    scene::Node& controlPointGameObject_;
    scene::Node nullObject_{"nullObject"};
};

}  // namespace tervalo::camera
