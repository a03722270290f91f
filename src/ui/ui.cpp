#include "ui/ui.hpp"

#include "common/run_name.hpp"
#include "link/point_cloud_renderer.hpp"
#include "logging/logger.hpp"
#include "ui/element_table.hpp"

namespace tervalo::ui {

UI::UI(settings::SettingsStore& store, std::string appDataDir)
    : projectList(appDataDir), settings_(store), appDataDir_(std::move(appDataDir)) {
    addElements();
}

// The elements the controller writes and the events it handles. The layout shows them by name.
void UI::addElements() {
    for (const ElementSpec& spec : elementTable()) {
        elements.add(spec.name, spec.kind).display = spec.shown;
    }
    elements.at("playBag").backgroundImage = "icon/startMapping";
    elements.at("alertlabel").text = "Warning!";

    elements.on("playBag", ElementEvent::Click, [this] {
        logging::info("[UILog] Mapping Btn Click");
        startStopTrigger();
    });
    elements.on("savefilenameinput", ElementEvent::TextChange,
                [this] { checkSaveFileName(elements.at("savefilenameinput").text); });
    elements.on("savefilenameinfotabconfirm", ElementEvent::Click, [this] {
        if (!saveFileNameInputIsLegal || elements.at("savefilenameinput").text.empty()) return;
        saveFileNameInfoTabShown = false;
        playAndStop();
        elements.setDisplay("savefilenameinfotab", false);
    });
    elements.on("closesavefileinfotabbtn", ElementEvent::Click, [this] {
        elements.setDisplay("savefilenameinfotab", false);
        elements.setText("savefilenameinput", "");
        saveFileNameInfoTabShown = false;
    });
    elements.on("viewersidebarsettingscustomfilename", ElementEvent::ValueChange, [this] {
        viewerSidebarSettingsCustomFilename =
            elements.at("viewersidebarsettingscustomfilename").checked;
    });
}

void UI::Update() {
    if (!pointCloud) return;
    superviseRun();
    deriveStatus();
}

// The status derivations a run depends on: the card gate, the sensors, the phone's storage and
// the messages to clear.
void UI::deriveStatus() {
    link::PointCloudRenderer& link = *pointCloud;
    const link::HeartbeatStatus s = link.status.get();
    // Card gate: a gigabyte free makes the card usable again.
    if (s.diskSize - s.diskUsed >= 1) {
        sdCardAvil = true;
        sdAlert = false;
    }
    // Sensors.
    const int code = static_cast<int>(s.deviceSensorStatus);
    const bool whole = static_cast<float>(code) == s.deviceSensorStatus;
    const bool lidar =
        whole && (code == 3 || code == 4 || code == 9 || code == 10 || code == 5 || code == 11);
    const bool camera = whole && (code == 2 || code == 8 || code == 17 || code == 5 || code == 11);
    deviceSensorWorkBool = lidar && camera;
    const std::string work = appLanguage == "zh" ? "正常" : "Work";
    elements.setText("viewerstatuslidarlabel", lidar ? work : "---");
    elements.setColour("viewerstatuslidarlabel", lidar ? 0x00ff00ff : 0xff0000ff);
    elements.setText("viewerstatuscameralabel", camera ? work : "---");
    elements.setColour("viewerstatuscameralabel", camera ? 0x00ff00ff : 0xff0000ff);
    // The phone's storage, every 2 s: below 300 MB free the point record stops growing.
    const int64_t now = clock->steadyMs();
    const int64_t total = link.supervisor().mobileStorageTotal;
    const int64_t used = link.supervisor().mobileStorageUsed;
    if (now - storageCheckTime > 2000 && total > 0) {
        const bool full = total - used < 300;
        if (full != link.mobileSpaceIsFull) {
            logging::info(std::string("[UILog] phone storage ") +
                          (full ? "below 300 MB free: points are no longer recorded"
                                : "free again: points are recorded"));
        }
        link.mobileSpaceIsFull = full;
        storageCheckTime = now;
    }
    // Messages to clear.
    if (fileAlert || sdAlert) {
        elements.setDisplay("alert", false, 2);
        fileAlert = false;
        sdAlert = false;
    }
    // The card was pulled out while bound.
    if (isSDCardEject && link.deviceBind == 1) {
        alertDisplay("SD unexpectedly removed,format SD to exfat",
                     "SD卡被不正确移除,请格式化SD卡为exfat格式", 2);
        sdAlert = true;
        isSDCardEject = false;
    }
}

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
    const files::LoadResult list = projectList.LoadData();
    if (list.status == files::LoadStatus::KeptAside ||
        list.status == files::LoadStatus::LeftInPlace) {
        alertDisplay("The project list could not be read and was kept aside: " + list.error,
                     "项目列表无法读取，已另存: " + list.error, 5);
    }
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
    elements.setText("alertmsg", text);
    elements.setDisplay("alert", true);
    elements.setDisplay("alert", false, static_cast<float>(seconds));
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
