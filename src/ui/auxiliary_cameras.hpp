#pragma once

#include <array>
#include <string>
#include <vector>

#include "link/link_host.hpp"
#include "survey/sub_camera_shutter.hpp"
#include "ui/alert_box.hpp"
#include "ui/screen_context.hpp"
#include "ui/viewer_cameras.hpp"

namespace tervalo::link {
class PointCloudRenderer;
}

namespace tervalo::ui {

// The cameras that ride on the scanner: the sub-camera's record button and shutter with their
// photo markers, and the external camera's shutter, ISO and aperture tabs with its
// high-resolution photo markers. Markers are numbered on their own counter, so no two share a
// name whatever the scanner answers.
class AuxiliaryCameras {
public:
    struct Parts {
        link::LinkHost& host;
        link::PointCloudRenderer* const& link;
        ViewerCameras* const& cameras;
        AlertBox& alerts;
    };
    AuxiliaryCameras(const ScreenContext& screen, Parts parts);

    void addHandlers();
    // Every frame while a link exists: the record button, the shutter's timers, the external
    // camera's shot.
    void supervise();
    void runStarted();
    void runStopped() { controlPointPosList.clear(); }
    void liveViewCleared();
    // The scanner's answer to a sub-camera photo.
    void photoAnswered(bool ok);

    void recordButton();
    void shutterButton();
    void shutterOption(int index);
    void isoOption(int index);
    void apertureOption(int index);

    // The option lists, in the order the scanner numbers them.
    static const std::vector<std::string>& shutterOptions();
    static const std::vector<std::string>& isoOptions();
    static const std::vector<std::string>& apertureOptions();

    // Positions of the run's photos, in order; the markers placed in the run so far.
    std::vector<std::array<float, 3>> controlPointPosList;
    int photoMarkerCount = 0;

private:
    void apply(const survey::SubCameraShutter::Step& step);
    void marker(const char* templateKey, const std::array<float, 4>& rotation, bool keep);
    bool running() const { return parts_.host.run.isPlaying; }
    bool continuous() const { return parts_.host.run.viewerSidebarSettingsContinueShot; }

    const ScreenContext screen_;
    Parts parts_;
    std::atomic<bool> idleReady_{true};  // the shutter's flag while no link exists
    survey::SubCameraShutter shutter_;
};

}  // namespace tervalo::ui
