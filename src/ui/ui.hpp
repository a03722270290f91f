#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/clock.hpp"
#include "files/project_list.hpp"
#include "link/link_host.hpp"
#include "location/mobile_location.hpp"
#include "settings/stored_settings.hpp"
#include "ui/album_screen.hpp"
#include "ui/alert_box.hpp"
#include "ui/auxiliary_cameras.hpp"
#include "ui/cloud_upload.hpp"
#include "ui/control_point_bar.hpp"
#include "ui/crop_screen.hpp"
#include "ui/desktop_share.hpp"
#include "ui/element_model.hpp"
#include "ui/forest_mode.hpp"
#include "ui/http_getter.hpp"
#include "ui/language.hpp"
#include "ui/log_manager.hpp"
#include "ui/map_screen.hpp"
#include "ui/navigation.hpp"
#include "ui/qr_code_scan.hpp"
#include "ui/rtk_page.hpp"
#include "ui/run_control.hpp"
#include "ui/saved_run_viewer.hpp"
#include "ui/saved_runs_context.hpp"
#include "ui/scanner_settings.hpp"
#include "ui/screen_context.hpp"
#include "ui/status_presentation.hpp"
#include "ui/update_checks.hpp"
#include "ui/viewer_cameras.hpp"
#include "ui/viewer_settings.hpp"

namespace tervalo::link {
class PointCloudRenderer;
}

namespace tervalo::ui {

// The scanner's runs as it last listed them (`getFileStatus` set on each list), and whether its
// firmware lets the album rename and delete them.
struct ScannerRunList {
    std::vector<std::string> items;
    bool getFileStatus = false;
    bool isNewFirmware = false;
};

// The interface controller: the screens and concerns of the interface, each a part of its own
// (run control, status presentation, navigation, viewer and scanner settings, log manager,
// update checks, and the saved runs' album, viewer and crop), composed here over one element
// model, the stored settings, the clock and the language. The controller itself keeps only what
// the link shares through `LinkHost` and forwards the link's calls to the part they belong to.
class UI final : public link::LinkHost {
public:
    UI(settings::SettingsStore& store, std::string appDataDir);

    // Set when the scene is composed.
    link::PointCloudRenderer* pointCloud = nullptr;
    const Clock* clock = &systemClock_;
    // The live view's cameras; the default keeps the fields of view and does nothing else.
    ViewerCameras* cameras = &nullCameras_;
    // The share of a log file; the default only logs.
    DesktopShare* share = &nullShare_;
    // The cloud service's HTTP requests; none: the update checks log that they cannot run.
    HttpGetter* http = nullptr;
    // Cloud upload: where the viewer link goes, and the device identifier of the cloud names.
    // The defaults log the link and have no identifier (an upload then fails, saying why).
    Clipboard* clipboard = &nullClipboard_;
    DeviceIdentity* deviceId = &nullIdentity_;

    // The retained element model the layout shows; the controller's elements are added when
    // the controller is made.
    ElementModel elements;

    // Frame update on the main thread: the answers of the update checks, the log manager's mode,
    // the saved runs' hand-overs; with a link, the run's supervision (first points, timer,
    // waiting time-out, saving message), the status presentation and the scan mode.
    void Update();
    // After every per-frame update: a tap on the 3D view closes the slide-in panels.
    void LateUpdate();
    // Input, on the main thread: the layout hands over each pointer press and release as it
    // happens (the immediate-mode pass: side-bar flags, point-size scroller, pop-ups closed by
    // a press outside them); a press on the 3D view is kept for the after-frame pass.
    void pointerEvent(const PointerEvent& event);
    // The volume keys: both act as the start/stop button.
    void OnVolumeUp() { runControl_.startStopTrigger(); }
    void OnVolumeDown() { runControl_.startStopTrigger(); }
    // Start-up: the permissions (logged; the desktop has none to ask), the stored settings into
    // their controls and fields, the run paths of a run that was open, the resolution.
    void startUp();

