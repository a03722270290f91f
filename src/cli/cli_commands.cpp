#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "cli/cli.hpp"
#include "common/json_text.hpp"
#include "files/album.hpp"
#include "link/replies.hpp"
#include "survey/rtk_settings_form.hpp"
#include "ui/element_names.hpp"

namespace tervalo::cli {

using namespace std::chrono_literals;

std::string jsonString(const std::string& text) {
    std::string out;
    appendJsonString(out, text);
    return out;
}

namespace {

std::string number(double v) {
    // JSON has no literal for infinity or NaN, so these become null. Finite values keep the
    // stream's default six significant digits: 1234567 is written as 1.23457e+06, still a valid
    // JSON number.
    if (!std::isfinite(v)) return "null";
    std::ostringstream s;
    s << v;
    return s.str();
}

link::PointCloudRenderer& linkOf(Session& s) { return s.scene().pointCloud; }
ui::UI& uiOf(Session& s) { return s.scene().ui; }

std::chrono::milliseconds seconds(double s) {
    // The fraction below a millisecond is cut off: 2.5 gives 2500 ms, 0.0005 gives none.
    return std::chrono::milliseconds(static_cast<int64_t>(s * 1000));
}

bool bind(Session& s, const CliOptions& o) {
    if (s.runUntil([&] { return linkOf(s).state().deviceBind == 1; }, seconds(o.waitBind)))
        return true;
    std::cerr << "tervalo-cli: no bind with the scanner at "
              << linkOf(s).state().defaultIPString.get() << " within " << o.waitBind << " s\n";
    return false;
}

std::string heartbeatJson(const HeartbeatStatus& h) {
    return "{\"deviceSensorStatus\":" + number(h.deviceSensorStatus) +
           ",\"deviceScanMode\":" + number(h.deviceScanMode) +
           ",\"deviceCPUTemperature\":" + number(h.deviceCPUTemperature) +
           ",\"diskSize\":" + number(h.diskSize) + ",\"diskUsed\":" + number(h.diskUsed) +
           ",\"sdCardStatus\":" + number(h.sdCardStatus) +
           ",\"pcdIsSave\":" + jsonString(h.pcdIsSave) + "}";
}

// Any model number other than 1 and 2 gives an empty text.
const char* modelName(int model) { return model == 1 ? "orbisk" : model == 2 ? "kestra" : ""; }

std::string firmwareText(link::PointCloudRenderer& l) {
    return l.state().deviceFirmwareVersionNum ? l.state().deviceFirmwareVersionNum->toString() : "";
}

// The run may start: the state the start preconditions look at.
bool readyToStart(Session& s) {
    const HeartbeatStatus h = linkOf(s).streams().status.get();
    return linkOf(s).streams().heartbeats() > 0 && uiOf(s).gates.sdCardAvil &&
           uiOf(s).gates.deviceSensorWorkBool && std::fmod(h.sdCardStatus, 2.0f) == 1.0f &&
           h.pcdIsSave == "PCDOK";
}

// The RTK fields of a set: seven lines (a last newline and carriage returns before newlines
// are not part of them); nothing when the text holds another number of lines.
std::optional<std::vector<std::string>> rtkFieldLines(std::string text) {
    if (text.ends_with('\n')) text.pop_back();
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        if (line.ends_with('\r')) line.pop_back();
        fields.push_back(std::move(line));
        if (end == text.size()) break;
        start = end + 1;
    }
    if (fields.size() != 7) return std::nullopt;
    return fields;
}

// The RTK fields of a set, from the command line, a file or standard input; the reason on
// stderr and nothing when they cannot be had.
std::optional<std::vector<std::string>> rtkSetFields(const CliOptions& o) {
    const std::vector<std::string>& a = o.arguments;
    const bool fromText = o.fieldsFromStdin || !o.fieldsFile.empty();
    if (fromText == (a.size() == 8) || (o.fieldsFromStdin && !o.fieldsFile.empty())) {
        std::cerr << "tervalo-cli: rtk set takes the seven fields as arguments, --from-file "
                     "FILE or --stdin\n";
        return std::nullopt;
    }
    if (!fromText) return std::vector<std::string>(a.begin() + 1, a.end());
    std::ostringstream text;
    if (o.fieldsFromStdin) {
        text << std::cin.rdbuf();
    } else {
        std::ifstream file(o.fieldsFile, std::ios::binary);
        if (!file || !(text << file.rdbuf())) {
            std::cerr << "tervalo-cli: rtk set: cannot read " << o.fieldsFile << "\n";
            return std::nullopt;
        }
    }
    auto fields = rtkFieldLines(text.str());
    if (!fields) {
        std::cerr << "tervalo-cli: rtk set: the fields are seven lines: WIFI PASSWORD SERVER "
                     "PORT MOUNT USER PASSWORD\n";
    }
    return fields;
}

// The scanner maps a run that this command did not start: its heartbeat says a run is open and
// its points arrive (a scanner that only saves a run sends none).
bool scannerMapping(Session& s) {
    return !uiOf(s).run.isPlaying && linkOf(s).streams().status.get().pcdIsSave == "PCDNOOK" &&
           linkOf(s).streams().pointDatagrams() > 0;
}

// With --take-over, the run the scanner maps becomes this command's run, when the data folder
// holds its name (a run this folder's app or command started); otherwise it is left alone.
bool takeOverTheRun(Session& s, const CliOptions& o) {
    ui::UI& ui = uiOf(s);
    if (o.takeOver && !ui.runControl().mobileSaveName.empty()) {
        linkOf(s).streams().reconnectMappingBool = false;
        if (s.runUntil([&] { return ui.run.isPlaying.load(); }, seconds(o.waitBind))) {
            std::cerr << "tervalo-cli: the scanner's run " << ui.runControl().mobileSaveName
                      << " is taken over\n";
            return true;
        }
    }
    std::cerr << "tervalo-cli: the scanner is mapping a run already; it is left alone"
              << (o.takeOver ? " (this data folder holds no name for it)"
                             : " (--take-over records and stops it)")
              << "\n";
    s.leaveTheScannersRunAlone();
    return false;
}

}  // namespace

