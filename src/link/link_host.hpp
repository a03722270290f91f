#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "common/shared_text.hpp"
#include "common/version.hpp"
#include "settings/stored_settings.hpp"

namespace tervalo::link {

// What the device link needs from the interface controller: the run-state flags and switches its
// threads read, and the indicator calls it makes. The interface controller implements it, so the
// link never depends on the interface.
//
// Fields read by the link's background threads are atomics or shared texts; every call is made
// on the main thread (the link's threads hand theirs over through the main-thread queue).
class LinkHost {
public:
    virtual ~LinkHost() = default;

    // The run state and the recording and display switches: the interface writes them, the
    // point and pose threads read them.
    struct RunSwitches {
        std::atomic<bool> isPlaying{false};
        std::atomic<bool> mobileSave{true};
        SharedText mobileSavePath;      // "/record/" + run name, below the app data folder
        SharedText mobilePathSavePath;  // "/pathRecord/" + run name
        std::atomic<float> resolutionNum{0.01f};
        // Clipping that follows the scanner: 0 off, 1 height band, 2 display box of half-width
        // clipRange.
        std::atomic<int> clipMode{0};
        std::atomic<float> clipRange{5};
        std::atomic<bool> viewerSidebarDisplayForestModeToggle{false};
        std::atomic<bool> forestModeOptionPlatCustomToggle{false};
        std::atomic<bool> viewerSidebarSettingsContinueShot{false};
    };

    // What the link reports: written by its threads or its main-thread calls, read and cleared
    // by the interface (the interface raises `isSendingRTKCFG` when it sends the RTK settings,
    // the reply lowers it).
    struct LinkReports {
        std::atomic<bool> viewerSDStatus2Alert{false};
        std::atomic<bool> isSDCardEject{false};
        std::atomic<bool> isSendingRTKCFG{false};
    };

    // Main-thread gates: the bind indicator's card and sensor gates, the live view's chunk
    // budget, the newest firmware the update check knows.
    struct MainThreadGates {
        bool sdCardAvil = false;
        bool deviceSensorWorkBool = false;
        int pointLimitNum = 1;
        std::optional<Version> deviceFirmwareUpdateVersionNum;
    };

    RunSwitches run;
    LinkReports reported;
    MainThreadGates gates;

    virtual const std::string& appDataDir() const = 0;
    virtual settings::StoredSettings& settings() = 0;
    virtual std::string resolutionText() const = 0;

    // Indicators.
    virtual void lidarStatusStandby() = 0;
    virtual void lidarStatusStop() = 0;
    virtual void deviceBindLogoChangeCon() = 0;
    virtual void deviceBindLogoChangeYello() = 0;
    virtual void deviceBindLogoChangeDiscon() = 0;
    virtual void sdSizeFullAlert() = 0;
    // The scanner reports a run in progress that this phone has not taken charge of.
    virtual void reconnectMapping() = 0;
    // Hides the play-time counter, shows the start icon, clears isPlaying and playtimeStart.
    virtual void runStoppedInInterface() = 0;
    // The lost-link countdown ran out during a run: the run ends here (its stop could not be
    // sent; the link sends it once bound again).
    virtual void runEndedByTheLostLink() { runStoppedInInterface(); }
    // The lost-link alert panel and its countdown label.
    virtual void lostLinkAlert(bool visible, const std::string& countdown) = 0;
    // The scanner-storage icon ("icon/sdstorage_red" …), the bar's bounds and its title.
    virtual void scannerStorage(const std::string& icon, float low, float high,
                                const std::string& title) = 0;
    // The device name, firmware label and the device figure ("Orbisk", "kestra", "nullObject").
    virtual void deviceIdentity(const std::string& name, const std::string& firmware) = 0;
    virtual void deviceFigure(const std::string& objectName) = 0;
    virtual void firmwareNeedsUpdate() = 0;
    virtual void isNewFirmwareVersion(bool value) = 0;
    // The scanner's run list (`items`) replaced, and `getFileStatus` set.
    virtual void scannerRunList(std::vector<std::string> items) = 0;
    // The scanner's run list emptied because the link is gone (`getFileStatus` untouched).
    virtual void scannerRunListCleared() = 0;
    // An RTK settings reply ("CFGRTK/…") while the settings page is not waiting for one.
    virtual void managerRTKCFGUIUpdate(const std::string& reply) = 0;
    // The scanner answered the settings page's RTK fields: `confirmed` when it holds what was
    // sent.
    virtual void rtkSettingsConfirmed(bool confirmed) = 0;
    // The seven RTK text fields of the settings page, in the command's order.
    virtual std::vector<std::string> rtkFields() const = 0;
    // The scanner answered a sub-camera photo ("InsOK" or "InsERR"); the interface decides
    // whether and when the next shot of a continuous run follows.
    virtual void subCameraPhotoAnswered(bool ok) = 0;
    // The forest height slider follows the cloud's height range.
    virtual void forestHeightRange(float low, float high) = 0;
    // The live view was emptied: the markers and tags placed on it go too.
    virtual void liveViewCleared() = 0;
};

}  // namespace tervalo::link
