#include "ui/ui.hpp"

#include <nlohmann/json.hpp>

#include "common/run_name.hpp"
#include "link/point_cloud_renderer.hpp"
#include "logging/logger.hpp"
#include "ui/album_elements.hpp"
#include "ui/element_table.hpp"
#include "ui/texts.hpp"

namespace tervalo::ui {

UI::UI(settings::SettingsStore& store, std::string appDataDir)
    : projectList(appDataDir),
      settings_(store),
      appDataDir_(std::move(appDataDir)),
      savedRunViewer_(savedRunsContext(), savedRunViewerHooks(), crop_),
      crop_(savedRunsContext(), cutSectionDrawing, savedRunViewer_),
      album_(savedRunsContext(), {items, getFileStatus, isNewFirmware}, savedRunViewer_) {
    clipRange = 1;
    addElements();
}

namespace {
// Style classes and offsets the layout starts with: slide-in panels out of view, faded
// controls at opacity 0.
void initialPlacement(ElementModel& e) {
    e.at("viewersidebar").right = -40;
    e.at("viewerrendermodemultiselect").bottom = -80;
    e.at("viewerrendermodemultiselect").opacity = 0;
    e.at("viewerpointsizescroller").opacity = 0;
    e.at("viewerpointsizescroller").top = 20;
    e.at("viewercontrolpointbar").left = -40;
    e.at("viewerforestmodeoptionvisualelement").left = -30;
    e.at("filealbumviewersidebar").right = -20;
    e.at("viewersidebarpreviewcacheselect").right = 29;
    e.at("viewersidebarclipselect").left = 33;
    e.at("viewersidebarscanmodeselect").right = 33;
    e.at("viewersidebarofflinemappingendselect").right = 18;
    e.at("viewersidebarfovselect").right = 6;
    e.at("viewersidebarfovelement").top = 10;
    e.at("viewersidebarcamerafov").low = 1;
    e.at("viewersidebarcamerafov").high = 179;
    e.at("viewersidebarcamerafov").value = 60;
    e.at("viewersidebarsettingsdownsampleslider").low = 0;
    e.at("viewersidebarsettingsdownsampleslider").high = 100;
    e.at("viewersidebarsettingsdownsampleslider").value = 10;
    e.at("viewersidebarclipinput").text = "1";
    e.at("viewersidebarsettingscontinueshot").checked = false;
    e.at("mobilesave").checked = true;
    e.at("savebag").checked = false;
    e.at("alpha").value = 1;
    e.at("filealbumvieweralpha").value = 1;
    e.at("filealbumviewerpointsize").value = 1;
    e.at("filealbumviewerpointsize").low = 1;
    e.at("filealbumviewerpointsize").high = 10;
    e.at("viewertopbarscanmodevisualelement").opacity = 0;
    e.at("viewertopbarsubcamstatus").opacity = 0;
    e.at("viewertopbarrtkstatus").opacity = 0;
    e.at("viewersidebarsettingscamerasection").display = false;
    e.at("viewersidebarsettingscontinueshotelement").display = false;
    e.at("setcontrolpoint").display = false;
    e.at("viewersidebardisplaybtn").classes = {"selectedtab"};
}
}  // namespace

// The elements of the layout, their launch state and the handlers of the run control; the
// other screens register theirs in their own files.
void UI::addElements() {
    for (const ElementSpec& spec : elementTable()) {
        elements.add(spec.name, spec.kind).display = spec.shown;
    }
    for (const ElementSpec& spec : albumElementTable()) {
        elements.add(spec.name, spec.kind).display = spec.shown;
    }
    initialPlacement(elements);
    elements.at("playBag").backgroundImage = "icon/startMapping";
    elements.at("viewerfollowdevicebtn").backgroundImage = "icon/freemove";
    elements.at("viewerhistorypathbtn").backgroundImage = "icon/historypath_show";
    elements.at("viewercameramodebtn").backgroundImage = "icon/tpvview";
    elements.at("topr2").backgroundImage = wifiIcon;
    elements.at("topl1").backgroundImage = bindIcon;
    elements.at("viewersdstatus").backgroundImage = viewersdstatus;
    elements.at("viewersdstorageprogressbar").high = 10;
    elements.at("viewersdstorageprogressbar").text = storageTitle;
    // The launch state is the English table.
    for (const ElementText& t : elementTexts()) elements.at(t.element).text = t.en;
    renderModeIcons();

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
        if (stopQRCodeScan) stopQRCodeScan();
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
    elements.on("viewersidebarsettingscontinueshot", ElementEvent::ValueChange, [this] {
        viewerSidebarSettingsContinueShot =
            elements.at("viewersidebarsettingscontinueshot").checked;
    });
    elements.on("resolution", ElementEvent::TextChange,
                [this] { setResolutionText(elements.at("resolution").text); });
    elements.on("savebag", ElementEvent::ValueChange, [this] {
        logging::info("[UILog] Save Bag Toggle Change");
        saveBag = elements.at("savebag").checked;
        settings_.setBool("SaveBag", saveBag);
    });
    elements.on("mobilesave", ElementEvent::ValueChange, [this] {
        logging::info("[UILog] Save On Mobile Toggle Change");
        mobileSave = elements.at("mobilesave").checked;
        settings_.setBool("MobileSave", mobileSave);
    });
    addNavigationHandlers();
    addViewerSettingHandlers();
    addManagerHandlers();
    addUpdateTipHandlers();
    addSavedRunHandlers();
}

void UI::OnEnable() {
    logging::info("[UILog]OnEnable");
    // The phone-location routine belongs to the location component; the desktop has none.
}

void UI::Update() {
    superviseUpdates();
    if (logManagerModeUpdate_) logManagerModeApply();
    superviseSavedRuns();
    if (!pointCloud) return;
    edlRenderOn = elements.at("edlrender").checked;
    superviseRun();
    presentStatus();
    superviseScanMode();
}

namespace {
// The permissions the phone asks for at start-up, one request after the other.
constexpr const char* Permissions[] = {
    "android.permission.ACCESS_FINE_LOCATION",    "android.permission.ACCESS_COARSE_LOCATION",
    "android.permission.READ_EXTERNAL_STORAGE",   "android.permission.WRITE_EXTERNAL_STORAGE",
    "android.permission.MANAGE_EXTERNAL_STORAGE", "android.permission.ACCESS_WIFI_STATE",
    "android.permission.ACCESS_NETWORK_STATE",    "android.permission.CHANGE_WIFI_STATE",
};

// A stored JSON string list: {"stringList": [...]}; an error text when it is not one.
std::optional<std::vector<std::string>> parseStringList(const std::string& text,
                                                        std::string& error) {
    try {
        const nlohmann::json j = nlohmann::json::parse(text);
        std::vector<std::string> out;
        for (const auto& v : j.at("stringList")) out.push_back(v.get<std::string>());
        return out;
    } catch (const std::exception& e) {
        error = e.what();
        return std::nullopt;
    }
}
}  // namespace

void UI::startUp() {
    // 2. The Chinese button names its language in it.
    elements.setText("mainindexlanguagezh", "中文");
    // 4. Permissions: the desktop has none to ask; each request is logged.
    for (const char* permission : Permissions) {
        requestedPermissions.emplace_back(permission);
        logging::info(std::string("[UILog] permission request (none on this platform): ") +
                      permission);
    }
    // 7-9. The scan-mode blink counts from now; the third-person view; the versions.
    scanModeAnimeTime = clock->steadyMs();
    cameras->activateView(false);
    if (pointCloud) applicationVersionNum = Version::parse(pointCloud->appVersion);
    deviceFirmwareUpdateVersionNum =
        Version::parse(settings_.getString("deviceFirmwareUpdateVersionNum"));
    // 11. The phone-storage labels refresh 2 s from now.
    storageCheckTime = clock->steadyMs();

    // 12. The stored settings into their controls and fields.
    resolutionText_ = settings_.getString("ResolutionText");
    elements.setText("resolution", resolutionText_);
    alphaSlider = settings_.getFloat("Alpha");
    elements.setValue("filealbumviewerpointsize", settings_.getFloat("fileAlbumViewerPointSize"));
    elements.setValue("alpha", alphaSlider);
    elements.setValue("filealbumvieweralpha", settings_.getFloat("fileAlbumViewerAlpha"));
    pointLimitNum = settings_.getInt("pointLimitNum");
    mobileSaveName = settings_.getString("mobileSaveName");
    recordStartTime = settings_.getString("recordStartTime");

    // 13. A run that was open keeps its files.
    if (mobileSaveName.empty()) {
        logging::info("[UILog] no run was open: no run paths");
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

    // 14. The two recording toggles.
    if (settings_.getInt("SaveBag") == 1) saveBag = true;
    if (settings_.getInt("MobileSave") == 0) mobileSave = false;
    elements.setChecked("savebag", saveBag);
    elements.setChecked("mobilesave", mobileSave);

    // 15-16. The forest tag names and the import history, when stored.
    if (settings_.hasKey("forestModeTagList")) {
        const std::string text = settings_.getString("forestModeTagList");
        std::string error;
        if (auto list = parseStringList(text, error)) {
            forestModeTagList = std::move(*list);
            logging::info("[UILog] forest Tag List Read : " + text);
        } else {
            logging::error("[UIErr] settings load : Load TagList Error : " + error);
        }
    }
    if (settings_.hasKey("forestModeTagFileQueue")) {
        const std::string text = settings_.getString("forestModeTagFileQueue");
        std::string error;
        if (auto list = parseStringList(text, error)) {
            customTagHistoryPathList = std::move(*list);
            logging::info("[UILog] forest Tag History Read : " + text);
        } else {
            logging::error("[UIErr] settings load : Load historyTagFile Error : " + error);
        }
    }

    // 6, 17. The project list and the resolution.
    resolutionChange();
    const files::LoadResult list = projectList.LoadData();
    if (list.status == files::LoadStatus::KeptAside ||
        list.status == files::LoadStatus::LeftInPlace) {
        alertDisplay("The project list could not be read and was kept aside: " + list.error,
                     "项目列表无法读取，已另存: " + list.error, 5);
    }
    // 18. The preview-cache highlight of the stored cache; another value leaves it.
    if (pointLimitNum == 10) elements.setRight("viewersidebarpreviewcacheselect", 5);
    if (pointLimitNum == 5) elements.setRight("viewersidebarpreviewcacheselect", 17);
    if (pointLimitNum == 1) elements.setRight("viewersidebarpreviewcacheselect", 29);
    logging::info("[UILog]Program Start Ends");
}

void UI::sliderAddTicks() {
    if (viewerSideBarDownSampleSliderAdd) return;
    viewerSideBarDownSampleSliderAdd = true;
    // Eleven marks at 0 %, 10 % ... 100 % of the track; the layout draws them 1 x 3 px white.
    // The layout draws them (1 x 3 px, white) while the slider carries the class "ticks".
    downSampleTicks = 11;
    elements.change("viewersidebarsettingsdownsampleslider",
                    [](Element& e) { e.classes.push_back("ticks"); });
}

void UI::setResolutionText(const std::string& text) {
    resolutionText_ = text;
    elements.setText("resolution", text);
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

std::string UI::tr(const std::string& en, const std::string& zh) const {
    return textFor(appLanguage, en, zh);
}

void UI::alertDisplay(const std::string& en, const std::string& zh, int seconds) {
    const std::string text = tr(en, zh);
    logging::info("[UILog] Alert : " + text);
    elements.setText("alertmsg", text);
    elements.setDisplay("alert", true);
    elements.setDisplay("alert", false, static_cast<float>(seconds));
    if (onAlert) onAlert(text, seconds);
}

namespace {
constexpr uint32_t Green = 0x00ff00ff, Red = 0xff0000ff;
constexpr Bilingual Connected{"Connected", "已连接"};
constexpr Bilingual Disconnected{"Disconnected", "未连接"};
}  // namespace

void UI::lidarStatusStandby() {
    if (pointCloud) pointCloud->lidarStatusWork = 2;
    wifiIcon = "icon/WIFI";
    viewersidebarwlanstatus = tr(Connected.en, Connected.zh);
    elements.setBackgroundImage("topr2", wifiIcon);
    elements.setText("viewersidebarwlanstatus", viewersidebarwlanstatus);
    elements.setColour("viewersidebarwlanstatus", Green);
}

void UI::lidarStatusStop() {
    if (pointCloud) pointCloud->lidarStatusWork = 1;
    wifiIcon = "icon/NO_WIFI";
    viewersidebarwlanstatus = tr(Disconnected.en, Disconnected.zh);
    elements.setBackgroundImage("topr2", wifiIcon);
    elements.setText("viewersidebarwlanstatus", viewersidebarwlanstatus);
    elements.setColour("viewersidebarwlanstatus", Red);
}

void UI::deviceBindLogoChangeCon() {
    if (pointCloud) pointCloud->deviceBind = 1;
    bindIcon = "icon/deviceStatusPoint_green";
    viewersidebarbindstatus = tr(Connected.en, Connected.zh);
    elements.setBackgroundImage("topl1", bindIcon);
    elements.setText("viewersidebarbindstatus", viewersidebarbindstatus);
    elements.setColour("viewersidebarbindstatus", Green);
}

void UI::deviceBindLogoChangeYello() {
    bindIcon = "icon/deviceStatusPoint_yellow";
    viewersidebarbindstatus = tr(Connected.en, Connected.zh);
    elements.setBackgroundImage("topl1", bindIcon);
    elements.setText("viewersidebarbindstatus", viewersidebarbindstatus);
    elements.setColour("viewersidebarbindstatus", Green);
}

void UI::deviceBindLogoChangeDiscon() {
    bindIcon = "icon/deviceStatusPoint_red";
    viewersidebarbindstatus = tr(Disconnected.en, Disconnected.zh);
    elements.setBackgroundImage("topl1", bindIcon);
    elements.setText("viewersidebarbindstatus", viewersidebarbindstatus);
    elements.setColour("viewersidebarbindstatus", Red);
    for (const char* label : {"viewerstatuslidarlabel", "viewerstatuscameralabel"}) {
        elements.setText(label, "---");
        elements.setColour(label, Red);
    }
}

void UI::sdSizeFullAlert() {
    if (sdAlert) return;
    // Shown without a hide: the per-frame update hides it once the card has room again.
    const std::string text = tr("Devices Storage Full", "设备存储已满");
    logging::info("[UILog] Alert : " + text);
    elements.setText("alertmsg", text);
    elements.setDisplay("alert", true);
    if (onAlert) onAlert(text, 0);
    sdAlert = true;
    sdCardAvil = false;
    if (pointCloud) pointCloud->UDPSend2();
}

void UI::runStoppedInInterface() {
    playtimecountelementVisible = false;
    elements.setDisplay("playtimecountelement", false);
    startStopIcon = "icon/startMapping";
    elements.setBackgroundImage("playBag", startStopIcon);
    isPlaying = false;
    playtimeStart = false;
}

void UI::lostLinkAlert(bool visible, const std::string& countdown) {
    viewermappingalertVisible = visible;
    elements.setDisplay("viewermappingalertvisualelement", visible);
    if (!countdown.empty()) {
        viewermappingtimecountlabel = countdown;
        elements.setText("viewermappingtimecountlabel", countdown);
    }
}

void UI::scannerStorage(const std::string& icon, float low, float high, const std::string& title) {
    viewersdstatus = icon;
    storageLow = low, storageHigh = high;
    storageTitle = title;
    elements.setBackgroundImage("viewersdstatus", icon);
    elements.change("viewersdstorageprogressbar", [&](Element& e) {
        e.low = low;
        e.high = high;
        e.value = low;
        e.text = title;
    });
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
