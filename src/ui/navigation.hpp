#pragma once

#include <functional>
#include <string>

#include "link/link_host.hpp"
#include "ui/screen_context.hpp"
#include "ui/viewer_cameras.hpp"

namespace tervalo::link {
class PointCloudRenderer;
}

namespace tervalo::ui {

class LogManager;
class StatusPresentation;
class ViewerSettings;

// A pointer press or release as the layout delivers it: the position as fractions of the
// screen's width and height measured from the bottom-left corner, and whether an interface
// element lies under it (a press over none is a tap on the 3D view).
struct PointerEvent {
    bool down = true;
    float x = 0, y = 0;
    bool overElement = false;
};

// The controller's pop-ups and panels that close on a press outside their rectangle.
enum class TapOutsidePopup {
    ClearConfirmation,
    ColourModeSelector,
    StatusPopup,
    RtkStatusPopup,
    FileNameDialog,
    ForestTagPanel,
    CameraOptionTab,
    ForestOptionPanel,
    TagImportDialog,
};

// The screen rectangle of a pop-up, as the layout reported it to the element model.
ScreenRect tapOutsideRect(const ElementModel& elements, TapOutsidePopup popup);

// Panels that later screens own: the QR scanner in the file-name dialog is open; the forest tag
// panel is open. Those screens set the flags and the hooks the tap-outside rules call.
struct PanelHooks {
    bool qrCodeScanShown = false;
    bool forestTagPanelShown = false;
    std::function<void()> stopQRCodeScan, cancelSelectedAnnotation, stopControlPointReorder;
};

// Screens and navigation: the start screen, the live viewer's buttons that open and close
// panels, the side bar and its tabs, the on-screen controls, and the two passes that close
// pop-ups and slide-in panels when the user taps elsewhere.
class Navigation {
public:
    struct Parts {
        link::LinkHost& host;
        link::PointCloudRenderer* const& link;
        ViewerCameras* const& cameras;
        ViewerSettings& viewer;
        StatusPresentation& status;
        LogManager& logs;
        // Switches the interface language ("en", "zh").
        std::function<void(const std::string& code)> setLanguage;
        // Clears the points of a loaded saved run, where one is loaded.
        std::function<void()> clearSavedRun;
    };
    Navigation(const ScreenContext& screen, Parts parts) : screen_(screen), parts_(parts) {}

    void addHandlers();
    void pointerEvent(const PointerEvent& event);
    // Whether the last frame's input held a press on the 3D view; asking forgets it.
    bool takeTapOnView();
    // A tap on the 3D view closes the live side bar and the control-point bar.
    void closePanelsOnTap();
    // The live view's controls back after a side bar or a slide-in panel closes.
    void liveControlsBack();
    bool subCameraDuringRun() const;

    bool viewerHudDisplay = true;
    // The side bar was asked to open, and is open from the first input after the request.
    bool viewerSidebarShowBool = false, viewerSideBarShown = false;
    bool viewerSetControlPointBarShowBool = false;
    bool forestModeOptionShownBool = false;
    // The side bar or the hidden HUD took the photo button away during a sub-camera run.
    bool photoButtonTakenAway = false;
    PanelHooks panels;

private:
    void openSideBar();
    void closeSideBar();
    void hudToggle();
    void showTab(const std::string& scrollView);
    void tapOutside(float x, float y);
    bool shown(const char* name) const;

    const ScreenContext screen_;
    Parts parts_;
    bool pointerDown3D_ = false;  // a press on the 3D view this frame
};

}  // namespace tervalo::ui
