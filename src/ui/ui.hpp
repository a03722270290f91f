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
#include "ui/album_screen.hpp"
#include "ui/crop_screen.hpp"
#include "ui/desktop_share.hpp"
#include "ui/element_model.hpp"
#include "ui/http_getter.hpp"
#include "ui/saved_run_viewer.hpp"
#include "ui/saved_runs_context.hpp"
#include "ui/viewer_cameras.hpp"

namespace tervalo::link {
class PointCloudRenderer;
}

namespace tervalo::ui {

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

// The interface controller: owner of the shared interface flags and the stored settings. This
// holds what the live view and the link read and show now; the screens come with the element
// model, which will show the indicator fields below.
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

    // Frame update on the main thread: the run's supervision (first points, timer, waiting
    // time-out, saving alert) and the status derivations a run needs.
    void Update();

    // Run control.
    // The start/stop button and the volume keys: the file-name dialog first when a custom name
    // is used and no run is in progress, else playAndStop.
    void startStopTrigger();
    void playAndStop();
    // The name check of the file-name dialog's field; returns whether the name is legal.
    bool checkSaveFileName(const std::string& name);
    // Formats a run time as the timer shows it: hours of the day part, minutes, seconds.
    static std::string playTimeText(int64_t elapsedMs);

    // The volume keys: both act as the start/stop button.
    void OnVolumeUp() { startStopTrigger(); }
    void OnVolumeDown() { startStopTrigger(); }

    // Enabling: the element handlers are registered when the controller is made; this logs it
    // and asks for the phone-location routine (none on the desktop).
    void OnEnable();
    // Start-up: the permissions (logged; the desktop has none to ask), the stored settings into
    // their controls and fields, the run paths of a run that was open, the resolution.
    void startUp();
    // Adds the down-sample slider's tick marks, once.
    void sliderAddTicks();

    // Input, on the main thread: the layout hands over each pointer press and release as it
    // happens (the immediate-mode pass: side-bar flags, point-size scroller, pop-ups closed by
    // a press outside them); a press on the 3D view is kept for the after-frame pass.
    void pointerEvent(const PointerEvent& event);
    // After every per-frame update: a tap on the 3D view closes the slide-in panels.
    void LateUpdate();

    // Languages: the fixed texts at once, the colour-mode icons in that language.
    void languageSetting_en();
    void languageSetting_zh();
    // The text of the current language: English, Chinese, or nothing for another value.
    std::string tr(const std::string& en, const std::string& zh) const;

    // Reads the resolution field's text, clamps it to 1..10 cm (with the resolution alert),
    // sets resolutionNum in metres and stores the text.
    void resolutionChange();

    // The alert box: an English and a Chinese text, hidden after the given seconds. Until the
    // interface exists it is shown through the log.
    void alertDisplay(const std::string& en, const std::string& zh, int seconds) override;
    std::function<void(const std::string& text, int seconds)> onAlert;

    settings::StoredSettings& settings() override { return settings_; }
    const std::string& appDataDir() const override { return appDataDir_; }

    // The text of the field "resolution"; setting it raises its change event.
    std::string resolutionText() const override { return resolutionText_; }
    void setResolutionText(const std::string& text);

    // The link's indicator calls.
    void lidarStatusStandby() override;
    void lidarStatusStop() override;
    void deviceBindLogoChangeCon() override;
    void deviceBindLogoChangeYello() override;
    void deviceBindLogoChangeDiscon() override;
    void sdSizeFullAlert() override;
    void reconnectMapping() override;
    void runStoppedInInterface() override;
    void lostLinkAlert(bool visible, const std::string& countdown) override;
    void scannerStorage(const std::string& icon, float low, float high,
                        const std::string& title) override;
    void deviceIdentity(const std::string& name, const std::string& firmware) override;
    void deviceFigure(const std::string& objectName) override;
    void firmwareNeedsUpdate() override { deviceFirmwareNeedUpdate = true; }
    void isNewFirmwareVersion(bool value) override { isNewFirmware = value; }
    void scannerRunList(std::vector<std::string> names) override;
    void scannerRunListCleared() override { items.clear(); }
    void liveViewCleared() override { controlPointPosList.clear(); }
    void managerRTKCFGUIUpdate(const std::string& reply) override;
    std::vector<std::string> rtkFields() const override;
    int placePhotoMarker(const float position[3], const float rotation[4], bool keep) override;
    void forestHeightRange(float low, float high) override;

    // Viewer settings: the colour mode, the camera mode and field of view, clipping, the scan
    // mode and the mesh network.
    void chooseRenderMode(int choice);  // choice 1..3 of the selector
    void toggleRenderModeSelector();
    void switchCameraMode();
    // Restores the live view's camera when the saved-run viewer closes.
    void restoreLiveView();
    void fovPreset(float degrees, float highlightRight);
    void fovCustom();
    void pointSizeScrolled(float offset, float range);
    void toggleHistoryPath();
    void toggleFollowDevice();
    void clipChoice(int mode);
    void clipInputChanged();
    void scanModeChoice(const std::string& mode);
    void previewCacheChoice(int limit);
    void offlineEndChoice(const std::string& value);
    void downSampleChanged();
    void meshEnter();
    void meshExit();

