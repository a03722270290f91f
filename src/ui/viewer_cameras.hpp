#pragma once

namespace tervalo::ui {

// What the interface controller asks of the live view's cameras and of the scene objects they
// carry: resets, the switch between the third-person and first-person views, their fields of
// view, the device figure, the trajectory line and the photo markers. The scene composition
// gives the controller the real cameras; until then this default keeps the fields of view and
// does nothing else, so the controller runs without a view.
class ViewerCameras {
public:
    virtual ~ViewerCameras() = default;

    // The third-person camera at its home orientation looking at the centre of a box (the
    // scene frame's corners lo and hi) from where the whole box is in view.
    virtual void frame(const float (&lo)[3], const float (&hi)[3]) {
        (void)lo;
        (void)hi;
    }
    // The third-person camera back to its start pose, and its follow pivot re-seated.
    virtual void CameraReset() {}
    virtual void TPVChange() {}
    // The first-person camera re-seated at the device.
    virtual void FPVChange() {}
    // The first-person camera's roll back to level.
    virtual void ResetAngleZ() {}

    // Vertical field of view in degrees of the first-person or the third-person camera.
    virtual float fieldOfView(bool firstPerson) const { return firstPerson ? fpvFov_ : tpvFov_; }
    virtual void setFieldOfView(bool firstPerson, float degrees) {
        (firstPerson ? fpvFov_ : tpvFov_) = degrees;
    }

    // One of the two views on: the first-person camera, or the third-person camera with its
    // pivot; the eye-dome-lighting pass takes its input from the camera that is on.
    virtual void activateView(bool firstPerson) { firstPersonActive = firstPerson; }
    // The device figure that marks the scanner in the third-person view.
    virtual void showDeviceFigure(bool shown) { deviceFigureShown = shown; }
    // The live trajectory line and the group of photo markers.
    virtual void showTrajectory(bool shown) { trajectoryShown = shown; }

    // What the default was last told, for front ends without a view and for tests.
    bool firstPersonActive = false;
    bool deviceFigureShown = false;
    bool trajectoryShown = true;

private:
    float fpvFov_ = 60, tpvFov_ = 60;
};

}  // namespace tervalo::ui
