// Mapping run control of the interface controller: the start/stop trigger, the start and stop
// sequences, the run's per-frame supervision and the resumption of a run the scanner kept.
// (Over 500 lines: every way a run starts and ends, the button, the time-out, the lost link and
// the quit, shares the run's state kept here.)
#include "ui/run_control.hpp"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "common/run_name.hpp"
#include "files/file_reader_abi.h"
#include "link/point_cloud_renderer.hpp"
#include "link/point_ingest.hpp"
#include "logging/logger.hpp"
#include "ui/element_names.hpp"
#include "ui/navigation.hpp"
#include "ui/run_rename.hpp"
#include "ui/texts.hpp"
#include "ui/viewer_settings.hpp"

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

void RunControl::addHandlers() {
    ElementModel& elements = screen_.elements;
    elements.on(el::playBag, ElementEvent::Click, [this] {
        logging::info("[UILog] Mapping Btn Click");
        startStopTrigger();
    });
    elements.on(el::savefilenameinput, ElementEvent::TextChange,
                [this] { checkSaveFileName(screen_.elements.at(el::savefilenameinput).text); });
    elements.on(el::savefilenameinfotabconfirm, ElementEvent::Click, [this] {
        // A name refused (or none typed yet) keeps the dialog, with the name check's message.
        if (!checkSaveFileName(screen_.elements.at(el::savefilenameinput).text)) return;
        playAndStop();
        screen_.elements.setDisplay(el::savefilenameinfotab, false);
        if (parts_.panels.stopQRCodeScan) parts_.panels.stopQRCodeScan();
    });
    elements.on(el::closesavefileinfotabbtn, ElementEvent::Click, [this] {
        screen_.elements.setDisplay(el::savefilenameinfotab, false);
        screen_.elements.setText(el::savefilenameinput, "");
    });
    elements.on(el::viewersidebarsettingscustomfilename, ElementEvent::ValueChange, [this] {
        viewerSidebarSettingsCustomFilename =
            screen_.elements.at(el::viewersidebarsettingscustomfilename).checked;
    });
    elements.on(el::viewersidebarsettingscontinueshot, ElementEvent::ValueChange, [this] {
        parts_.host.run.viewerSidebarSettingsContinueShot =
            screen_.elements.at(el::viewersidebarsettingscontinueshot).checked;
    });
    elements.on(el::savebag, ElementEvent::ValueChange, [this] {
        logging::info("[UILog] Save Bag Toggle Change");
        saveBag = screen_.elements.at(el::savebag).checked;
        screen_.settings.setBool("SaveBag", saveBag);
    });
    elements.on(el::mobilesave, ElementEvent::ValueChange, [this] {
        logging::info("[UILog] Save On Mobile Toggle Change");
        parts_.host.run.mobileSave = screen_.elements.at(el::mobilesave).checked;
        screen_.settings.setBool("MobileSave", parts_.host.run.mobileSave);
    });
}

void RunControl::restoreOpenRun() {
    link::LinkHost& host = parts_.host;
    mobileSaveName = screen_.settings.getString("mobileSaveName");
    recordStartTime = screen_.settings.getString("recordStartTime");
    if (mobileSaveName.empty()) {
        logging::info("[UILog] no run was open: no run paths");
    } else if (!isSafeFileName(mobileSaveName)) {
        // A stored name reaches file paths: one that is not a plain file name is not used.
        logging::error("[UIErr] stored mobileSaveName is not a file name: " + mobileSaveName);
        mobileSaveName.clear();
    } else {
        host.run.mobileSavePath.set("/record/" + mobileSaveName);
        host.run.mobilePathSavePath.set("/pathRecord/" + mobileSaveName);
        mobileCSVPath = "/CSV/" + mobileSaveName;
        logging::info("mobileSavePath = " + host.run.mobileSavePath.get() +
                      " mobilePathSavePath = " + host.run.mobilePathSavePath.get() +
                      " mobileCSVPath = " + mobileCSVPath);
    }
    if (screen_.settings.getInt("SaveBag") == 1) saveBag = true;
    if (screen_.settings.getInt("MobileSave") == 0) host.run.mobileSave = false;
    screen_.elements.setChecked(el::savebag, saveBag);
    screen_.elements.setChecked(el::mobilesave, host.run.mobileSave);
}

