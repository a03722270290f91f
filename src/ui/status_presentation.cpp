// Device status presentation: what the live viewer shows of the scanner's heartbeat, its
// replies and its GNSS stream, and of the phone's own storage, recomputed every frame.
#include <cmath>
#include <cstdio>

#include "link/gga.hpp"
#include "link/point_cloud_renderer.hpp"
#include "logging/logger.hpp"
#include "ui/texts.hpp"
#include "ui/ui.hpp"

namespace tervalo::ui {

namespace {

constexpr uint32_t Green = 0x00ff00ff, Red = 0xff0000ff, Amber = 0xffb300ff;

std::string oneDecimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

}  // namespace

void UI::presentStatus() {
    link::PointCloudRenderer& link = *pointCloud;
    const HeartbeatStatus s = link.status.get();
    const bool bound = link.deviceBind == 1;
    const bool cardOdd = std::fmod(s.sdCardStatus, 2.0f) == 1.0f;
    const std::string work = tr("Work", "正常");

    // 1. Card gate: a gigabyte free makes the card usable again.
    if (s.diskSize - s.diskUsed >= 1) {
        sdCardAvil = true;
        sdAlert = false;
    }
    // 2. SD label.
    const bool sdWorks = bound && cardOdd && s.diskUsed != 0;
    elements.setText("viewerstatussdlabel", sdWorks ? work : "---");
    elements.setColour("viewerstatussdlabel", sdWorks ? Green : Red);
    // 3. Binding label.
    if (link.deviceBind == 1) {
        elements.setText("wlanstatus", tr("Connected", "已连接"));
        elements.setColour("wlanstatus", Green);
    } else if (link.deviceBind == 0) {
        elements.setText("wlanstatus", tr("Disconnected", "已断开"));
        elements.setColour("wlanstatus", Red);
    }
    // The mesh network's SSID and password rows only while bound.
    elements.setDisplay("viewersidebarmeshwifissidvisualelement", bound);
    elements.setDisplay("viewersidebarmeshwifipwdvisualelement", bound);
    // 4. Point counter: the live points and those of a loaded saved run.
    elements.setText(
        "pointCount",
        std::to_string(static_cast<long long>(link.liveMesh.PointCount()) + savedRunPointCount));
    // 5. Temperature.
    const float t = s.deviceCPUTemperature;
    if (t >= 0) {
        const uint32_t colour = t == 0 ? Red : t <= 75 ? Green : t <= 80 ? Amber : Red;
        elements.setText("viewercputemperaturelabel",
                         t == 0 ? "---" : std::to_string(std::lround(t)));
        elements.setColour("viewercputemperaturelabel", colour);
        elements.setColour("viewercpulabel1", colour);
    }
    // 6. The phone's storage, every 2 s: below 300 MB free the point record stops growing.
    const int64_t now = clock->steadyMs();
    const int64_t total = link.supervisor().mobileStorageTotal;
    const int64_t used = link.supervisor().mobileStorageUsed;
    if (now - storageCheckTime > 2000 && total > 0) {
        const bool full = total - used < 300;
        elements.setText("viewerstatususedstoragelabel", oneDecimal(used / 1024.0) + " G");
        elements.setText("viewerstatustotalstoragelabel", oneDecimal(total / 1024.0) + " G");
        for (const char* label : {"viewerstatususedstoragelabel", "viewerstatustotalstoragelabel",
                                  "viewerstatusstrongslashlabel"}) {
            elements.setColour(label, full ? Red : Green);
        }
        if (full != link.mobileSpaceIsFull) {
            logging::info(std::string("[UILog] phone storage ") +
                          (full ? "below 300 MB free: points are no longer recorded"
                                : "free again: points are recorded"));
        }
        link.mobileSpaceIsFull = full;
        storageCheckTime = now;
    }
    // 7. Messages to clear.
    if (fileAlert || sdAlert) {
        elements.setDisplay("alert", false, 2);
        fileAlert = false;
        sdAlert = false;
    }
    // 8. Firmware-update tip.
    if (deviceFirmwareNeedUpdate) {
        const std::string version =
            deviceFirmwareUpdateVersionNum ? deviceFirmwareUpdateVersionNum->toString() : "";
        const std::string label = tr("Device Firmware Version (" + version + ") Available Now.",
                                     "新固件版本 (" + version + ") 已推出.");
        if (!label.empty()) elements.setText("devicefirmwareupdatelabel", label);
        elements.setDisplay("devicefirmwareupdatetip", true);
    }
    // 9. The card was pulled out while bound.
    if (isSDCardEject && bound) {
        alertDisplay("SD unexpectedly removed,format SD to exfat",
                     "SD卡被不正确移除,请格式化SD卡为exfat格式", 2);
        sdAlert = true;
        isSDCardEject = false;
    }
    // 10. Sub-camera.
    const bool subCamera = s.insta360Status == 1;
    elements.setOpacity("viewertopbarsubcamstatus", subCamera ? 1 : 0);
    elements.setDisplay("setcontrolpoint", subCamera && isPlaying && !isSetControlPointDisplay);
    elements.setBackgroundImage("setcontrolpoint",
                                link.instaCTbool ? "icon/instaWorking" : "icon/instaWaiting");
    elements.change("viewersidebarconnecttab",
                    [&](Element& e) { e.classes = {subCamera ? "height160" : "height130"}; });
    elements.setDisplay("viewersidebarsettingscamerasection", subCamera);
    elements.setDisplay("viewersidebarsettingscontinueshotelement", subCamera);
    // 11. RTK icon.
    elements.setOpacity("viewertopbarrtkstatus", link.rtkStatus ? 1 : 0);
    // 12. Device identity.
    elements.setText("viewersidebardeviceinfo", link.supervisor().IPSSID);
    const std::string name = appLanguage == "zh" && viewerDeviceNameString == "Unknown Device"
                                 ? "设备未连接"
                                 : viewerDeviceNameString;
    elements.setText("viewerdevicename", name);
    elements.setText("viewersidebarmodelname", name);
    elements.setText("viewersidebarfirmwareversion", viewerSideBarFirmwareVersionString);
    // 13. Sensors.
    const int code = static_cast<int>(s.deviceSensorStatus);
    const bool whole = static_cast<float>(code) == s.deviceSensorStatus;
    const bool lidar =
        whole && (code == 3 || code == 4 || code == 9 || code == 10 || code == 5 || code == 11);
    const bool camera = whole && (code == 2 || code == 8 || code == 17 || code == 5 || code == 11);
    deviceSensorWorkBool = lidar && camera;
    elements.setText("viewerstatuslidarlabel", lidar ? work : "---");
    elements.setColour("viewerstatuslidarlabel", lidar ? Green : Red);
    elements.setText("viewerstatuscameralabel", camera ? work : "---");
    elements.setColour("viewerstatuscameralabel", camera ? Green : Red);
    // 14. GNSS.
    presentGnss(link.receveGPSString.get());
}

void UI::presentGnss(const std::string& sentence) {
    if (sentence.empty()) {
        elements.setText("gpsmsg", "");
        return;
    }
    elements.setText("gpsmsg", sentence);
    const std::optional<link::GgaSentence> g = link::parseGga(sentence);
    if (!g) return;
    if (g->quality == "0") {
        elements.setBackgroundImage("viewertopbarrtkstatus", "icon/gpsnone");
        for (const char* label : {"viewerrtkstatuslatitudelabel", "viewerrtkstatuslongitudelabel",
                                  "viewerrtkstatusnumsvlabel", "viewerrtkstatusaltitudelabel",
                                  "viewerrtkstatusqualitylabel"}) {
            elements.setText(label, "---");
        }
    } else if (g->quality == "1" || g->quality == "2") {
        elements.setText("viewerrtkstatusqualitylabel", tr("Meter", "米"));
        elements.setBackgroundImage("viewertopbarrtkstatus", "icon/gpsweak");
    } else if (g->quality == "5") {
        elements.setText("viewerrtkstatusqualitylabel", tr("Decimeter", "分米"));
        elements.setBackgroundImage("viewertopbarrtkstatus", "icon/gpssoso");
    } else if (g->quality == "4") {
        elements.setText("viewerrtkstatusqualitylabel", tr("Centimeter", "厘米"));
        elements.setBackgroundImage("viewertopbarrtkstatus", "icon/gpsstrong");
    }
    if (!g->latitudeDegrees || !g->longitudeDegrees) return;
    // Southern latitudes and western longitudes are negative.
    const double latitude = g->northSouth == "S" ? -*g->latitudeDegrees : *g->latitudeDegrees;
    const double longitude = g->eastWest == "W" ? -*g->longitudeDegrees : *g->longitudeDegrees;
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", latitude);
    elements.setText("viewerrtkstatuslatitudelabel", text);
    std::snprintf(text, sizeof text, "%.6f", longitude);
    elements.setText("viewerrtkstatuslongitudelabel", text);
    elements.setText("viewerrtkstatusnumsvlabel", g->satellites);
    elements.setText("viewerrtkstatusaltitudelabel", g->altitude);
}

}  // namespace tervalo::ui
