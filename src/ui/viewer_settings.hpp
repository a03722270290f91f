#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/link_host.hpp"
#include "ui/alert_box.hpp"
#include "ui/screen_context.hpp"
#include "ui/viewer_cameras.hpp"

namespace tervalo::link {
class PointCloudRenderer;
}

namespace tervalo::ui {

// The live view's camera: 0 third-person, 1 first-person, 2 forest mode.
struct ViewCamera {
    int mode = 0;
    bool firstPerson = false;  // the first-person view is chosen
    // What the live view had chosen, kept across a review of a saved run.
    bool firstPersonForLive = false;
    bool followForLive = false;
};

// The colour-mode button's mode and the three the selector offers (0 RGB, 1 intensity,
// 2 monochrome, 3 height).
struct RenderModes {
    int button = 1;
    std::array<int, 3> offered{0, 2, 3};
    bool selectorOpen = false;
};

struct PointSizeScroller {
    float value = 1;
    bool scrolling = false;
    float min = 1, max = 10;
};

// The forest panel's state, read by the forest camera: the height band's width and the zoom
// stick (5 at rest); the pan stick held and where the pointer went down on it (pixels, origin
// bottom left); the height slider's bounds; the tag names and the history of imported tag-list
// files from the stored settings.
struct ForestView {
    float platRange = 0.1f;
    float scaleSpeed = 5;
    bool pointerLeaveScaleSlider = true;
    bool joyStickScrolling = false;
    std::array<float, 2> scrollViewPointerDown{0, 0};
    float sliderLow = 0, sliderHigh = 0;
    std::vector<std::string> tagList;
    std::vector<std::string> tagHistory;
};

// Viewer settings: the colour mode, the camera mode and field of view, point size, trajectory,
// follow mode, clipping, preview cache, down-sampling, resolution, offline end of mapping and
// eye-dome lighting.
class ViewerSettings {
public:
    ViewerSettings(const ScreenContext& screen, link::LinkHost& host,
                   link::PointCloudRenderer* const& link, ViewerCameras* const& cameras,
                   AlertBox& alerts)
        : screen_(screen), host_(host), link_(link), cameras_(cameras), alerts_(alerts) {}

    void addHandlers();
    // Start-up: the stored resolution text, transparency and preview cache into their controls;
    // the forest tag names and import history when stored; the preview-cache highlight.
    void loadStoredControls();
    void loadForestTags();
    void previewCacheHighlight();

    void chooseRenderMode(int choice);  // choice 1..3 of the selector
    void toggleRenderModeSelector();
    void closeRenderModeSelector();
    // Each colour-mode button shows the icon of the mode it carries, in the current language.
    void renderModeIcons();
    // The button takes a mode set from outside (the --display-mode at start), the selector the
    // other three in their usual order, so that the button always shows the mode in force.
    void showModeInForce(int mode);
    void switchCameraMode();
    // Restores the live view's camera when the saved-run viewer closes.
    void restoreLiveView();
    void fovPreset(float degrees, float highlightRight);
    void fovCustom();
    void pointSizeScrolled(float offset, float range);
    // The scroller fades when its drag ends.
    void pointSizeReleased();
    void toggleHistoryPath();
    void toggleFollowDevice();
    // Follow mode ends with the run.
    void stopFollowing();
    void clipChoice(int mode);
    void clipInputChanged();
    void previewCacheChoice(int limit);
    void offlineEndChoice(const std::string& value);
    void downSampleChanged();
    // Adds the down-sample slider's tick marks, once.
    void sliderAddTicks();

    // The text of the field "resolution"; setting it raises its change event.
    const std::string& resolutionText() const { return resolutionText_; }
    void setResolutionText(const std::string& text);
    // Reads the resolution field's text, clamps it to 1..10 cm (with the resolution alert),
    // sets the link's spacing in metres and stores the text.
    void resolutionChange();

    // Every frame while a link exists: the eye-dome-lighting toggle.
    void readEdlToggle();

    ViewCamera camera;
    RenderModes renderModes;
    PointSizeScroller pointSize;
    ForestView forest;
    bool followDevice = false;
    bool historyPath = true;
    bool edlRenderOn = false;  // the eye-dome-lighting toggle, read every frame
    float alpha = 1;
    int downSampleValue = 10;
    int downSampleTicks = 0;  // tick marks on the down-sample slider's track
    std::string offlineEnd = "0";

private:
    const ScreenContext screen_;
    link::LinkHost& host_;
    link::PointCloudRenderer* const& link_;
    ViewerCameras* const& cameras_;
    AlertBox& alerts_;
    std::string resolutionText_ = "1";
};

}  // namespace tervalo::ui
