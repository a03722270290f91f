// Mapping run control of the interface controller: the start/stop trigger, the start and stop
// sequences, the run's per-frame supervision and the resumption of a run the scanner kept.
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "common/run_name.hpp"
#include "link/point_cloud_renderer.hpp"
#include "logging/logger.hpp"
#include "ui/ui.hpp"

namespace tervalo::ui {

namespace {

const char* trueFalse(bool value) { return value ? "True" : "False"; }

constexpr int64_t PointWaitMs = 20000;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t daysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int64_t secondsOf(const LocalTime& t) {
    return daysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

// "yyyyMMdd-HHmmss"; nothing when the text is not of that form or not a date.
std::optional<LocalTime> parseStamp(std::string_view s) {
    if (s.size() != 15 || s[8] != '-') return std::nullopt;
    auto digits = [&](size_t at, size_t n) -> std::optional<int> {
        int v = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (s[i] < '0' || s[i] > '9') return std::nullopt;
            v = v * 10 + (s[i] - '0');
        }
        return v;
    };
    const auto y = digits(0, 4), mo = digits(4, 2), d = digits(6, 2);
    const auto h = digits(9, 2), mi = digits(11, 2), se = digits(13, 2);
    if (!y || !mo || !d || !h || !mi || !se) return std::nullopt;
    if (*mo < 1 || *mo > 12 || *d < 1 || *d > 31 || *h > 23 || *mi > 59 || *se > 59) {
        return std::nullopt;
    }
    return LocalTime{*y, *mo, *d, *h, *mi, *se};
}

}  // namespace

std::string UI::playTimeText(int64_t elapsedMs) {
    const int64_t total = std::max<int64_t>(0, elapsedMs / 1000);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>((total / 3600) % 24),
                  static_cast<int>((total / 60) % 60), static_cast<int>(total % 60));
    return text;
}

bool UI::checkSaveFileName(const std::string& name) {
    auto refuse = [&](const char* en, const char* zh) {
        elements.setText("savefilenameinfoalertlabel", tr(en, zh));
        elements.setDisplay("savefilenameinfoalert", true);
        saveFileNameInputIsLegal = false;
        return false;
    };
    if (name.empty()) return refuse("Filename can't no be empty", "文件名不能为空");
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
        if (!ok) {
            return refuse("only letters numbers score and underscore are allowed",
                          "只有字母,数字,和 _ -允许使用");
        }
    }
    elements.setDisplay("savefilenameinfoalert", false);
    saveFileNameInputIsLegal = true;
    return true;
}

void UI::startStopTrigger() {
    if (viewerSidebarSettingsCustomFilename && !isPlaying) {
        logging::info("[UILog]Custom FileName");
        elements.setDisplay("savefilenameinfotab", true);
        saveFileNameInfoTabShown = true;
        return;
    }
    playAndStop();
}

void UI::playAndStop() {
    link::PointCloudRenderer& link = *pointCloud;
    const HeartbeatStatus s = link.status.get();
    char sd[32];
    std::snprintf(sd, sizeof sd, "%g", static_cast<double>(s.sdCardStatus));
    logging::info(std::string("[UILog] Mapping Status : ") + trueFalse(isPlaying) +
                  " DeviceBind : " + std::to_string(link.deviceBind.load()) +
                  " sdCardStatus : " + sd + " LXFileStatus : " + s.pcdIsSave +
                  " SDCardAvilable : " + trueFalse(sdCardAvil) +
                  " deviceSensorWorkBool : " + trueFalse(deviceSensorWorkBool) +
                  "mobileSave:" + trueFalse(mobileSave) + ", saveBag:" + trueFalse(saveBag));
    if (isPlaying) {
        stopRun();
    } else {
        startRun();
    }
}

void UI::lockRunSettings() {
    elements.setReadOnly("resolution", true);
    elements.setEnabled("viewersidebarsettingscontinueshot", false);
    elements.setEnabled("mobilesave", false);
    elements.setEnabled("viewersidebarsettingscustomfilename", false);
}

// After a stop all run settings are free again; after a waiting time-out the save-on-mobile and
// custom-name toggles stay locked until the next regular stop.
void UI::unlockRunSettings(bool all) {
    elements.setReadOnly("resolution", false);
    elements.setEnabled("viewersidebarsettingscontinueshot", true);
    if (!all) return;
    elements.setEnabled("mobilesave", true);
    elements.setEnabled("viewersidebarsettingscustomfilename", true);
}

