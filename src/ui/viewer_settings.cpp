// Viewer settings: colour mode, camera mode and field of view, point size, trajectory, follow
// mode, clipping, preview cache, down-sampling, scan mode, offline end of mapping, eye-dome
// lighting and the mesh network.
#include <cmath>
#include <cstdio>

#include "link/point_cloud_renderer.hpp"
#include "logging/logger.hpp"
#include "settings/stored_settings.hpp"
#include "ui/texts.hpp"
#include "ui/ui.hpp"

namespace tervalo::ui {

namespace {
constexpr float Unlimited = 10000;

// The highlight of the scan-mode selector and the top bar's label for a mode.
struct ScanModeView {
    const char* mode;
    float right;
    Bilingual label;
};
constexpr ScanModeView ScanModes[] = {
    {"0", 33, {"OUTDOOR MODE", "室外模式"}},
    {"1", 18, {"NORMAL MODE", "常规模式"}},
    {"2", 3, {"DEGENERATE MODE", "退化模式"}},
};
const ScanModeView* scanModeView(const std::string& mode) {
    for (const ScanModeView& v : ScanModes) {
        if (mode == v.mode) return &v;
    }
    return nullptr;
}
// The reported mode as a choice; nothing for a value other than 0, 1 or 2.
std::optional<std::string> reportedMode(float deviceScanMode) {
    if (deviceScanMode == 0) return "0";
    if (deviceScanMode == 1) return "1";
    if (deviceScanMode == 2) return "2";
    return std::nullopt;
}
}  // namespace

void UI::addViewerSettingHandlers() {
    auto click = [this](const char* name, std::function<void()> handler) {
        elements.on(name, ElementEvent::Click, std::move(handler));
    };
    auto changed = [this](const char* name, std::function<void()> handler) {
        elements.on(name, ElementEvent::ValueChange, std::move(handler));
    };
    changed("alpha", [this] {
        alphaSlider = elements.at("alpha").value;
        try {
            if (pointCloud) pointCloud->view().returnAlpha(alphaSlider);  // stores "Alpha" too
        } catch (const std::exception& e) {
            logging::error(std::string("[UIErr] returnAlpha Error : ") + e.what());
        }
    });
    changed("edlrender", [this] { edlRenderOn = elements.at("edlrender").checked; });
    click("viewerrendermodebtn", [this] { toggleRenderModeSelector(); });
    click("viewerrendermodeselect1", [this] { chooseRenderMode(1); });
    click("viewerrendermodeselect2", [this] { chooseRenderMode(2); });
    click("viewerrendermodeselect3", [this] { chooseRenderMode(3); });
    click("viewercameramodebtn", [this] { switchCameraMode(); });
    click("viewerhistorypathbtn", [this] { toggleHistoryPath(); });
    click("viewerfollowdevicebtn", [this] { toggleFollowDevice(); });
    elements.on("viewerpointsizescroller", ElementEvent::PointerDown, [this] {
        viewerPointSizeScrolling = true;
        elements.setOpacity("viewerpointsizescroller", 1);
    });
    changed("viewerpointsizescroller", [this] {
        const Element& e = elements.at("viewerpointsizescroller");
        pointSizeScrolled(e.value, e.high - e.low);
    });
    click("viewersidebarfov28mm", [this] { fovPreset(75.4f, 54); });
    click("viewersidebarfov35mm", [this] { fovPreset(63.4f, 42); });
    click("viewersidebarfov50mm", [this] { fovPreset(46.8f, 30); });
    click("viewersidebarfov85mm", [this] { fovPreset(28.6f, 18); });
    click("viewersidebarfovcustom", [this] { fovCustom(); });
    changed("viewersidebarcamerafov", [this] {
        cameras->setFieldOfView(viewerLateCameraModeBool,
                                elements.at("viewersidebarcamerafov").value);
    });
    click("viewersidebarpreviewcachelowbtn", [this] { previewCacheChoice(1); });
    click("viewersidebarpreviewcachemidbtn", [this] { previewCacheChoice(5); });
    click("viewersidebarpreviewcachehighbtn", [this] { previewCacheChoice(10); });
    click("viewersidebarclipnonebtn", [this] { clipChoice(0); });
    click("viewersidebarclipplanebtn", [this] { clipChoice(1); });
    click("viewersidebarclipsolidbtn", [this] { clipChoice(2); });
    elements.on("viewersidebarclipinput", ElementEvent::TextChange, [this] { clipInputChanged(); });
    click("viewersidebarscanmodein", [this] { scanModeChoice("1"); });
    click("viewersidebarscanmodeout", [this] { scanModeChoice("0"); });
    click("viewersidebarscanmodede", [this] { scanModeChoice("2"); });
    click("viewersidebarofflineautobtn", [this] { offlineEndChoice("0"); });
    click("viewersidebarofflinemanualbtn", [this] { offlineEndChoice("1"); });
    changed("viewersidebarsettingsdownsampleslider", [this] { downSampleChanged(); });
    click("viewersidebarmeshenterbtn", [this] { meshEnter(); });
    click("viewersidebarmeshexitbtn", [this] { meshExit(); });
}

void UI::toggleRenderModeSelector() {
    viewerRenderModeMultiSelectBool = !viewerRenderModeMultiSelectBool;
    elements.setBottom("viewerrendermodemultiselect", viewerRenderModeMultiSelectBool ? 2 : -80);
    elements.setOpacity("viewerrendermodemultiselect", viewerRenderModeMultiSelectBool ? 1 : 0);
}

void UI::chooseRenderMode(int choice) {
    int* fields[] = {&viewerRenderModeSelect1Int, &viewerRenderModeSelect2Int,
                     &viewerRenderModeSelect3Int};
    if (choice >= 1 && choice <= 3) {
        int& offered = *fields[choice - 1];
        const int mode = offered;
        if (mode >= 0 && mode <= 3) {
            // The choice takes the button's mode; the button the chosen one.
            offered = viewerRenderModeInt;
            viewerRenderModeInt = mode;
            renderModeIcons();
            if (pointCloud) pointCloud->view().displayModeChange(mode);
        }
    }
    viewerRenderModeMultiSelectBool = false;
    elements.setBottom("viewerrendermodemultiselect", -80);
    elements.setOpacity("viewerrendermodemultiselect", 0);
}

void UI::switchCameraMode() {
    if (viewerSidebarDisplayForestModeToggle) return;
    const bool toFirstPerson = !viewerCameraModeBool;
    viewerCameraModeBool = toFirstPerson;
    viewerLateCameraModeBool = toFirstPerson;
    CameraMode = toFirstPerson ? 1 : 0;
    if (toFirstPerson) {
        cameras->FPVChange();
    } else {
        cameras->TPVChange();
    }
    elements.setValue("viewersidebarcamerafov", cameras->fieldOfView(toFirstPerson));
    cameras->activateView(toFirstPerson);
    if (isPlaying) cameras->showDeviceFigure(!toFirstPerson);
    elements.setBackgroundImage("viewercameramodebtn",
                                toFirstPerson ? "icon/fpvview" : "icon/tpvview");
}

void UI::restoreLiveView() {
    const bool firstPerson = viewerLateCameraModeBool;
    CameraMode = firstPerson ? 1 : 0;
    if (firstPerson) {
        cameras->FPVChange();
    } else {
        cameras->TPVChange();
    }
    cameras->activateView(firstPerson);
    if (isPlaying) cameras->showDeviceFigure(!firstPerson);
}

void UI::fovPreset(float degrees, float highlightRight) {
    elements.setRight("viewersidebarfovselect", highlightRight);
    elements.setDisplay("viewersidebarcamerafov", false);
    elements.setValue("viewersidebarcamerafov", degrees);
    cameras->setFieldOfView(viewerLateCameraModeBool, degrees);
    elements.setTop("viewersidebarfovelement", 3);
}

void UI::fovCustom() {
    elements.setRight("viewersidebarfovselect", 6);
    elements.setDisplay("viewersidebarcamerafov", true);
    elements.setValue("viewersidebarcamerafov", cameras->fieldOfView(viewerLateCameraModeBool));
    elements.setTop("viewersidebarfovelement", 10);
}

void UI::pointSizeScrolled(float offset, float range) {
    const float t = range > 0 ? std::clamp(offset / range, 0.0f, 1.0f) : 0.0f;
    viewerPointSizeValue = viewerPointSizeMin + t * (viewerPointSizeMax - viewerPointSizeMin);
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(viewerPointSizeValue));
    elements.setText("viewerpointsizelabel", text);
    try {
        if (pointCloud) pointCloud->view().returnPointSize(viewerPointSizeValue);
    } catch (const std::exception& e) {
        logging::error(std::string("[UIErr] returnPointSize Error : ") + e.what());
    }
}

