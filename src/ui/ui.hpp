#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "common/shared_text.hpp"
#include "common/version.hpp"
#include "ui/stored_settings.hpp"

namespace tervalo::ui {

// The interface controller: owner of the shared interface flags and the stored settings. This
// holds what the live view and the link read now; the screens come with the element model.
class UI {
public:
    UI(SettingsStore& store, std::string appDataDir);

    // Start-up: reads the stored settings into their fields, rebuilds the run paths of a run
    // that was open, applies the resolution.
    void startUp();

    // Reads the resolution field's text, clamps it to 1..10 cm (with the resolution alert),
    // sets resolutionNum in metres and stores the text.
    void resolutionChange();

    // The alert box: an English and a Chinese text, hidden after the given seconds. Until the
    // interface exists it is shown through the log.
    void alertDisplay(const std::string& en, const std::string& zh, int seconds);
    std::function<void(const std::string& text, int seconds)> onAlert;

    StoredSettings& settings() { return settings_; }
    const std::string& appDataDir() const { return appDataDir_; }

    // The text of the field "resolution"; setting it raises its change event.
    std::string resolutionText() const { return resolutionText_; }
    void setResolutionText(const std::string& text);

    // Fields read by the link's threads.
    std::atomic<float> resolutionNum{0.01f};
    std::atomic<bool> isPlaying{false};
    std::atomic<bool> mobileSave{true};
    SharedText mobileSavePath;
    std::atomic<bool> viewerSDStatus2Alert{false};

    // Main-thread fields.
    std::string appLanguage = "en";
    int pointLimitNum = 1;
    bool saveBag = false;
    std::string mobileSaveName;
    std::string recordStartTime;
    std::string mobilePathSavePath;
    std::string mobileCSVPath;
    float alphaSlider = 1;
    float fileAlbumViewerAlphaSlider = 1;
    float fileAlbumViewerPointSizeSlider = 1;
    std::optional<Version> deviceFirmwareUpdateVersionNum;

private:
    StoredSettings settings_;
    std::string appDataDir_;
    std::string resolutionText_ = "1";
};

}  // namespace tervalo::ui
