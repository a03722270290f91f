#pragma once

#include <string>
#include <vector>

#include "camera/camera_host.hpp"
#include "camera/move.hpp"
#include "camera/touch_input.hpp"
#include "camera/tps_move.hpp"
#include "common/shared_value.hpp"
#include "scene/camera.hpp"
#include "scene/node.hpp"
#include "types/cloud_extent.hpp"
#include "types/live_pose.hpp"

namespace tervalo::camera {

// The live viewer's cameras: the orbit and the first-person camera with the scene nodes they
// move, the input they share, and which of them is active. The nodes are children of the scene
// root, found by name or added: "FollowObject" (the pivot) with its marker "FollowObjectMarker",
// "TPVcamera", "FPVcamera", the device figures "Orbisk" and "kestra", and the marker parents
// "instaGameObject" and "controlPointGameObject". Main thread only.
class ViewCameras {
public:
    // The live view's modes.
    static constexpr int ThirdPerson = 0, FirstPerson = 1, ForestMode = 2;

    struct Wiring {
        CameraHost& ui;
        const SharedValue<LivePose>& livePose;
        const SharedValue<CloudExtent>& extent;
        scene::Node& root;
    };

    explicit ViewCameras(Wiring wiring);
    ViewCameras(const ViewCameras&) = delete;
    ViewCameras& operator=(const ViewCameras&) = delete;

    // At start: the orbit camera's home orientation (its pivot's rotation), the orbit camera
    // active.
    void Start();
    // The frame's camera update: takes the frame's input, then updates the active camera (the
    // device figure follows the scanner in every mode).
    void Update();
    // After all per-frame updates: gesture recognition from the frame's events, then what the
    // gestures do, then the active camera seated into `shown`.
    void afterFrame(scene::Camera& shown);
    // Seats the active camera into `shown` (nothing in forest mode).
    void show(scene::Camera& shown);

    // The view mode switch: the chosen camera re-seated and on, the other off. During a run the
    // device figure is hidden in the first-person view. Forest mode leaves both cameras idle.
    void setCameraMode(int mode);
    int cameraMode() const { return cameraMode_; }
    // The lens of the current view, which the field-of-view controls act on.
    scene::Camera& activeLens() {
        return cameraMode_ == FirstPerson ? move.FPVCam : tpsmove.TPVCam;
    }

    // Selects the device figure by name ("Orbisk", "kestra"); any other name, "nullObject"
    // among them, selects none. Only the selected figure is shown.
    void deviceFigure(const std::string& name);
    const std::string& deviceFigureName() const { return figureName_; }

    // The toolkit's test whether a finger lies over an on-screen control; null: never.
    void setPointerOverUi(const PointerOverUi* overUi);

    scene::Node& FollowObject;
    scene::Node& followObjectRend;
    scene::Node& TPVcamera;
    scene::Node& FPVcamera;
    scene::Node& instaGameObject;
    scene::Node& controlPointGameObject;
    std::vector<scene::Node*> deviceFigures;

    TouchInput input;
    DesktopPointer desktop{input};
    TPSmove tpsmove;
    Move move;
    // The input of the current frame, taken by Update.
    InputFrame frameInput;

private:
    void showFigure();

    CameraHost& ui_;
    int cameraMode_ = ThirdPerson;
    std::string figureName_ = "nullObject";
};

}  // namespace tervalo::camera
