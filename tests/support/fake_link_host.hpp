/*
 * Stands in for the interface beneath the device link, so that a test can drive the link and then
 * read what it reported. Data passes both ways through public fields: a test sets the answers the
 * link asks for, resolution and rtkPage, and reads the other fields after the link has called the
 * overrides. Repeatable events are counted or appended, while states keep just their latest value,
 * so an earlier one is lost when the same override runs again.
 */
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "link/link_host.hpp"
#include "settings/settings_store.hpp"
#include "settings/stored_settings.hpp"

namespace tervalo::testing {

// The interface controller as the device link sees it, for the link's tests: the run-state
// switches are LinkHost's own fields, and every indicator call is recorded as what it shows.
// A run's files are those of the run "tmp" until a test names another.
class FakeLinkHost final : public link::LinkHost {
public:
    FakeLinkHost(settings::SettingsStore& store, std::string appDataDir)
        : dir_(std::move(appDataDir)), settings_(store) {
        // The paths belong to the run state inherited from LinkHost, so they are set in the body;
        // the initialiser list reaches only this class's own members.
        run.mobileSavePath.set("/record/tmp");
        run.mobilePathSavePath.set("/pathRecord/tmp");
    }

    const std::string& appDataDir() const override { return dir_; }
    settings::StoredSettings& settings() override { return settings_; }
    std::string resolutionText() const override { return resolution; }

    void lidarStatusStandby() override { lidarStatus = "standby"; }
    void lidarStatusStop() override { lidarStatus = "stop"; }
    void deviceBindLogoChangeCon() override { bindLogo = "connected"; }
    void deviceBindLogoChangeYello() override { bindLogo = "warning"; }
    void deviceBindLogoChangeDiscon() override { bindLogo = "disconnected"; }
    void sdSizeFullAlert() override { ++storageFullAlerts; }
    void reconnectMapping() override { ++reconnects; }
    // The one override that also changes the run state: code that reads isPlaying after this call
    // finds the run over.
    void runStoppedInInterface() override {
        run.isPlaying = false;
        ++runsStopped;
    }
    void lostLinkAlert(bool visible, const std::string& countdown) override {
        lostLinkVisible = visible;
        lostLinkCountdown = countdown;
    }
    // The two numbers are dropped, so a test can check the icon and the title but not the figures
    // passed with them.
    void scannerStorage(const std::string& icon, float, float, const std::string& title) override {
        storageIcon = icon;
        storageTitle = title;
    }
    void deviceIdentity(const std::string& name, const std::string& firmware) override {
        deviceName = name;
        deviceFirmware = firmware;
    }
    void deviceFigure(const std::string& objectName) override { figure = objectName; }
    void firmwareNeedsUpdate() override { ++firmwareUpdates; }
    void isNewFirmwareVersion(bool value) override { newFirmware = value; }
    void scannerRunList(std::vector<std::string> names) override { runList = std::move(names); }
    // Leaves the same empty list as scannerRunList with no names, so runList cannot tell the two
    // calls apart.
    void scannerRunListCleared() override { runList.clear(); }
    void managerRTKCFGUIUpdate(const std::string& reply) override { rtkReply = reply; }
    void rtkSettingsConfirmed(bool confirmed) override { rtkConfirmed = confirmed; }
    std::vector<std::string> rtkFields() const override { return rtkPage; }
    void subCameraPhotoAnswered(bool ok) override { photoAnswers.push_back(ok); }
    void forestHeightRange(float low, float high) override { forestRange = {low, high}; }
    void liveViewCleared() override { ++liveViewClears; }

    std::string resolution = "1";
    std::vector<std::string> rtkPage;  // the settings page's seven RTK fields

    std::string lidarStatus, bindLogo, storageIcon, storageTitle;
    std::string deviceName, deviceFirmware, figure, rtkReply;
    bool lostLinkVisible = false, newFirmware = false;
    std::string lostLinkCountdown;
    // Empty until the link first reports, which keeps "not called" apart from a reported false.
    std::optional<bool> rtkConfirmed;
    std::optional<std::pair<float, float>> forestRange;
    std::vector<std::string> runList;
    int storageFullAlerts = 0, reconnects = 0, runsStopped = 0, firmwareUpdates = 0;
    std::vector<bool> photoAnswers;
    int liveViewClears = 0;

private:
    std::string dir_;
    settings::StoredSettings settings_;
};

}  // namespace tervalo::testing