void RunControl::admitCellsOfOpenRun() {
    if (mobileSaveName.empty() || !parts_.link) return;
    const std::string path = parts_.appDataDir + parts_.host.run.mobileSavePath.get();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;
    void* file = ReadFileTest(path.c_str());
    if (!file) {
        logging::error("[UIErr] the open run's records cannot be read: " + path);
        return;
    }
    const long long length = ReadFileLength(file);
    const size_t taken = link::admitRecordedCells(
        parts_.link->streams().cubeDic,
        {static_cast<const std::byte*>(file), static_cast<size_t>(std::max(0LL, length))},
        parts_.host.run.resolutionNum);
    freeMen(file);
    logging::info("[UILog] open run " + mobileSaveName + ": " + std::to_string(taken) +
                  " cells of its records taken");
}

std::string RunControl::playTimeText(int64_t elapsedMs) {
    const int64_t total = std::max<int64_t>(0, elapsedMs / 1000);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>((total / 3600) % 24),
                  static_cast<int>((total / 60) % 60), static_cast<int>(total % 60));
    return text;
}

bool RunControl::checkSaveFileName(const std::string& name) {
    auto refuse = [&](const Bilingual& why) {
        screen_.elements.setText(el::savefilenameinfoalertlabel, screen_.tr(why));
        screen_.elements.setDisplay(el::savefilenameinfoalert, true);
        saveFileNameInputIsLegal = false;
        return false;
    };
    // The typed name gets "_", the start stamp and maybe a suffix: the whole has to fit.
    const files::TypedNameProblem problem =
        files::checkTypedRunName(name, files::AddedToCustomNameAtStart);
    if (problem != files::TypedNameProblem::None) return refuse(typedNameRefusal(problem));
    screen_.elements.setDisplay(el::savefilenameinfoalert, false);
    saveFileNameInputIsLegal = true;
    return true;
}

void RunControl::startStopTrigger() {
    if (viewerSidebarSettingsCustomFilename && !parts_.host.run.isPlaying) {
        logging::info("[UILog]Custom FileName");
        screen_.elements.setDisplay(el::savefilenameinfotab, true);
        return;
    }
    playAndStop();
}

void RunControl::playAndStop() {
    link::PointCloudRenderer& link = *parts_.link;
    const link::LinkHost& host = parts_.host;
    const HeartbeatStatus s = link.streams().status.get();
    char sd[32];
    std::snprintf(sd, sizeof sd, "%g", static_cast<double>(s.sdCardStatus));
    logging::info(
        std::string("[UILog] Mapping Status : ") + trueFalse(host.run.isPlaying) +
        " DeviceBind : " + std::to_string(link.state().deviceBind) + " sdCardStatus : " + sd +
        " LXFileStatus : " + s.pcdIsSave + " SDCardAvilable : " + trueFalse(host.gates.sdCardAvil) +
        " deviceSensorWorkBool : " + trueFalse(host.gates.deviceSensorWorkBool) +
        "mobileSave:" + trueFalse(host.run.mobileSave) + ", saveBag:" + trueFalse(saveBag));
    if (host.run.isPlaying) {
        stopRun();
    } else {
        startRun();
    }
}

void RunControl::lockRunSettings() {
    screen_.elements.setReadOnly(el::resolution, true);
    screen_.elements.setEnabled(el::viewersidebarsettingscontinueshot, false);
    screen_.elements.setEnabled(el::mobilesave, false);
    screen_.elements.setEnabled(el::viewersidebarsettingscustomfilename, false);
}

// After a stop all run settings are free again; after a waiting time-out the save-on-mobile and
// custom-name toggles stay locked until the next regular stop.
void RunControl::unlockRunSettings(bool all) {
    screen_.elements.setReadOnly(el::resolution, false);
    screen_.elements.setEnabled(el::viewersidebarsettingscontinueshot, true);
    if (!all) return;
    screen_.elements.setEnabled(el::mobilesave, true);
    screen_.elements.setEnabled(el::viewersidebarsettingscustomfilename, true);
}

void RunControl::showStartIcon(bool start) {
    screen_.elements.setBackgroundImage(el::playBag,
                                        start ? "icon/startMapping" : "icon/stopMapping");
}

