#include "ui/ui.hpp"

#include "common/run_name.hpp"
#include "link/point_cloud_renderer.hpp"
#include "logging/logger.hpp"

namespace tervalo::ui {

UI::UI(settings::SettingsStore& store, std::string appDataDir)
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

    if (mobileSaveName.empty()) {
        logging::error("[UIErr] stored mobileSaveName is empty: nothing will be recorded");
    } else {
        // A stored name reaches file paths: one that is not a plain file name is not used.
        if (!isSafeFileName(mobileSaveName)) {
            logging::error("[UIErr] stored mobileSaveName is not a file name: " + mobileSaveName);
            mobileSaveName.clear();
        } else {
            mobileSavePath.set("/record/" + mobileSaveName);
            mobilePathSavePath.set("/pathRecord/" + mobileSaveName);
            mobileCSVPath = "/CSV/" + mobileSaveName;
            logging::info("mobileSavePath = " + mobileSavePath.get() + " mobilePathSavePath = " +
                          mobilePathSavePath.get() + " mobileCSVPath = " + mobileCSVPath);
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
    const float value = settings::textToFloat(resolutionText_).value_or(0.0f);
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

namespace {
// Every text the link's calls show exists in both languages.
struct Texts {
    const char* en;
    const char* zh;
};
constexpr Texts Connected{"Connected", "已连接"};
constexpr Texts Disconnected{"Disconnected", "未连接"};
}  // namespace

void UI::lidarStatusStandby() {
    if (pointCloud) pointCloud->lidarStatusWork = 2;
    wifiIcon = "icon/WIFI";
    viewersidebarwlanstatus = appLanguage == "zh" ? Connected.zh : Connected.en;
}

void UI::lidarStatusStop() {
    if (pointCloud) pointCloud->lidarStatusWork = 1;
    wifiIcon = "icon/NO_WIFI";
    viewersidebarwlanstatus = appLanguage == "zh" ? Disconnected.zh : Disconnected.en;
}

void UI::deviceBindLogoChangeCon() {
    if (pointCloud) pointCloud->deviceBind = 1;
    bindIcon = "icon/deviceStatusPoint_green";
    viewersidebarbindstatus = appLanguage == "zh" ? Connected.zh : Connected.en;
}

void UI::deviceBindLogoChangeYello() {
    bindIcon = "icon/deviceStatusPoint_yellow";
    viewersidebarbindstatus = appLanguage == "zh" ? Connected.zh : Connected.en;
}

void UI::deviceBindLogoChangeDiscon() {
    bindIcon = "icon/deviceStatusPoint_red";
    viewersidebarbindstatus = appLanguage == "zh" ? Disconnected.zh : Disconnected.en;
}

void UI::sdSizeFullAlert() {
    if (sdAlert) return;
    alertDisplay("Devices Storage Full", "设备存储已满", 2);
    sdAlert = true;
    sdCardAvil = false;
    if (pointCloud) pointCloud->UDPSend2();
}

// Taking charge of a run the scanner reports as recording. The run's timer and the screens of
// the resumption come with the run control.
void UI::reconnectMapping() {
    logging::info("[UILog] reconnectMapping");
    ++reconnectCount;
    playtimeStart = true;
    isPlaying = true;
    startStopIcon = "icon/stopMapping";
}

void UI::runStoppedInInterface() {
    playtimecountelementVisible = false;
    startStopIcon = "icon/startMapping";
    isPlaying = false;
    playtimeStart = false;
}

void UI::lostLinkAlert(bool visible, const std::string& countdown) {
    viewermappingalertVisible = visible;
    if (!countdown.empty()) viewermappingtimecountlabel = countdown;
}

void UI::scannerStorage(const std::string& icon, float low, float high, const std::string& title) {
    viewersdstatus = icon;
    storageLow = low, storageHigh = high;
    storageTitle = title;
}

void UI::deviceIdentity(const std::string& name, const std::string& firmware) {
    viewerDeviceNameString = name;
    viewerSideBarFirmwareVersionString = firmware;
}

void UI::deviceFigure(const std::string& objectName) { deviceObject = objectName; }

void UI::scannerRunList(std::vector<std::string> names) {
    items = std::move(names);
    getFileStatus = true;
}

void UI::managerRTKCFGUIUpdate(const std::string& reply) { rtkCFGReply = reply; }

std::vector<std::string> UI::rtkFields() const { return {rtkInputs.begin(), rtkInputs.end()}; }

int UI::placePhotoMarker(const float position[3], const float[4], bool keep) {
    const int number = static_cast<int>(controlPointPosList.size());
    if (keep) controlPointPosList.push_back({position[0], position[1], position[2]});
    return number;
}

void UI::forestHeightRange(float low, float high) {
    forestModeOptionPlatSliderLow = low;
    forestModeOptionPlatSliderHigh = high;
}

}  // namespace tervalo::ui