void UI::toggleHistoryPath() {
    viewerHistoryPathBool = !viewerHistoryPathBool;
    cameras->showTrajectory(viewerHistoryPathBool);
    elements.setBackgroundImage("viewerhistorypathbtn", viewerHistoryPathBool
                                                            ? "icon/historypath_show"
                                                            : "icon/historypath_hide");
}

void UI::toggleFollowDevice() {
    if (viewerFollowDeviceBool) {
        viewerFollowDeviceBool = false;
        elements.setBackgroundImage("viewerfollowdevicebtn", "icon/freemove");
    } else if (isPlaying) {
        viewerFollowDeviceBool = true;
        elements.setBackgroundImage("viewerfollowdevicebtn", "icon/followmove");
    }
}

void UI::clipChoice(int mode) {
    if (mode != 0 && viewerSidebarDisplayForestModeToggle) return;
    const float range =
        settings::textToFloat(elements.at("viewersidebarclipinput").text).value_or(0.0f);
    link::PointCloudRenderer* link = pointCloud;
    if (mode == 0) {
        clipMode = 0;
        if (link) {
            link->view().returnDisplayRange(Unlimited);
            link->view().returnZPlatRange(Unlimited);
            link->view().returnZPlat(0);
        }
        elements.setLeft("viewersidebarclipselect", 33);
    } else if (mode == 1) {
        clipRange = range;
        if (link) link->view().returnZPlatRange(range);
        clipMode = 1;
        if (link) link->view().returnDisplayRange(Unlimited);
        elements.setLeft("viewersidebarclipselect", 45);
    } else {
        clipRange = range;
        if (link) link->view().returnZPlatRange(Unlimited);
        clipMode = 2;
        if (link) {
            link->view().returnZPlat(0);
            link->view().returnDisplayRange(range);
        }
        elements.setLeft("viewersidebarclipselect", 57);
    }
}