void UI::stopRun() {
    link::PointCloudRenderer& link = *pointCloud;
    // 1. Only a run this phone is in charge of, with points arriving, while bound.
    if (!link.pointCloudIsReceive || link.deviceBind != 1 || !link.reconnectMappingBool) {
        lastRunMessage = "the run cannot be stopped yet: no points are arriving";
        return;
    }
    // 2-7. The run is over for the interface; the saving message stays until the scanner says
    // it has closed its run.
    link.instaCTbool = true;
    if (viewerFollowDeviceBool) {
        viewerFollowDeviceBool = false;
        cameras->ResetAngleZ();
        elements.setBackgroundImage("viewerfollowdevicebtn", "icon/freemove");
    }
    isPlaying = false;
    elements.setText("alertmsg",
                     tr("Data saving to " + mobileSaveName, "文件保存为 " + mobileSaveName));
    elements.setDisplay("alert", true);
    savingAlert_ = true;
    link.mappingStopped();
    unlockRunSettings(true);
    playtimeStart = false;
    // 8. The sub-camera stops recording with the run.
    if (link.subCamRecBool) link.UDPSendSubCamRecEnd();
    // 9-10. The device figure leaves the view; forest marks come with the forest tagging.
    deviceObjectParked = true;
    cameras->showDeviceFigure(false);
    // 11-12. The project-list entry with a camera that looks straight down on the run.
    const CloudExtent e = link.extent.get();
    const CameraPose pose =
        files::topDownCameraPose(e.minAxisX, e.maxAxisX, e.minAxisZ, e.maxAxisZ);
    fileCameraRotationVec3 = {pose.rotation.x, pose.rotation.y, pose.rotation.z, pose.rotation.w};
    const files::ChangeResult added = projectList.AddFile(mobileSaveName, playTimeString, pose);
    if (added.status == files::ChangeStatus::SaveFailed) {
        alertDisplay("The project list could not be saved: " + added.error,
                     "项目列表无法保存: " + added.error, 5);
    }
    // 13. The thumbnail, where a renderer can take one.
    if (captureThumbnail) captureThumbnail(mobileSaveName);
    // 14-15. Stop the scanner; the run's name is no longer the one to append to.
    link.UDPSend2();
    settings().setString("mobileSaveName", "");
    settings().setString("recordStartTime", "");
    // 16-18. The run's markers and timer go; the button offers a new start.
    controlPointPosList.clear();
    playtimecountelementVisible = false;
    elements.setDisplay("playtimecountelement", false);
    startStopIcon = "icon/startMapping";
    elements.setBackgroundImage("playBag", startStopIcon);
    lastRunMessage.clear();
}

void UI::startRun() {
    link::PointCloudRenderer& link = *pointCloud;
    const HeartbeatStatus s = link.status.get();
    // 1. Bound, a card that can take a run, and the sensors working.
    const bool cardOdd = std::fmod(s.sdCardStatus, 2.0f) == 1.0f;
    if (link.deviceBind != 1 || !cardOdd || !sdCardAvil || !deviceSensorWorkBool) {
        lastRunMessage = link.deviceBind != 1 ? "not bound to a scanner"
                         : !cardOdd           ? "the scanner's card cannot take a run"
                         : !sdCardAvil        ? "the scanner's card is full"
                                              : "the scanner's sensors are not working";
        return;
    }
    // 2. The scanner still closes a run: stop it again and ask for patience.
    if (s.pcdIsSave == "PCDNOOK") {
        link.UDPSend2();
        alertDisplay("mapping Error,Try Later.", "启动错误，请稍候重试.", 5);
        lastRunMessage = "the scanner is still saving a run";
        return;
    }
    // 3. Location permission: there is none to ask on the desktop.
    // 4-8. The wait for points starts; the run's settings are locked.
    pointWaitTime = clock->steadyMs();
    cameras->CameraReset();
    controlPointLabelIndex = 0;
    elements.change("viewercontrolpointlistview", [](Element& e) { e.items.clear(); });
    link.pointCloudIsReceive = false;
    link.recordFileFull = false;
    lockRunSettings();
    link.instaCTbool = true;
    forestToggleWhenMapping = false;
    // 9-11. The run is this phone's; the spacing in force is the field's.
    isPlaying = true;
    link.reconnectMappingBool = true;
    // 10. The third-person view shows the device figure at the origin.
    deviceObjectParked = CameraMode != 0;
    if (CameraMode == 0) cameras->showDeviceFigure(true);
    resolutionChange();
    // 12. The start message stays until the first points.
    elements.setText("alertmsg",
                     tr("Initializing! Keep the device stationary!", "启动中！请保持平稳"));
    elements.setDisplay("alert", true);
    // 13-14. The run's name and its files.
    recordStartTime = recordStartTimeText(clock->localTime());
    settings().setString("recordStartTime", recordStartTime);
    logging::info("[UILog]mappingFile:" + recordStartTime);
    const std::string custom = elements.at("savefilenameinput").text;
    mobileSaveName = runName(clock->localTime(), viewerSidebarSettingsCustomFilename, custom);
    if (!isSafeFileName(mobileSaveName)) {
        // Only a checked name reaches this point; a name that still is no file name records
        // nothing rather than writing elsewhere.
        logging::error("[UIErr] the run name is not a file name: " + mobileSaveName);
        mobileSaveName = recordStartTime;
    }
    mobileSavePath.set("/record/" + mobileSaveName);
    mobilePathSavePath.set("/pathRecord/" + mobileSaveName);
    mobileCSVPath = "/CSV/" + mobileSaveName;
    settings().setString("mobileSaveName", mobileSaveName);
    startRunCapture();
    // 15. The start command. A failed send leaves the run waiting; the 20-s time-out ends it.
    std::string error;
    if (!link.UDPSend(mobileSaveName, saveBag, viewerSideBarDownSampleValue,
                      viewerSideBArOffLineString, &error)) {
        logging::error("[UIErr] Send START Error : " + error);
        lastRunMessage = "the start command could not be sent: " + error;
        return;
    }
    // 16.
    startStopIcon = "icon/stopMapping";
    elements.setBackgroundImage("playBag", startStopIcon);
    lastRunMessage.clear();
}

