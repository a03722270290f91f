#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/clock.hpp"
#include "common/shared_text.hpp"
#include "common/version.hpp"
#include "files/project_list.hpp"
#include "link/link_host.hpp"
#include "settings/stored_settings.hpp"
#include "ui/element_model.hpp"

namespace tervalo::link {
class PointCloudRenderer;
}

namespace tervalo::ui {

// The interface controller: owner of the shared interface flags and the stored settings. This
// holds what the live view and the link read and show now; the screens come with the element
// model, which will show the indicator fields below.
class UI final : public link::LinkHost {
public:
    UI(settings::SettingsStore& store, std::string appDataDir);

    // Set when the scene is composed.
    link::PointCloudRenderer* pointCloud = nullptr;
    const Clock* clock = &systemClock_;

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

    // Start-up: reads the stored settings into their fields, rebuilds the run paths of a run
    // that was open, applies the resolution.
    void startUp();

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

    // Main-thread fields.
    std::string appLanguage = "en";
    bool saveBag = false;
    bool playtimeStart = false;
    bool sdAlert = false;
    std::string mobileSaveName;
    std::string recordStartTime;
    std::string mobileCSVPath;
    float alphaSlider = 1;
    float fileAlbumViewerAlphaSlider = 1;
    float fileAlbumViewerPointSizeSlider = 1;

    // Run state.
    bool viewerSidebarSettingsCustomFilename = false;
    int viewerSideBarDownSampleValue = 10;
    std::string viewerSideBArOffLineString = "0";
    bool viewerFollowDeviceBool = false;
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
    float forestModeOptionPlatSliderLow = 0, forestModeOptionPlatSliderHigh = 0;
    int reconnectCount = 0;

private:
    void addElements();
    void stopRun();
    void startRun();
    void superviseRun();
    void deriveStatus();
    void unlockRunSettings(bool all);
    void lockRunSettings();
    // The "captureNextRun" switch: a capture of the link beside the run, from its start until
    // the next run starts or the app quits, so that it holds the whole stop and save.
    void startRunCapture();
    void endRunCapture();

    static inline SystemClock systemClock_;
    bool stopIconNextFrame_ = false;
    bool savingAlert_ = false;
    bool runCapture_ = false;
    settings::StoredSettings settings_;
    std::string appDataDir_;
    std::string resolutionText_ = "1";
};

}  // namespace tervalo::ui
