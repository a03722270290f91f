#include "ui/ui.hpp"

#include "common/run_name.hpp"
#include "logging/logger.hpp"

namespace tervalo::ui {

UI::UI(SettingsStore& store, std::string appDataDir)
    : settings_(store), appDataDir_(std::move(appDataDir)) {}

void UI::startUp() {
    deviceFirmwareUpdateVersionNum =
        Version::parse(settings_.getString("deviceFirmwareUpdateVersionNum"));

    resolutionText_ = settings_.getString("ResolutionText");
    fileAlbumViewerPointSizeSlider = settings_.getFloat("fileAlbumViewerPointSize");
    alphaSlider = settings_.getFloat("Alpha");
    fileAlbumViewerAlphaSlider = settings_.getFloat("fileAlbumViewerAlpha");
    pointLimitNum = settings_.getInt("pointLimitNum");
    mobileSaveName = settings_.getString("mobileSaveName");
    recordStartTime = settings_.getString("recordStartTime");

    if (!mobileSaveName.empty()) {
        // A stored name reaches file paths: one that is not a plain file name is not used.
        if (!isSafeFileName(mobileSaveName)) {
            logging::error("[UIErr] stored mobileSaveName is not a file name: " + mobileSaveName);
            mobileSaveName.clear();
        } else {
            mobileSavePath.set("/record/" + mobileSaveName);
            mobilePathSavePath = "/pathRecord/" + mobileSaveName;
            mobileCSVPath = "/CSV/" + mobileSaveName;
            logging::info("mobileSavePath = " + mobileSavePath.get() + " mobilePathSavePath = " +
                          mobilePathSavePath + " mobileCSVPath = " + mobileCSVPath);
        }
    }

    if (settings_.getInt("SaveBag") == 1) saveBag = true;
    if (settings_.getInt("MobileSave") == 0) mobileSave = false;

    resolutionChange();
    logging::info("[UILog]Program Start Ends");
}

void UI::setResolutionText(const std::string& text) {
    resolutionText_ = text;
    resolutionChange();
}

void UI::resolutionChange() {
    const float value = textToFloat(resolutionText_).value_or(0.0f);
    if (value < 1) {
        resolutionNum = 0.01f;
        setResolutionText("1");
        alertDisplay("Resolution out of range, Set to " + resolutionText_ + " cm.",
                     "点云密度超限， 自动设置为 " + resolutionText_ + " 厘米.", 2);
    } else if (value > 10) {
        resolutionNum = 0.1f;
        setResolutionText("10");
        alertDisplay("Resolution out of range, Set to " + resolutionText_ + " cm.",
                     "点云密度超限， 自动设置为 " + resolutionText_ + " 厘米.", 2);
    } else {
        resolutionNum = value * 0.01f;
    }
    settings_.setString("ResolutionText", resolutionText_);
}

void UI::alertDisplay(const std::string& en, const std::string& zh, int seconds) {
    const std::string& text = appLanguage == "zh" ? zh : en;
    logging::info("[UILog] Alert : " + text);
    if (onAlert) onAlert(text, seconds);
}

}  // namespace tervalo::ui