void RunControl::stopRun() {
    if (stopRefused()) return;
    endRunInInterface();
    if (onRunStopping) onRunStopping();
    addToProjectList();
    if (captureThumbnail) captureThumbnail(mobileSaveName);
    stopScanner();
    if (onRunStop) onRunStop();
    screen_.elements.setDisplay(el::playtimecountelement, false);
    showStartIcon(true);
    lastRunMessage.clear();
}

// Only a run this phone is in charge of, with points arriving, while bound, can be stopped.
bool RunControl::stopRefused() {
    const link::PointCloudRenderer& link = *parts_.link;
    if (pointsArrived() && link.state().deviceBind == 1 && link.streams().reconnectMappingBool)
        return false;
    lastRunMessage = "the run cannot be stopped yet: no points are arriving";
    return true;
}

// The run is over for the interface; the saving message stays until the scanner says it has
// closed its run. The sub-camera stops recording and the device figure leaves the view.
void RunControl::endRunInInterface() {
    link::PointCloudRenderer& link = *parts_.link;
    link.replies().instaCTbool = true;
    parts_.viewer.stopFollowing();
    parts_.host.run.isPlaying = false;
    const bool someLost = parts_.host.run.mobileSave && recording_.notRecordedInRun() > 0;
    const Bilingual& saving = !someLost                         ? text::DataSaving
                              : recording_.recordedInRun() == 0 ? text::DataSavingNothingRecorded
                                                                : text::DataSavingPartlyRecorded;
    parts_.alerts.message(screen_.tr(saving, mobileSaveName));
    savingAlert_ = true;
    link.mappingStopped();
    unlockRunSettings(true);
    playtimeStart = false;
    if (link.replies().subCamRecBool) link.commands().stopSubCameraRecording();
    parts_.cameras->showDeviceFigure(false);
}

// The project-list entry, with a camera that looks straight down on the run.
void RunControl::addToProjectList() {
    const CloudExtent e = parts_.link->streams().extent.get();
    const CameraPose pose =
        files::topDownCameraPose(e.minAxisX, e.maxAxisX, e.minAxisZ, e.maxAxisZ);
    const files::ChangeResult added = parts_.projects.AddFile(mobileSaveName, playTimeString, pose);
    if (added.status == files::ChangeStatus::SaveFailed) {
        parts_.alerts.show(text::ProjectListUnsaved, added.error, 5);
        recording_.listUnsaved();
    }
}

// The scanner stops; the run's name is no longer the one to append to.
void RunControl::stopScanner() {
    link::PointCloudRenderer& link = *parts_.link;
    link.supervisor().stopSent(link.commands().killProcess(), screen_.clock.steadyMs());
    screen_.settings.setString("mobileSaveName", "");
    screen_.settings.setString("recordStartTime", "");
}

void RunControl::startRun() {
    if (startRefused()) return;
    // A new run starts from an empty cell set and live view, as a clear would: the scanner's
    // frame starts again at the origin, and cells an earlier run took would keep this run's
    // points out of its record file. (A resumption keeps them: it is the same run.)
    parts_.link->pointClear();
    if (onRunStarted) onRunStarted();
    waitForPoints();
    takeChargeOfRun();
    parts_.viewer.resolutionChange();
    // The start message stays until the first points.
    parts_.alerts.message(screen_.tr(text::Initializing));
    nameRunAndFiles();
    startRunCapture();
    if (!sendStart()) return;
    recording_.runStarted();
    showStartIcon(false);
    lastRunMessage.clear();
}

// A run needs a bound scanner with a card that can take it and working sensors; a scanner that
// still closes a run is stopped again and the user asked for patience.
bool RunControl::startRefused() {
    link::PointCloudRenderer& link = *parts_.link;
    const link::LinkHost& host = parts_.host;
    const HeartbeatStatus s = link.streams().status.get();
    const bool cardOdd = std::fmod(s.sdCardStatus, 2.0f) == 1.0f;
    // With the heartbeat silent its card and sensor fields are unknown, not bad: the start goes
    // to the scanner, which answers it.
    const bool known = !link.supervisor().heartbeatSilent();
    if (link.state().deviceBind != 1 ||
        (known && (!cardOdd || !host.gates.sdCardAvil || !host.gates.deviceSensorWorkBool))) {
        lastRunMessage = link.state().deviceBind != 1 ? "not bound to a scanner"
                         : !cardOdd                   ? "the scanner's card cannot take a run"
                         : !host.gates.sdCardAvil     ? "the scanner's card is full"
                                                      : "the scanner's sensors are not working";
        return true;
    }
    if (s.pcdIsSave == "PCDNOOK") {
        link.commands().killProcess();
        parts_.alerts.show(text::StillSaving, 5);
        lastRunMessage = "the scanner is still saving a run";
        return true;
    }
    return false;
}

