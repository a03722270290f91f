#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/clock.hpp"
#include "common/shared_text.hpp"
#include "common/version.hpp"
#include "files/album.hpp"
#include "files/background_job.hpp"
#include "files/crop_stack.hpp"
#include "files/polygon_crop.hpp"
#include "files/project_list.hpp"
#include "files/review_display.hpp"
#include "files/screenshots.hpp"
#include "link/link_host.hpp"
#include "settings/stored_settings.hpp"
#include "ui/alert_box.hpp"
#include "ui/desktop_share.hpp"
#include "ui/element_model.hpp"
#include "ui/http_getter.hpp"
#include "ui/language.hpp"
#include "ui/log_manager.hpp"
#include "ui/navigation.hpp"
#include "ui/run_control.hpp"
#include "ui/scanner_settings.hpp"
#include "ui/screen_context.hpp"
#include "ui/status_presentation.hpp"
#include "ui/update_checks.hpp"
#include "ui/viewer_cameras.hpp"
#include "ui/viewer_settings.hpp"

namespace tervalo::link {
class PointCloudRenderer;
}
namespace tervalo::camera {
class cutSectionCameraScript;
}

namespace tervalo::ui {

class BinaryWR;

// The orbit camera's pivot and distance, which the crop camera starts from.
struct ViewerOrbit {
    float x = 0, y = 0, z = 0;
    float distance = 20;
};

// A read or a crop as its background job hands it over: the points, and the same points already
// laid out as the scene's mesh takes them, so the main thread only moves them into place.
struct SavedRunRead {
    files::SavedRun run;
    std::vector<LivePoint> meshPoints;
};
struct SavedRunCrop {
    files::CropResult crop;
    std::vector<LivePoint> meshPoints;
};

// The interface controller: the screens and concerns of the interface, each a part of its own
// (run control, status presentation, navigation, viewer and scanner settings, log manager,
// update checks),
// composed here over one element model, the stored settings, the clock and the language. The
// controller itself keeps only what the link shares through `LinkHost` and forwards the link's
// calls to the part they belong to.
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
    std::string tr(const std::string& en, const std::string& zh) const {
        return language_.tr(en, zh);
    }

    // The parts.
    RunControl& runControl() { return runControl_; }
    StatusPresentation& status() { return status_; }
    Navigation& navigation() { return navigation_; }
    ViewerSettings& viewerSettings() { return viewerSettings_; }
    ScannerSettings& scannerSettings() { return scannerSettings_; }
    LogManager& logManager() { return logManager_; }
    UpdateChecks& updateChecks() { return updateChecks_; }