// Taking charge of a run the scanner reports as recording: the timer counts from the run's
// stored start stamp.
void UI::reconnectMapping() {
    logging::info("[UILog] reconnectMapping");
    ++reconnectCount;
    lockRunSettings();
    playtimeStart = true;
    if (pointCloud) pointCloud->instaCTbool = true;
    forestToggleWhenMapping = false;
    isPlaying = true;
    const int64_t now = clock->steadyMs();
    playTimeNow = now;
    std::string stamp;
    if (recordStartTime.find("MT") != std::string::npos) {
        stamp = recordStartTime.substr(2);
    } else if (recordStartTime.find("Kavro_Q5-") != std::string::npos) {
        stamp = recordStartTime.substr(9);
    }
    if (!stamp.empty()) {
        if (const auto start = parseStamp(stamp)) {
            const int64_t elapsed = secondsOf(clock->localTime()) - secondsOf(*start);
            playTimeNow = now - elapsed * 1000;
        } else {
            logging::error("[UIErr]reconnect mapping Error:the start stamp \"" + recordStartTime +
                           "\" is not yyyyMMdd-HHmmss");
        }
    }
    stopIconNextFrame_ = true;
}

void UI::superviseRun() {
    link::PointCloudRenderer& link = *pointCloud;
    const int64_t now = clock->steadyMs();
    if (stopIconNextFrame_) {
        stopIconNextFrame_ = false;
        startStopIcon = "icon/stopMapping";
        elements.setBackgroundImage("playBag", startStopIcon);
    }
    // 1. First points: the start message goes, the timer starts.
    if (link.pointCloudIsReceive && isPlaying) {
        elements.setDisplay("alert", false, 2);
        playtimecountelementVisible = true;
        elements.setDisplay("playtimecountelement", true);
        if (!playtimeStart) {
            playTimeNow = now;
            playtimeStart = true;
        }
    }
    // 2. The timer.
    if (playtimeStart) {
        playTimeString = playTimeText(now - playTimeNow);
        elements.setText("playtimecount", playTimeString);
    }
    // 3. No points 20 s after the start.
    if (now - pointWaitTime > PointWaitMs && !link.pointCloudIsReceive && isPlaying) {
        alertDisplay("Mapping Time Out", "等待超时", 2);
        isPlaying = false;
        link.UDPSend2();
        unlockRunSettings(false);
        playtimeStart = false;
        playtimecountelementVisible = false;
        elements.setDisplay("playtimecountelement", false);
        logging::info("[UILog] mapping timeout ");
        startStopIcon = "icon/startMapping";
        elements.setBackgroundImage("playBag", startStopIcon);
        lastRunMessage = "no points within 20 s";
    }
    // The saving message hides once the scanner has closed its run.
    if (savingAlert_ && !isPlaying && link.status.get().pcdIsSave == "PCDOK") {
        elements.setDisplay("alert", false, 3);
        savingAlert_ = false;
    }
}

void UI::startRunCapture() {
    link::PointCloudRenderer& link = *pointCloud;
    // The previous run's capture ends where the next run starts.
    endRunCapture();
    if (settings().getInt("captureNextRun") != 1) return;
    settings().setInt("captureNextRun", 0);
    const std::string folder = appDataDir_ + "/capture";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string error = ec ? ec.message() : "";
    if (!ec && link.startCapture(folder + "/" + mobileSaveName + ".pcap", &error)) {
        runCapture_ = true;
        return;
    }
    logging::error("[UIErr] the run is not captured: " + error);
    alertDisplay("The run is not captured: " + error, "本次扫描未能抓包: " + error, 5);
}

void UI::endRunCapture() {
    if (!runCapture_) return;
    runCapture_ = false;
    pointCloud->stopCapture();
}

}  // namespace tervalo::ui