// The wait for points starts; the run's settings are locked. (The desktop has no location
// permission to ask for first.)
void RunControl::waitForPoints() {
    link::PointCloudRenderer& link = *parts_.link;
    link.streams().pointCloudIsReceive = false;
    startWaitingForPoints();
    parts_.cameras->CameraReset();
    if (onRunStart) onRunStart();
    link.supervisor().runStarts();
    lockRunSettings();
    link.replies().instaCTbool = true;
}

// The run is this phone's; the third-person view shows the device figure at the origin.
void RunControl::takeChargeOfRun() {
    parts_.host.run.isPlaying = true;
    parts_.link->streams().reconnectMappingBool = true;
    if (parts_.viewer.camera.mode == 0) parts_.cameras->showDeviceFigure(true);
}

void RunControl::nameRunAndFiles() {
    link::LinkHost& host = parts_.host;
    recordStartTime = recordStartTimeText(screen_.clock.localTime());
    screen_.settings.setString("recordStartTime", recordStartTime);
    logging::info("[UILog]mappingFile:" + recordStartTime);
    const std::string custom = screen_.elements.at(el::savefilenameinput).text;
    mobileSaveName =
        runName(screen_.clock.localTime(), viewerSidebarSettingsCustomFilename, custom);
    if (!isSafeFileName(mobileSaveName)) {
        // Only a checked name reaches this point; a name that still is no file name records
        // nothing rather than writing elsewhere.
        logging::error("[UIErr] the run name is not a file name: " + mobileSaveName);
        mobileSaveName = recordStartTime;
    }
    mobileSaveName = files::unusedRunName(parts_.appDataDir, parts_.projects, mobileSaveName);
    host.run.mobileSavePath.set("/record/" + mobileSaveName);
    host.run.mobilePathSavePath.set("/pathRecord/" + mobileSaveName);
    mobileCSVPath = "/CSV/" + mobileSaveName;
    screen_.settings.setString("mobileSaveName", mobileSaveName);
}

// The start command. A failed send leaves the run waiting; the 20-s time-out ends it.
bool RunControl::sendStart() {
    std::string error;
    const ViewerSettings& viewer = parts_.viewer;
    if (parts_.link->commands().startRun(mobileSaveName, saveBag, viewer.downSampleValue,
                                         viewer.offlineEnd, &error)) {
        return true;
    }
    logging::error("[UIErr] Send START Error : " + error);
    lastRunMessage = "the start command could not be sent: " + error;
    return false;
}

void RunControl::endRunWithoutStop(bool lostLink) {
    if (!parts_.host.run.isPlaying || !parts_.link) return;
    logging::info(std::string("[UILog] the run ") + mobileSaveName +
                  " ends: " + (lostLink ? "the link was lost" : "the app quits"));
    endRunInInterface();
    addToProjectList();
    if (captureThumbnail) captureThumbnail(mobileSaveName);
    if (lostLink) {
        stopScanner();
    } else {
        screen_.settings.setString("mobileSaveName", "");
        screen_.settings.setString("recordStartTime", "");
    }
    if (onRunStop) onRunStop();
    screen_.elements.setDisplay(el::playtimecountelement, false);
    showStartIcon(true);
    if (lostLink) parts_.alerts.show(text::RunEndedByTheLostLink, mobileSaveName, 10);
}

void RunControl::runStoppedInInterface() {
    screen_.elements.setDisplay(el::playtimecountelement, false);
    showStartIcon(true);
    parts_.host.run.isPlaying = false;
    playtimeStart = false;
}