    // The interface language ("en" or "zh"): the fixed texts at once, the colour-mode icons in
    // that language; every other text takes it when it is next written.
    void setLanguage(const std::string& code);
    const Language& language() const { return language_; }

    // The parts.
    RunControl& runControl() { return runControl_; }
    StatusPresentation& status() { return status_; }
    Navigation& navigation() { return navigation_; }
    ViewerSettings& viewerSettings() { return viewerSettings_; }
    ScannerSettings& scannerSettings() { return scannerSettings_; }
    LogManager& logManager() { return logManager_; }
    UpdateChecks& updateChecks() { return updateChecks_; }
    CloudUpload& cloudUpload() { return cloudUpload_; }
    // Field survey.
    ControlPointBar& controlPoints() { return controlPoints_; }
    RtkPage& rtk() { return rtkPage_; }
    AuxiliaryCameras& auxiliaryCameras() { return auxiliaryCameras_; }
    ForestMode& forest() { return forest_; }

    // The alert box: an English and a Chinese text, hidden after the given seconds. Front ends
    // without a screen hear each alert through onAlert.
    void alertDisplay(const std::string& en, const std::string& zh, int seconds) {
        alerts_.show(en, zh, seconds);
    }
    std::function<void(const std::string& text, int seconds)> onAlert;

    settings::StoredSettings& settings() override { return settings_; }
    const std::string& appDataDir() const override { return appDataDir_; }
    // The text of the field "resolution".
    std::string resolutionText() const override { return viewerSettings_.resolutionText(); }

    // The link's calls, each forwarded to the part it belongs to.
    void lidarStatusStandby() override { status_.lidarStatusStandby(); }
    void lidarStatusStop() override { status_.lidarStatusStop(); }
    void deviceBindLogoChangeCon() override { status_.deviceBindLogoChangeCon(); }
    void deviceBindLogoChangeYello() override { status_.deviceBindLogoChangeYello(); }
    void deviceBindLogoChangeDiscon() override { status_.deviceBindLogoChangeDiscon(); }
    void sdSizeFullAlert() override { status_.sdSizeFullAlert(); }
    void reconnectMapping() override { runControl_.reconnectMapping(); }
    void runStoppedInInterface() override { runControl_.runStoppedInInterface(); }
    // Runs that end without the stop button.
    void runEndedByTheLostLink() override { runControl_.endRunWithoutStop(true); }
    void quitting() { runControl_.endRunWithoutStop(false); }
    void lostLinkAlert(bool visible, const std::string& countdown) override {
        status_.lostLinkAlert(visible, countdown);
    }
    void scannerStorage(const std::string& icon, float low, float high,
                        const std::string& title) override {
        status_.scannerStorage(icon, low, high, title);
    }
    void deviceIdentity(const std::string& name, const std::string& firmware) override {
        status_.deviceIdentity(name, firmware);
    }
    void deviceFigure(const std::string& objectName) override { status_.deviceFigure(objectName); }
    void firmwareNeedsUpdate() override { status_.firmwareNeedsUpdate(); }
    void isNewFirmwareVersion(bool value) override { scannerRuns.isNewFirmware = value; }
    void scannerRunList(std::vector<std::string> names) override;
    void scannerRunListCleared() override { scannerRuns.items.clear(); }
    void liveViewCleared() override {
        controlPoints_.liveViewCleared();
        auxiliaryCameras_.liveViewCleared();
        forest_.liveViewCleared();
    }
    void managerRTKCFGUIUpdate(const std::string& reply) override { rtkPage_.filled(reply); }
    void rtkSettingsConfirmed(bool confirmed) override { rtkPage_.confirmed(confirmed); }
    std::vector<std::string> rtkFields() const override {
        return {rtkPage.inputs.begin(), rtkPage.inputs.end()};
    }
    void subCameraPhotoAnswered(bool ok) override { auxiliaryCameras_.photoAnswered(ok); }
    void forestHeightRange(float low, float high) override {
        viewerSettings_.forest.sliderLow = low;
        viewerSettings_.forest.sliderHigh = high;
    }

