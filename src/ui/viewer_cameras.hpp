#pragma once

#include <array>
#include <string>
#include <vector>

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

    // Field survey: the markers of the live view. Control points ("sphereView") go below the
    // control-point group, photos ("instaView", "hiResCamView") below the photo group; the
    // orbit camera sizes both groups' markers by distance. The default keeps the names only.
    enum class MarkerGroup { ControlPoints, Photos };
    // The orbit camera's pivot to a point (a control point tapped in the list); it ends follow
    // mode.
    virtual void setCameraPosition(const std::array<float, 3>& position) { pivot = position; }
    std::array<float, 3> pivot{};
    virtual void placeMarker(MarkerGroup group, const std::string& templateKey,
                             const std::string& name, const std::array<float, 3>& position,
                             const std::array<float, 4>& rotation) {
        (void)templateKey, (void)position, (void)rotation;
        markerNames(group).push_back(name);
    }
    // The first marker of that name goes.
    virtual void removeMarker(MarkerGroup group, const std::string& name) {
        std::vector<std::string>& names = markerNames(group);
        for (auto it = names.begin(); it != names.end(); ++it) {
            if (*it == name) {
                names.erase(it);
                return;
            }
        }
    }
    virtual void clearMarkers(MarkerGroup group) { markerNames(group).clear(); }
    std::vector<std::string> controlPointMarkers, photoMarkers;

    // What the default was last told, for front ends without a view and for tests.
    bool firstPersonActive = false;
    bool deviceFigureShown = false;
    bool trajectoryShown = true;

private:
    std::vector<std::string>& markerNames(MarkerGroup group) {
        return group == MarkerGroup::ControlPoints ? controlPointMarkers : photoMarkers;
    }
    float fpvFov_ = 60, tpvFov_ = 60;
};

}  // namespace tervalo::ui