void Session::leaveTheScannersRunAlone() {
    leaveRunAlone_ = true;
    scene_.pointCloud.quitStopsTheRun = false;
    holdOffTheRun();
}

// A run found in progress counts as taken over already, so the heartbeat does not take it over,
// and the stop time-out for points that outlive a run never comes.
void Session::holdOffTheRun() {
    if (!leaveRunAlone_) return;
    scene_.pointCloud.streams().reconnectMappingBool = true;
    scene_.pointCloud.supervisor().EndingMappingStillReceiveTime = INT64_MAX / 2;
}

bool Session::runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                       const std::function<void()>& eachFrame) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
        scene_.frame();
        holdOffTheRun();
        if (eachFrame) eachFrame();
        if (done()) return true;
        if (interrupted_ || std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(16ms);
    }
}

int record(Session& s, const CliOptions& o) {
    ui::UI& ui = uiOf(s);
    link::PointCloudRenderer& link = linkOf(s);
    if (o.resolution) ui.viewerSettings().setResolutionText(*o.resolution);
    if (!o.name.empty()) {
        if (!ui.runControl().checkSaveFileName(o.name)) {
            std::cerr << "tervalo-cli: --name: "
                      << ui.elements.at(ui::el::savefilenameinfoalertlabel).text << "\n";
            return Usage;
        }
        ui.runControl().viewerSidebarSettingsCustomFilename = true;
        ui.elements.setText(ui::el::savefilenameinput, o.name);
    }
    if (!bind(s, o)) return NoBind;
    // A run the scanner maps already (started elsewhere, or by a command that was interrupted)
    // is not taken over by its heartbeat while the scanner is looked at.
    const auto holdOff = [&] {
        if (!o.takeOver) link.streams().reconnectMappingBool = true;
    };
    s.runUntil([&] { return readyToStart(s) || scannerMapping(s); }, seconds(o.waitBind), holdOff);
    if (scannerMapping(s) && !takeOverTheRun(s, o)) return ScannerMapping;
    if (!ui.run.isPlaying) {
        ui.runControl().playAndStop();
        if (!ui.run.isPlaying || !ui.runControl().lastRunMessage.empty()) {
            std::cerr << "tervalo-cli: the run was not started: "
                      << (ui.runControl().lastRunMessage.empty() ? "refused"
                                                                 : ui.runControl().lastRunMessage)
                      << "\n";
            if (ui.run.isPlaying) link.commands().killProcess();
            return StartRefused;
        }
    }
    const std::string run = ui.runControl().mobileSaveName;

    // The first points, or the interface's 20-s time-out (which stops the scanner).
    s.runUntil([&] { return link.streams().pointCloudIsReceive || !ui.run.isPlaying; }, 25s);
    if (!ui.run.isPlaying || !link.streams().pointCloudIsReceive) {
        std::cerr << "tervalo-cli: no points within 20 s of the start\n";
        if (ui.run.isPlaying) link.commands().killProcess();
        return NoPoints;
    }

    const bool terminal = ::isatty(2) == 1;
    const auto started = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    int frames = 0;
    // Scripted surveys: a control point as Set Point sets it, every S seconds of the run.
    double nextControlPoint = o.controlPointEvery;
    s.runUntil([&] { return elapsed() >= o.duration || !ui.run.isPlaying; },
               seconds(o.duration + 1),
               [&] {
                   // A press the 5-s lock still holds is tried again at the next frame.
                   if (o.controlPointEvery > 0 && elapsed() >= nextControlPoint &&
                       ui.controlPoints().add() != survey::ControlPointList::Outcome::Locked) {
                       nextControlPoint += o.controlPointEvery;
                   }
                   if (!terminal || ++frames % 15 != 0) return;
                   const auto& c = link.streams().pointCounters();
                   std::fprintf(stderr, "\r%s  %s  %6.1f s  %llu points, %llu kept  ", run.c_str(),
                                ui.runControl().playTimeString.c_str(), elapsed(),
                                static_cast<unsigned long long>(c.pointsReceived.load()),
                                static_cast<unsigned long long>(c.pointsAdmitted.load()));
               });
    if (terminal) std::fputs("\n", stderr);

    // The stop: as the button does it; a stop the interface refuses (no points any more, the
    // link lost) still stops the scanner.
    if (ui.run.isPlaying) ui.runControl().playAndStop();
    if (ui.run.isPlaying) {
        link.mappingStopped();
        link.supervisor().stopSent(link.commands().killProcess(), uiOf(s).clock->steadyMs());
        ui.run.isPlaying = false;
    }
    // Until a heartbeat after the stop says the run is closed; a stop lost with the link goes
    // again once it is bound (the link's supervision).
    const bool saved = s.runUntil([&] { return !link.supervisor().stopPending(); }, 60s);
    if (!saved) std::cerr << "tervalo-cli: the scanner did not report the run saved\n";

    // Every point admitted while recording is on has its record in the file; the ones that do
    // not (a failed write, a full storage) were not recorded.
    link.streams().flushRecords();
    const auto& c = link.streams().pointCounters();
    const uint64_t recorded = c.records.recordsWritten.load();
    const uint64_t admitted = c.pointsAdmitted.load();
    const uint64_t notRecorded = ui.run.mobileSave ? (admitted > recorded ? admitted - recorded : 0)
                                                   : c.records.recordsLost.load();
    if (notRecorded > 0) {
        std::cerr << "tervalo-cli: " << notRecorded << " points of the run were not recorded\n";
    }
    std::string controlPoints;
    for (const auto& p : ui.controlPoints().list().items()) {
        if (!controlPoints.empty()) controlPoints.push_back(',');
        controlPoints.append(jsonString(p.label));
    }
    std::cout << "{\"run\":" << jsonString(run) << ",\"control_points\":[" << controlPoints << "]"
              << ",\"datagrams_received\":" << c.pointDatagrams.load()
              << ",\"datagrams_rejected\":" << link.streams().rejectedSenders()
              << ",\"points_received\":" << c.pointsReceived.load()
              << ",\"points_admitted\":" << admitted << ",\"points_recorded\":" << recorded
              << ",\"points_not_recorded\":" << notRecorded
              << ",\"path_records\":" << link.streams().pathRecords()
              << ",\"nmea_records\":" << link.streams().nmeaRecordLines()  // georeference
              << ",\"point_datagrams_failed\":" << c.pointDatagramFailures.load()
              << ",\"heartbeats_failed\":" << link.streams().heartbeatFailures()
              << ",\"poses_failed\":" << link.streams().poseFailures()
              << ",\"heartbeat\":" << heartbeatJson(link.streams().status.get())
              << ",\"firmware\":" << jsonString(firmwareText(link))
              << ",\"model\":" << jsonString(modelName(link.state().deviceObjModel)) << "}\n";
    if (notRecorded > 0) return PointsNotRecorded;
    return saved ? Done : Failed;
}

