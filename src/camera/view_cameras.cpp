/*
 * Owns the two cameras' shared input and decides which camera receives it. Start is called once;
 * after that each frame needs Update, which stores the input in frameInput, and then afterFrame,
 * which feeds that same input to the gestures and copies the active lens out. The mode selects the
 * branch in each of these steps, and showFigure derives the figures' visibility from the mode and
 * the play state.
 */
#include "camera/view_cameras.hpp"

#include "camera/euler.hpp"

namespace tervalo::camera {

// The node references are declared before tpsmove and move, and tpsmove before move, so each is
// bound by the time it is passed on.
ViewCameras::ViewCameras(Wiring w)
    : FollowObject(w.root.childNamed("FollowObject")),
      followObjectRend(FollowObject.childNamed("FollowObjectMarker")),
      TPVcamera(w.root.childNamed("TPVcamera")),
      FPVcamera(w.root.childNamed("FPVcamera")),
      instaGameObject(w.root.childNamed("instaGameObject")),
      controlPointGameObject(w.root.childNamed("controlPointGameObject")),
      deviceFigures{&w.root.childNamed("Orbisk"), &w.root.childNamed("kestra")},
      tpsmove({w.ui, w.livePose, w.extent, FollowObject, followObjectRend, TPVcamera,
               instaGameObject, controlPointGameObject}),
      move({w.ui, tpsmove, w.livePose, FPVcamera}),
      ui_(w.ui) {
    // The home orientation: 50 degrees down from the horizontal, looking along the scanner's
    // forward axis, so that the floor reads as a plan in perspective and the walls stand up.
    FollowObject.rotation = fromEuler({50, 90, 0});
    followObjectRend.active = false;
    FPVcamera.active = false;
    showFigure();
}

void ViewCameras::Start() {
    tpsmove.Start();
    setCameraMode(ThirdPerson);
}

void ViewCameras::setPointerOverUi(const PointerOverUi* overUi) {
    tpsmove.overUi = overUi;
    move.overUi = overUi;
}

void ViewCameras::deviceFigure(const std::string& name) {
    figureName_ = name;
    scene::Node* selected = nullptr;
    for (scene::Node* f : deviceFigures) {
        if (f->name == name) selected = f;
    }
    // An unmatched name passes null, which selects the placeholder; that is not in deviceFigures,
    // so showFigure then hides them all.
    tpsmove.setDeviceObject(selected);
    showFigure();
}

void ViewCameras::showFigure() {
    const bool hidden = cameraMode_ == FirstPerson && ui_.isPlaying();
    for (scene::Node* f : deviceFigures) f->active = f == tpsmove.deviceObject && !hidden;
}

// Switching to the orbit view moves its pivot back to the origin but keeps its distance. A mode
// that is neither first nor third person turns both cameras and the pivot off.
void ViewCameras::setCameraMode(int mode) {
    cameraMode_ = mode;
    const bool first = mode == FirstPerson, third = mode == ThirdPerson;
    if (first) move.FPVChange();
    if (third) tpsmove.TPVChange();
    FPVcamera.active = first;
    TPVcamera.active = third;
    FollowObject.active = third;
    showFigure();
}

void ViewCameras::Update() {
    // Must precede nextFrame: it puts the wheel's fingers into the input that nextFrame hands
    // over.
    desktop.frame();
    frameInput = input.nextFrame();
    // Repeated every frame because the play state can change without a mode switch.
    showFigure();
    switch (cameraMode_) {
        case ThirdPerson:
            tpsmove.Update(frameInput);
            break;
        case FirstPerson:
            tpsmove.placeDeviceFigure();
            move.Update();
            break;
        default:
            tpsmove.placeDeviceFigure();
            break;
    }
}

void ViewCameras::afterFrame(scene::Camera& shown) {
    switch (cameraMode_) {
        case ThirdPerson:
            tpsmove.recognise(frameInput);
            tpsmove.applyGestures(frameInput);
            break;
        case FirstPerson:
            move.recognise(frameInput);
            move.applyGestures(frameInput);
            break;
        default:
            break;
    }
    show(shown);
}

// The lens is copied whole, so a field of view set on it reaches the shown camera; in other modes
// the shown camera keeps its last state.
void ViewCameras::show(scene::Camera& shown) {
    if (cameraMode_ == ThirdPerson) {
        seat(tpsmove.TPVCam, TPVcamera);
        shown = tpsmove.TPVCam;
    } else if (cameraMode_ == FirstPerson) {
        seat(move.FPVCam, FPVcamera);
        shown = move.FPVCam;
    }
}

}  // namespace tervalo::camera