void UI::clipInputChanged() {
    const float range =
        settings::textToFloat(elements.at("viewersidebarclipinput").text).value_or(0.0f);
    if (clipMode == 0) return;
    clipRange = range;
    if (!pointCloud) return;
    if (clipMode == 1) pointCloud->view().returnZPlatRange(range);
    if (clipMode == 2) pointCloud->view().returnDisplayRange(range);
}

void UI::previewCacheChoice(int limit) {
    const float right = limit == 10 ? 5 : limit == 5 ? 17 : 29;
    elements.setRight("viewersidebarpreviewcacheselect", right);
    pointLimitNum = limit;
    settings_.setInt("pointLimitNum", limit);
}

void UI::offlineEndChoice(const std::string& value) {
    viewerSideBArOffLineString = value;
    elements.setRight("viewersidebarofflinemappingendselect", value == "0" ? 18 : 3);
}

void UI::downSampleChanged() {
    // The nearest integer, a value halfway between two going to the even one.
    const float value = elements.at("viewersidebarsettingsdownsampleslider").value;
    const int rounded = static_cast<int>(std::nearbyint(value));
    viewerSideBarDownSampleValue = rounded;
    elements.setValue("viewersidebarsettingsdownsampleslider", static_cast<float>(rounded));
}

void UI::scanModeChoice(const std::string& mode) {
    if (!pointCloud) return;
    link::PointCloudRenderer& link = *pointCloud;
    // 1. The degenerate mode needs firmware 0.0.14 or newer.
    if (mode == "2" && (!link.state().deviceFirmwareVersionNum ||
                        *link.state().deviceFirmwareVersionNum < firmwareVersion0011)) {
        alertDisplay("Firmware not support, Please upgrade.", "固件不支持，请更新固件.", 2);
        return;
    }
    // 2. A change, with none pending, no run, and the scanner not saving.
    if (mode == viewerSideBarScanModeString || viewerSideBarScanModeChangingBool || isPlaying ||
        link.streams().status.get().pcdIsSave != "PCDOK") {
        return;
    }
    elements.setRight("viewersidebarscanmodeselect", scanModeView(mode)->right);
    viewerSideBarScanModeString = mode;
    scanModeOverTime = clock->steadyMs();
    viewerSideBarScanModeChangingBool = true;
    link.commands().setScanMode(mode);
}