// Taking charge of a run the scanner reports as recording: the timer counts from the run's
// stored start stamp.
void RunControl::reconnectMapping() {
    logging::info("[UILog] reconnectMapping");
    ++reconnectCount;
    lockRunSettings();
    playtimeStart = true;
    if (parts_.link) parts_.link->replies().instaCTbool = true;
    parts_.host.run.isPlaying = true;
    if (parts_.link) startWaitingForPoints();
    recording_.runStarted();
    const int64_t now = screen_.clock.steadyMs();
    timerOriginMs_ = now;
    std::string stamp;
    if (recordStartTime.find("MT") != std::string::npos) {
        stamp = recordStartTime.substr(2);
    } else if (recordStartTime.find("Kavro_Q5-") != std::string::npos) {
        stamp = recordStartTime.substr(9);
    }
    if (!stamp.empty()) {
        if (const auto start = parseStamp(stamp)) {
            const int64_t elapsed = secondsOf(screen_.clock.localTime()) - secondsOf(*start);
            timerOriginMs_ = now - elapsed * 1000;
        } else {
            logging::error("[UIErr]reconnect mapping Error:the start stamp \"" + recordStartTime +
                           "\" is not yyyyMMdd-HHmmss");
        }
    }
    stopIconNextFrame_ = true;
}

void RunControl::supervise() {
    const int64_t now = screen_.clock.steadyMs();
    if (stopIconNextFrame_) {
        stopIconNextFrame_ = false;
        showStartIcon(false);
    }
    showTimerOnFirstPoints(now);
    if (playtimeStart) {
        playTimeString = playTimeText(now - timerOriginMs_);
        screen_.elements.setText(el::playtimecount, playTimeString);
    }
    timeOutWithoutPoints(now);
    recording_.supervise();
    // The saving message hides once the scanner has closed its run.
    if (savingAlert_ && !parts_.host.run.isPlaying &&
        parts_.link->streams().status.get().pcdIsSave == "PCDOK") {
        parts_.alerts.hideAfter(3);
        savingAlert_ = false;
    }
}

// First points: the start message goes, the timer starts.
void RunControl::showTimerOnFirstPoints(int64_t now) {
    if (!parts_.link->streams().pointCloudIsReceive || !parts_.host.run.isPlaying) return;
    parts_.alerts.hideAfter(2);
    screen_.elements.setDisplay(el::playtimecountelement, true);
    if (!playtimeStart) {
        timerOriginMs_ = now;
        playtimeStart = true;
    }
}

// The waiting time-out counts from the start or the resumption.
void RunControl::startWaitingForPoints() {
    pointWaitMs_ = screen_.clock.steadyMs();
    pointsBefore_ = parts_.link->streams().pointDatagramsHandled();
}

// The flag, which a failed datagram clears, or a datagram handled since the wait began.
bool RunControl::pointsArrived() const {
    const link::TelemetryStreams& streams = parts_.link->streams();
    return streams.pointCloudIsReceive || streams.pointDatagramsHandled() > pointsBefore_;
}

// Only while no points have arrived since the start or the resumption.
void RunControl::timeOutWithoutPoints(int64_t now) {
    link::PointCloudRenderer& link = *parts_.link;
    if (now - pointWaitMs_ <= PointWaitMs || pointsArrived() || !parts_.host.run.isPlaying) {
        return;
    }
    parts_.alerts.show(text::MappingTimeOut, 2);
    parts_.host.run.isPlaying = false;
    link.commands().killProcess();
    unlockRunSettings(false);
    playtimeStart = false;
    screen_.elements.setDisplay(el::playtimecountelement, false);
    logging::info("[UILog] mapping timeout ");
    showStartIcon(true);
    lastRunMessage = "no points within 20 s";
}

void RunControl::startRunCapture() {
    link::PointCloudRenderer& link = *parts_.link;
    // The previous run's capture ends where the next run starts.
    endRunCapture();
    if (screen_.settings.getInt("captureNextRun") != 1) return;
    screen_.settings.setInt("captureNextRun", 0);
    const std::string folder = parts_.appDataDir + "/capture";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string error = ec ? ec.message() : "";
    if (!ec && link.startCapture(folder + "/" + mobileSaveName + ".pcap", &error)) {
        runCapture_ = true;
        return;
    }
    logging::error("[UIErr] the run is not captured: " + error);
    parts_.alerts.show(text::NotCaptured, error, 5);
}

void RunControl::endRunCapture() {
    if (!runCapture_) return;
    runCapture_ = false;
    parts_.link->stopCapture();
}

}  // namespace tervalo::ui