    // Log manager page.
    void managerButton();
    void logManagerInitilize();
    void logManagerRowTapped(int row);
    void logManagerMultiSelect();
    void logManagerDelete();
    void ExportLogs(const std::string& fileName);

    // Update checks against the cloud service; each runs across frames (polled in Update).
    void ApplicationVersionCheck();
    void deviceFirmwareVersionCheck();
    void ApplicationUpdateDownload();
    // "http://" + the cloud host + ":8866".
    std::string cloudServiceBase() const;

    // Main-thread fields.
    std::string appLanguage = "en";
    bool saveBag = false;
    bool playtimeStart = false;
    bool sdAlert = false;
    std::string mobileSaveName;
    std::string recordStartTime;
    std::string mobileCSVPath;
    float alphaSlider = 1;

    // Run state.
    bool viewerSidebarSettingsCustomFilename = false;
    int viewerSideBarDownSampleValue = 10;
    std::string viewerSideBArOffLineString = "0";
    bool viewerFollowDeviceBool = false;
    // The option panel's pan stick: held, and where the pointer went down on it (pixels, origin
    // bottom left). The zoom stick's value (5 at rest) is forestModeScaleSpeed.
    bool forestOptionJoyStickScrolling = false;
    std::array<float, 2> forestScrollViewPointerDown{0, 0};
    bool forestToggleWhenMapping = false;
    bool saveFileNameInputIsLegal = true;
    bool saveFileNameInfoTabShown = false;
    int64_t pointWaitTime = 0;  // steady ms of the start command
    int64_t playTimeNow = 0;    // steady ms of the timer's origin
    std::string playTimeString = "00:00:00";
    std::array<float, 4> fileCameraRotationVec3{0.7071068f, 0, 0, 0.7071068f};
    int64_t storageCheckTime = INT64_MIN / 2;  // last phone-storage derivation (steady ms)
    bool fileAlert = false;
    bool deviceObjectParked = true;  // the device figure is out of view (no run)
    // Called at the stop with the run's name: the thumbnail, where a renderer can take one.
    std::function<void(const std::string& name)> captureThumbnail;
    // The project list ("/Json/data.json"), loaded at start-up.
    files::ProjectList projectList;
    // The last run-control refusal or failure, for front ends without a screen.
    std::string lastRunMessage;

    // What the indicators show, until the element model shows it.
    std::string wifiIcon = "icon/NO_WIFI";  // "topr2"
    std::string viewersidebarwlanstatus = "Disconnected";
    std::string bindIcon = "icon/deviceStatusPoint_red";  // "topl1"
    std::string viewersidebarbindstatus = "Disconnected";
    bool playtimecountelementVisible = false;
    std::string startStopIcon = "icon/startMapping";
    bool viewermappingalertVisible = false;  // the lost-link alert panel
    std::string viewermappingtimecountlabel;
    std::string viewersdstatus = "icon/sdstorage_red";
    float storageLow = 0, storageHigh = 10;
    std::string storageTitle = "--- G / --- G";
    std::string viewerDeviceNameString = "Unknown Device";
    std::string viewerSideBarFirmwareVersionString = "N/A";
    std::string deviceObject = "nullObject";  // the third-person camera's device figure
    bool deviceFirmwareNeedUpdate = false;
    bool isNewFirmware = false;
    std::vector<std::string> items;  // the scanner's runs
    bool getFileStatus = false;
    std::array<std::string, 7> rtkInputs;  // the RTK settings page's seven text fields
    std::string rtkCFGReply;               // the last settings reply given to the page
    std::vector<std::array<float, 3>> controlPointPosList;
    // The forest tag names and the history of imported tag-list files, from the stored
    // settings (the forest screens use them).
    std::vector<std::string> forestModeTagList;
    std::vector<std::string> customTagHistoryPathList;
    float forestModeOptionPlatSliderLow = 0, forestModeOptionPlatSliderHigh = 0;
    int reconnectCount = 0;

