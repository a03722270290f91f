#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "files/project_list.hpp"
#include "link/link_host.hpp"
#include "ui/alert_box.hpp"
#include "ui/recording_watch.hpp"
#include "ui/screen_context.hpp"
#include "ui/viewer_cameras.hpp"

namespace tervalo::link {
class PointCloudRenderer;
}

namespace tervalo::ui {

struct PanelHooks;
class ViewerSettings;

// Mapping run control: the start/stop button and the file-name dialog, the start and stop
// sequences, the run's per-frame supervision, the resumption of a run the scanner kept, and the
// photo markers placed during a run.
class RunControl {
public:
    struct Parts {
        link::LinkHost& host;
        link::PointCloudRenderer* const& link;
        ViewerCameras* const& cameras;
        AlertBox& alerts;
        ViewerSettings& viewer;
        PanelHooks& panels;
        files::ProjectList& projects;
        const std::string& appDataDir;
    };
    RunControl(const ScreenContext& screen, Parts parts)
        : screen_(screen),
          parts_(parts),
          recording_(screen, {parts.host, parts.link, parts.alerts, parts.projects}) {}

    void addHandlers();
    // Start-up: the name, start stamp and files of a run that was open, and the two recording
    // toggles, from the stored settings.
    void restoreOpenRun();
    // A run left open (the app ended during it, and the scanner may still be mapping): the live
    // view's cell set takes the cells of the run's record file, before the link takes
    // datagrams, so that the resumed run records none of those cells again.
    void admitCellsOfOpenRun();

    // The start/stop button and the volume keys: the file-name dialog first when a custom name
    // is used and no run is in progress, else playAndStop.
    void startStopTrigger();
    void playAndStop();
    // The name check of the file-name dialog's field; returns whether the name is legal.
    bool checkSaveFileName(const std::string& name);
    // Formats a run time as the timer shows it: hours of the day part, minutes, seconds.
    static std::string playTimeText(int64_t elapsedMs);

    // Taking charge of a run the scanner reports as recording.
    void reconnectMapping();
    // Hides the play-time counter, shows the start icon, clears the run flags.
    void runStoppedInInterface();
    // A run that ends without the stop button: the link lost for its countdown (`lostLink`: the
    // user is told, and the stop goes to the scanner once bound again) or the app quitting (the
    // quit's own commands stop the scanner). It ends as a stop does: its project-list entry
    // with its duration, its thumbnail, the stored open run cleared.
    void endRunWithoutStop(bool lostLink);
    // Every frame while a link exists: first points, timer, waiting time-out, saving message.
    void supervise();

    bool saveBag = false;
    bool playtimeStart = false;
    // The run's name, its start stamp ("yyyyMMdd-HHmmss") and its CSV path below the app data.
    std::string mobileSaveName;
    std::string recordStartTime;
    std::string mobileCSVPath;
    bool viewerSidebarSettingsCustomFilename = false;
    bool saveFileNameInputIsLegal = true;
    std::string playTimeString = "00:00:00";
    // Called at the stop with the run's name: the thumbnail, where a renderer can take one.
    std::function<void(const std::string& name)> captureThumbnail;
    // A new run starts (after the live view was emptied), and a run is being stopped: the
    // screens with a part in them (forest mode's tags) hook in here.
    std::function<void()> onRunStarted, onRunStopping;
    // The last run-control refusal or failure, for front ends without a screen.
    std::string lastRunMessage;
    int reconnectCount = 0;
    const RecordingWatch& recording() const { return recording_; }
    // Field survey: a run's start (its control-point list begins again) and stop.
    std::function<void()> onRunStart, onRunStop;

private:
    void stopRun();
    bool stopRefused();
    void endRunInInterface();
    void addToProjectList();
    void stopScanner();
    void startRun();
    bool startRefused();
    void waitForPoints();
    void nameRunAndFiles();
    bool sendStart();
    void showTimerOnFirstPoints(int64_t now);
    void timeOutWithoutPoints(int64_t now);
    // Points have arrived since the run's start or resumption (a failed datagram in between
    // does not mean that they stopped).
    bool pointsArrived() const;
    void startWaitingForPoints();
    void showStartIcon(bool start);
    void unlockRunSettings(bool all);
    void lockRunSettings();
    void takeChargeOfRun();
    // The "captureNextRun" switch: a capture of the link beside the run, from its start until
    // the next run starts or the app quits, so that it holds the whole stop and save.
    void startRunCapture();
    void endRunCapture();

    const ScreenContext screen_;
    Parts parts_;
    int64_t pointWaitMs_ = 0;    // steady ms of the start command or of the resumption
    uint64_t pointsBefore_ = 0;  // point datagrams handled before then
    int64_t timerOriginMs_ = 0;  // steady ms the timer counts from
    bool stopIconNextFrame_ = false;
    bool savingAlert_ = false;
    bool runCapture_ = false;
    RecordingWatch recording_;
};

}  // namespace tervalo::ui