int status(Session& s, const CliOptions& o) {
    link::PointCloudRenderer& link = linkOf(s);
    if (!bind(s, o)) return NoBind;
    const bool heard =
        s.runUntil([&] { return link.streams().heartbeats() > 0; }, seconds(o.waitBind));
    // The device information follows the bind's acceptance.
    s.runUntil([&] { return link.state().deviceFirmwareVersionNum.has_value(); }, 2s);
    const HeartbeatStatus h = link.streams().status.get();
    std::cout << "{\"deviceBind\":" << link.state().deviceBind
              << ",\"deviceObjModel\":" << link.state().deviceObjModel
              << ",\"deviceFirmwareVersionNum\":" << jsonString(firmwareText(link))
              << ",\"deviceSensorStatus\":" << number(h.deviceSensorStatus)
              << ",\"deviceScanMode\":" << number(h.deviceScanMode)
              << ",\"deviceCPUTemperature\":" << number(h.deviceCPUTemperature)
              << ",\"diskSize\":" << number(h.diskSize) << ",\"diskUsed\":" << number(h.diskUsed)
              << ",\"sdCardStatus\":" << number(h.sdCardStatus)
              << ",\"pcdIsSave\":" << jsonString(h.pcdIsSave)
              << ",\"lidarStatusStr\":" << jsonString(link.streams().lidarStatusStr.get()) << "}\n";
    link.commands().unbind();
    if (!heard) std::cerr << "tervalo-cli: no heartbeat from the scanner\n";
    return heard ? Done : Failed;
}