    // Navigation state.
    bool viewerHudDisplay = true;
    bool viewerSidebarShowBool = false, viewerSideBarShown = false;
    bool viewerDeleteConfirmTabBool = false;
    bool isStatusDisplayShown = false, isRTKStatusDisplayShown = false;
    bool viewerSetControlPointBarShowBool = false;
    bool isViewerCameraShutterTabShown = false, isViewerCameraISOTabShown = false;
    bool isViewerCameraApertureTabShown = false;
    bool forestModeOptionShownBool = false, customTagImportOptionShown = false;
    bool isSetControlPointDisplay = false, isViewerControlPointBarDisplay = false;
    // Set by the screens that own them: the QR scanner in the file-name dialog is open; the
    // forest tag panel is open; the saved-run viewer's side bar was asked to open and is open;
    // a crop polygon is being drawn.
    bool qrCodeScanShown = false;
    bool forestTagPanelShown = false;
    bool fileAlbumViewerSidebarShowBool = false, fileAlbumViewerSideBarShown = false;
    bool cutSectionDrawing = false;
    // Called by the tap-outside rules of panels that later screens own.
    std::function<void()> stopQRCodeScan, cancelSelectedAnnotation, stopControlPointReorder;
    // Points of a loaded saved run, counted with the live points (the saved-run viewer sets it).
    long long savedRunPointCount = 0;
    // Clears the points of a loaded saved run (the saved-run viewer sets it).
    std::function<void()> bwPointClear;
    // The start screen covers the live viewer.
    bool mainIndexShown = true;
    bool viewerSideBarDownSampleSliderAdd = false;
    int downSampleTicks = 0;  // tick marks on the down-sample slider's track
    std::string currentSideBarTab = "viewersidebardisplayscrollview";
    // What the start-up asked of the platform, in order (logged no-ops on the desktop).
    std::vector<std::string> requestedPermissions;

    // Viewer settings. The live view's camera mode: 0 third-person, 1 first-person, 2 forest
    // mode; the first-person view is chosen, and was chosen for the live view (kept across a
    // review).
    int CameraMode = 0;
    bool viewerCameraModeBool = false, viewerLateCameraModeBool = false;
    bool viewerLateFollowDeviceBool = false;
    bool viewerHistoryPathBool = true;
    int viewerRenderModeInt = 1;
    int viewerRenderModeSelect1Int = 0, viewerRenderModeSelect2Int = 2,
        viewerRenderModeSelect3Int = 3;
    bool viewerRenderModeMultiSelectBool = false;
    float viewerPointSizeValue = 1;
    bool viewerPointSizeScrolling = false;
    float viewerPointSizeMin = 1, viewerPointSizeMax = 10;
    std::string viewerSideBarScanModeString = "0";
    bool viewerSideBarScanModeChangingBool = false;
    int64_t scanModeAnimeTime = 0, scanModeOverTime = 0;
    bool edlRenderOn = false;  // the eye-dome-lighting toggle, read every frame
    bool meshModeEntered = false;
    Version firmwareVersion0011 = *Version::parse("0.0.14");
    Version oldfirmwareVersionNum = *Version::parse("0.0.4");
    float forestModePlatRange = 0.1f;
    float forestModeScaleSpeed = 5;
    bool pointerLeaveScaleSlider = true;

    // Log manager.
    std::vector<std::string> logFileList;
    std::vector<std::string> logManagerSelectFileList;
    bool logManagerMultiSelectBool = false;
    bool managerShown = false;

    // Update checks.
    std::optional<Version> applicationVersionNum;
    std::optional<Version> applicationUpdateVersionNum;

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
    void addNavigationHandlers();
    void addViewerSettingHandlers();
    void addManagerHandlers();
    void addUpdateTipHandlers();
    void presentStatus();
    void presentGnss(const std::string& sentence);
    void superviseScanMode();
    void superviseUpdates();
    void openSideBar();
    void closeSideBar();
    void hudToggle();
    void showTab(const std::string& scrollView);
    void liveControlsBack();
    bool subCameraDuringRun() const;
    void tapOutside(float x, float y);
    void applyLanguage();
    void renderModeIcons();
    void logManagerModeApply();
    void stopRun();
    void startRun();
    void superviseRun();
    void unlockRunSettings(bool all);
    void lockRunSettings();
    // The "captureNextRun" switch: a capture of the link beside the run, from its start until
    // the next run starts or the app quits, so that it holds the whole stop and save.
    void startRunCapture();
    void endRunCapture();

    static inline SystemClock systemClock_;
    ViewerCameras nullCameras_;
    DesktopShare nullShare_;
    bool pointerDown3D_ = false;  // a press on the 3D view this frame
    bool logManagerModeUpdate_ = false;
    std::unique_ptr<HttpRequest> appCheck_, firmwareCheck_, appDownload_;
    std::string appDownloadPath_;
    bool stopIconNextFrame_ = false;
    bool savingAlert_ = false;
    bool runCapture_ = false;
    settings::StoredSettings settings_;
    std::string appDataDir_;
    std::string resolutionText_ = "1";
    // The saved runs' screens, last: they keep references to the members above. The queue comes
    // before them because their background jobs post to it.
    MainThreadQueue savedRunQueue_;
    std::string chosenRun_;
    SavedRunViewer savedRunViewer_;
    CropScreen crop_;
    AlbumScreen album_;
};

}  // namespace tervalo::ui