    // The alert box: an English and a Chinese text, hidden after the given seconds. Front ends
    // without a screen hear each alert through onAlert.
    void alertDisplay(const std::string& en, const std::string& zh, int seconds) override {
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
    void isNewFirmwareVersion(bool value) override { isNewFirmware = value; }
    void scannerRunList(std::vector<std::string> names) override;
    void scannerRunListCleared() override { items.clear(); }
    void liveViewCleared() override { runControl_.photoMarkers.clear(); }
    void managerRTKCFGUIUpdate(const std::string& reply) override { rtkCFGReply = reply; }
    std::vector<std::string> rtkFields() const override {
        return {rtkInputs.begin(), rtkInputs.end()};
    }
    int placePhotoMarker(const float position[3], const float rotation[4], bool keep) override {
        return runControl_.placePhotoMarker(position, rotation, keep);
    }
    void forestHeightRange(float low, float high) override {
        viewerSettings_.forest.sliderLow = low;
        viewerSettings_.forest.sliderHigh = high;
    }

    // The project list ("/Json/data.json"), loaded at start-up: the run control adds each run,
    // the album lists them.
    files::ProjectList projectList;
    // The RTK settings page's seven text fields and the last settings reply given to it.
    std::array<std::string, 7> rtkInputs;
    std::string rtkCFGReply;
    // The scanner's runs as it last listed them (`getFileStatus` set on each list), and whether
    // its firmware lets the album rename and delete them.
    std::vector<std::string> items;
    bool getFileStatus = false;
    bool isNewFirmware = false;

    // The saved-run viewer's settings sliders, from the stored settings.
    float fileAlbumViewerAlphaSlider = 1;
    float fileAlbumViewerPointSizeSlider = 1;
    // The saved-run viewer's side bar was asked to open and is open; a crop polygon is being
    // drawn (the saved-run viewer sets them).
    bool fileAlbumViewerSidebarShowBool = false, fileAlbumViewerSideBarShown = false;
    bool cutSectionDrawing = false;
    // Points of a loaded saved run, counted with the live points (the saved-run viewer sets it).
    long long savedRunPointCount = 0;
    // Clears the points of a loaded saved run (the saved-run viewer sets it).
    std::function<void()> bwPointClear;

    // Saved runs: the album, the saved-run viewer and the crop (album.cpp, file_viewer.cpp,
    // crop_screen.cpp). Set when the scene is composed; each may stay null: without a scene
    // nothing is drawn, without a crop camera no polygon is drawn, without a capture no
    // thumbnail is taken. Reads and crops run on threads of their own and hand their results
    // over at the controller's next frame update.
    BinaryWR* binaryWR = nullptr;
    camera::cutSectionCameraScript* cutSection = nullptr;
    files::captureCameraScript* capture = nullptr;
    // The third-person camera's world pose, and its pivot and orbit distance.
    std::function<files::CameraPose()> viewerCameraPose;
    std::function<ViewerOrbit()> viewerOrbit;

    // Album.
    void openAlbum();
    void closeAlbum();
    void albumRebuild();
    void albumTab(bool deviceTab);
    void albumMultiSelect();
    void albumDeleteSelected();
    void albumDeleteAll();
    void albumTileTapped(int index);
    void albumRowTapped(int index);
    void albumRowNameTapped(int index);
    void albumRowRenamed(int index);
    void albumRowDelete(int index);
    void fileInfoReview();
    void fileInfoDelete();
    void fileInfoRenamed();
    // The album's export of a run; the export screen hooks in here (nothing yet).
    std::function<void(const std::string& name)> albumExportRequested;
    bool fileAlbumShown = false;
    bool fileAlbumLidarMobileListBool = true;
    std::vector<std::string> mobilefile;
    std::vector<files::PhoneTile> mobileTiles;
    files::AlbumSelection fileAlbumSelectFile;
    std::string fileAlbumSelectFileName;
    bool fileAlbumMultiSelectBool = false;
    bool fileAlbumFirstConnectRefresh = true;

    // Saved-run viewer.
    // A tap on a phone tile: the viewer opens on the run and reads it in the background.
    void openSavedRun(const std::string& name);
    void reviewRender();
    void closeViewer();
    void viewerRenderMode();
    void viewerHistoryPath();
    void viewerHud();
    void viewerSideBar();
    void viewerCameraReset();
    void viewerRenamed();
    // Whether a read or a crop is running in the background.
    bool savedRunBusy() const { return readJob_.running() || cropJob_.running(); }
    bool fileAlbumReviewFileBool = false;
    bool fileAlbumViewerHistoryPathShownBool = true;
    bool fileAlbumViewerHudDisplayBool = true;
    long long binaryPointCount = 0;
    float readPoint_Max = files::ReviewMaxStart, readPoint_Min = files::ReviewMinStart;
    double fileAlbumLoadProgress = 0;
    files::ReviewLook reviewLook;

    // Crop and height band.
    void cropEnter();
    void cropApply();
    void cropUndo();
    void cropMeshUndo();
    void cropCancel();
    void cropInvert();
    void cropDone();
    void cropSave(bool asNew);
    void cropSaveAsNewFromSideBar();
    void cutSectionQuitUIFunction();
    // The viewer's back button in crop mode: the exit dialog when a crop has been applied.
    void cropBackPressed();
    void heightBandSwitch();
    void heightBandInput();
    void heightBandSlider();
    files::CropStack cropStack;
    bool isCroping = false;
    float fileAlbumPlaneRange = 0;

private:
    void addElements();
    void addSavedRunHandlers();
    void superviseSavedRuns();
    void phoneTabRebuild();
    void deviceRowsShow();
    void albumMultiSelectApply();
    void leaveMultiSelect();
    void loadingAlert();
    void savedRunRead(SavedRunRead read);
    // The mesh follows the shown points: given as mesh points, or copied from them.
    void showReviewedPoints(std::vector<LivePoint>* meshPoints = nullptr);
    void viewerControls(bool viewerOpen);
    void restoreViewingCamera();
    void cropExit();
    void cropButtonsEnabled(bool enabled);
    void cropControls(bool cropping);
    void heightBandOffAndReset();
    bool scannerAlbumAvailable() const;
    void loadSavedRunSliders();
    void closeSavedRunSideBar();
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
    Navigation navigation_;
    RunControl runControl_;
    MainThreadQueue savedRunQueue_;  // declared before the jobs, which post to it
    files::BackgroundJob<SavedRunRead> readJob_{savedRunQueue_};
    files::BackgroundJob<SavedRunCrop> cropJob_{savedRunQueue_};
    std::string readingRun_;
    bool albumMultiSelectUpdate_ = false;
    size_t deviceRowHandlers_ = 0;
    uint64_t shownRevision_ = 0;
};

}  // namespace tervalo::ui