int album(Session& s, const CliOptions& o) {
    ui::UI& ui = uiOf(s);
    link::PointCloudRenderer& link = linkOf(s);
    const std::vector<std::string>& a = o.arguments;
    const std::string what = a.empty() ? "" : a[0];
    const bool list = what == "list" && a.size() == 1;
    const bool rename = what == "rename" && a.size() == 3;
    const bool remove = what == "delete" && a.size() >= 2;
    const bool removeAll = what == "delete-all" && a.size() == 1;
    if (!list && !rename && !remove && !removeAll) {
        std::cerr << "tervalo-cli: album list|rename OLD NEW|delete NAME...|delete-all\n";
        return Usage;
    }
    // Names travel between "/" separators: one holding "/" would shift the scanner's fields.
    for (size_t i = 1; i < a.size(); ++i) {
        if (a[i].empty() || a[i].find('/') != std::string::npos) {
            std::cerr << "tervalo-cli: album: \"" << a[i] << "\" is not a run name\n";
            return Usage;
        }
    }
    // The album's own rule for new names: they go into the scanner's file names.
    if (rename && files::checkRename(a[1], a[2]) != files::RenameCheck::Accepted) {
        std::cerr << "tervalo-cli: album rename: \"" << a[2]
                  << "\" is not a new name (letters, digits, _ . - only)\n";
        return Usage;
    }
    if (!bind(s, o)) return NoBind;
    if (list) {
        ui.scannerRuns.getFileStatus = false;
        if (!link.commands().requestFileList() ||
            !s.runUntil([&] { return ui.scannerRuns.getFileStatus; }, 15s)) {
            std::cerr << "tervalo-cli: the scanner sent no run list\n";
            return Failed;
        }
        // The list carries the runs' names only; their sizes are not known to the phone.
        std::cout << "[";
        for (size_t i = 0; i < ui.scannerRuns.items.size(); ++i) {
            std::cout << (i ? "," : "") << "{\"name\":" << jsonString(ui.scannerRuns.items[i])
                      << ",\"size\":null}";
        }
        std::cout << "]\n";
        return Done;
    }
    link.replies().changeFileNameSuccess = false;
    const bool sent =
        rename   ? link.commands().renameRun(a[1], a[2])
        : remove ? link.commands().deleteRuns(std::vector<std::string>(a.begin() + 1, a.end()))
                 : link.commands().deleteAllRuns();
    if (!sent || !s.runUntil([&] { return link.replies().changeFileNameSuccess.load(); }, 10s)) {
        std::cerr << "tervalo-cli: the scanner did not confirm the change\n";
        return Failed;
    }
    return Done;
}