void UI::superviseScanMode() {
    link::PointCloudRenderer& link = *pointCloud;
    const float reported = link.streams().status.get().deviceScanMode;
    const int64_t now = clock->steadyMs();
    // 3. The top bar's indicator shows while the scanner reports a mode.
    elements.setOpacity("viewertopbarscanmodevisualelement", reported == -1 ? 0 : 1);
    const auto mode = reportedMode(reported);
    if (viewerSideBarScanModeChangingBool) {
        // 4. Pending: blink until the scanner reports the choice; after 10 s take its mode.
        if (now - scanModeAnimeTime > 1000) {
            scanModeAnimeTime = now;
            if (mode != viewerSideBarScanModeString) {
                elements.toggleClass("viewersidebarscanmodeselect",
                                     "viewersidebarscanmodeoutloading");
            } else {
                elements.removeClass("viewersidebarscanmodeselect",
                                     "viewersidebarscanmodeoutloading");
                elements.setRight("viewersidebarscanmodeselect",
                                  scanModeView(viewerSideBarScanModeString)->right);
                viewerSideBarScanModeChangingBool = false;
            }
            if (viewerSideBarScanModeChangingBool && now - scanModeOverTime > 10000 && mode) {
                viewerSideBarScanModeString = *mode;
                elements.removeClass("viewersidebarscanmodeselect",
                                     "viewersidebarscanmodeoutloading");
                elements.setRight("viewersidebarscanmodeselect", scanModeView(*mode)->right);
                viewerSideBarScanModeChangingBool = false;
            }
        }
        return;
    }
    // 5. Not pending: choice, highlight and label follow the reported mode.
    if (!mode) return;
    const ScanModeView& v = *scanModeView(*mode);
    viewerSideBarScanModeString = *mode;
    elements.setRight("viewersidebarscanmodeselect", v.right);
    elements.setText("viewertopbarscanmodelabel", tr(v.label.en, v.label.zh));
}

void UI::meshEnter() {
    if (!pointCloud) return;
    link::PointCloudRenderer& link = *pointCloud;
    const std::string ssid = elements.at("viewersidebarmeshwifissidinput").text;
    const std::string password = elements.at("viewersidebarmeshwifipwdinput").text;
    const std::string address = elements.at("viewersidebarmeshstaticipinput").text;
    if (link.state().deviceBind == 1) {
        if (ssid.empty() || password.empty() || address.empty()) return;
        // A field holding "/" is refused by the sender (logged); the mode is then not entered.
        if (!link.commands().enterMeshMode(ssid, password, address)) return;
    } else if (address.empty()) {
        return;
    }
    link.state().defaultIPString.set(address);
    elements.setDisplay("viewersidebarmeshenterbtn", false);
    elements.setDisplay("viewersidebarmeshexitbtn", true);
    link.channel().endAfterNextReply();
    meshModeEntered = true;
}

void UI::meshExit() {
    if (!pointCloud) return;
    link::PointCloudRenderer& link = *pointCloud;
    if (link.state().deviceBind == 1) link.commands().exitMeshMode();
    link.state().defaultIPString.set(link.config().scannerAddress);
    elements.setDisplay("viewersidebarmeshenterbtn", true);
    elements.setDisplay("viewersidebarmeshexitbtn", false);
    link.channel().endAfterNextReply();
    meshModeEntered = false;
}

}  // namespace tervalo::ui
