#pragma once

#include "camera/view_cameras.hpp"
#include "ui/viewer_cameras.hpp"

namespace tervalo::app {

// The interface controller's calls into the live view's cameras.
class UiViewerCameras final : public ui::ViewerCameras {
public:
    explicit UiViewerCameras(camera::ViewCameras& cameras) : cameras_(cameras) {}

    void CameraReset() override { cameras_.tpsmove.CameraReset(); }
    void frame(const float (&lo)[3], const float (&hi)[3]) override {
        cameras_.tpsmove.frame({lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]});
    }
    void TPVChange() override { cameras_.tpsmove.TPVChange(); }
    void FPVChange() override { cameras_.move.FPVChange(); }
    void ResetAngleZ() override { cameras_.move.ResetAngleZ(); }

    float fieldOfView(bool firstPerson) const override {
        return (firstPerson ? cameras_.move.FPVCam : cameras_.tpsmove.TPVCam).fieldOfViewDeg;
    }
    void setFieldOfView(bool firstPerson, float degrees) override {
        (firstPerson ? cameras_.move.FPVCam : cameras_.tpsmove.TPVCam).fieldOfViewDeg = degrees;
    }

    void activateView(bool firstPerson) override {
        ViewerCameras::activateView(firstPerson);
        cameras_.setCameraMode(firstPerson ? camera::ViewCameras::FirstPerson
                                           : camera::ViewCameras::ThirdPerson);
    }
    // The cameras show the selected figure in the third-person view and hide it in the
    // first-person view during a run; what the controller asks is kept for the record.

private:
    camera::ViewCameras& cameras_;
};

}  // namespace tervalo::app