int scanMode(Session& s, const CliOptions& o) {
    link::PointCloudRenderer& link = linkOf(s);
    const std::string mode = o.arguments.size() == 1 ? o.arguments[0] : "";
    const char* code = mode == "normal"       ? "1"
                       : mode == "outdoor"    ? "0"
                       : mode == "degenerate" ? "2"
                                              : nullptr;
    if (!code) {
        std::cerr << "tervalo-cli: scan-mode normal|outdoor|degenerate\n";
        return Usage;
    }
    if (!bind(s, o)) return NoBind;
    const float want = static_cast<float>(code[0] - '0');
    if (!link.commands().setScanMode(code) ||
        !s.runUntil([&] { return link.streams().status.get().deviceScanMode == want; }, 10s)) {
        std::cerr << "tervalo-cli: the scanner's heartbeat does not show the scan mode\n";
        return Failed;
    }
    return Done;
}

int rtk(Session& s, const CliOptions& o) {
    ui::UI& ui = uiOf(s);
    link::PointCloudRenderer& link = linkOf(s);
    const std::vector<std::string>& a = o.arguments;
    static const char* const Fields[] = {"wifi",       "wifiPassword", "server",  "port",
                                         "mountPoint", "user",         "password"};
    if (!a.empty() && a[0] == "get" && a.size() == 1) {
        if (!bind(s, o)) return NoBind;
        ui.rtkPage.reply.clear();
        if (!link.commands().requestRtkSettings() ||
            !s.runUntil([&] { return !ui.rtkPage.reply.empty(); }, 10s)) {
            std::cerr << "tervalo-cli: the scanner sent no RTK settings\n";
            return Failed;
        }
        const std::string reply =
            o.showPasswords ? ui.rtkPage.reply : link::maskPasswords(ui.rtkPage.reply);
        const std::vector<std::string> f = link::splitFields(reply);
        std::cout << "{";
        for (size_t i = 0; i < 7; ++i) {
            std::cout << (i ? "," : "") << "\"" << Fields[i]
                      << "\":" << jsonString(i + 1 < f.size() ? f[i + 1] : "");
        }
        std::cout << "}\n";
        return Done;
    }
    if (!a.empty() && a[0] == "set") {
        const auto read = rtkSetFields(o);
        if (!read) return Usage;
        const std::vector<std::string>& fields = *read;
        for (const std::string& f : fields) {
            if (f.find('/') != std::string::npos) {
                std::cerr << "tervalo-cli: rtk set: a field may not hold \"/\"\n";
                return Usage;
            }
        }
        if (!bind(s, o)) return NoBind;
        std::copy(fields.begin(), fields.end(), ui.rtkPage.inputs.begin());
        std::string result;
        ui.onAlert = [&](const std::string& text, int) { result = text; };
        // The page's own save, with its checks: what it refuses is not sent.
        ui.rtk().save();
        if (!ui.reported.isSendingRTKCFG) {
            std::cerr << "tervalo-cli: rtk set: " << result << "\n";
            return survey::RtkSettingsForm::validate(ui.rtkPage.inputs) ==
                           survey::RtkSettingsForm::Check::Ok
                       ? Failed
                       : Usage;
        }
        if (!s.runUntil([&] { return !ui.reported.isSendingRTKCFG.load(); }, 25s)) {
            std::cerr << "tervalo-cli: the scanner did not confirm the RTK settings\n";
            return Failed;
        }
        if (result != "Success") {
            std::cerr << "tervalo-cli: the scanner kept other RTK settings\n";
            return Failed;
        }
        return Done;
    }
    std::cerr << "tervalo-cli: rtk get | rtk set WIFI PASSWORD SERVER PORT MOUNT USER PASSWORD | "
                 "rtk set --from-file FILE | rtk set --stdin\n";
    return Usage;
}

}  // namespace tervalo::cli