    // The project list ("/Json/data.json"), loaded at start-up: the run control adds each run,
    // the album lists them.
    files::ProjectList projectList;
    RtkSettingsPage rtkPage;
    ScannerRunList scannerRuns;

    // Phone location: the routine started at start-up keeps `mobileGPSData`, the text the tree
    // tags' payload opens with, from the platform's location service (set when composing).
    std::string mobileGPSData;
    void attachLocation(location::LocationService* service) {
        locationService_ = service;
        phoneLocation_.attach(service);
    }
    // The map of the RTK and phone positions.
    MapScreen& map() { return map_; }
    // Naming a run from a QR code.
    QRCodeScan& qrCodeScan() { return qrCodeScan_; }

    // Saved runs: the album, the saved-run viewer and its crop, each a screen of its own. Their
    // scene side is set when the scene is composed.
    SavedRunsScene savedRunScene;
    AlbumScreen& album() { return album_; }
    SavedRunViewer& savedRunViewer() { return savedRunViewer_; }
    CropScreen& crop() { return crop_; }
    // Whether a read or a crop is running in the background.
    bool savedRunBusy() const { return savedRunViewer_.reading() || crop_.busy(); }

private:
    void addElements();
    void addSavedRunHandlers();
    void superviseSavedRuns();
    SavedRunsContext savedRunsContext();
    SavedRunViewerHooks savedRunViewerHooks();
    void savedRunModeIcon();
    void loadSavedRunSliders();
    void loadProjectList();

    // The clock the parts read: whichever `clock` points at when they read it.
    class CurrentClock final : public Clock {
    public:
        explicit CurrentClock(const Clock* const& clock) : clock_(clock) {}
        int64_t steadyMs() const override { return clock_->steadyMs(); }
        int64_t unixMs() const override { return clock_->unixMs(); }
        int64_t unixMicros() const override { return clock_->unixMicros(); }
        LocalTime localTime() const override { return clock_->localTime(); }

    private:
        const Clock* const& clock_;
    };

    static inline SystemClock systemClock_;
    ViewerCameras nullCameras_;
    DesktopShare nullShare_;
    Clipboard nullClipboard_;
    DeviceIdentity nullIdentity_;
    settings::StoredSettings settings_;
    std::string appDataDir_;
    CurrentClock currentClock_{clock};
    Language language_;
    ScreenContext screen_{elements, settings_, currentClock_, language_};
    AlertBox alerts_{elements, language_, onAlert};
    ViewerSettings viewerSettings_;
    ScannerSettings scannerSettings_;
    StatusPresentation status_;
    LogManager logManager_;
    UpdateChecks updateChecks_;
    CloudUpload cloudUpload_;
    Navigation navigation_;
    RunControl runControl_;
    // Field survey: the control-point bar, the RTK page, the auxiliary cameras.
    ControlPointBar controlPoints_;
    RtkPage rtkPage_;
    AuxiliaryCameras auxiliaryCameras_;
    // Forest mode: the top-down map, the tree tags and the tag lists.
    ForestMode forest_;
    location::LocationService* locationService_ = nullptr;
    location::MobileLocationService phoneLocation_{mobileGPSData, currentClock_};
    MapScreen map_{screen_, pointCloud, locationService_};
    QRCodeScan qrCodeScan_{screen_, runControl_, navigation_.panels};
    // The saved runs' screens, last: they keep references to the members above. The queue comes
    // before them because their background jobs post to it.
    MainThreadQueue savedRunQueue_;
    std::string chosenRun_;
    SavedRunViewer savedRunViewer_;
    CropScreen crop_;
    AlbumScreen album_;
};

}  // namespace tervalo::ui
