/*
 * Ties the command channel, the telemetry streams, the live view and the supervisor into one
 * component and runs them through its life. OnEnable binds the ports and starts the threads, Start
 * prepares folders and view, Update runs supervision before it shows the result, and quit or
 * disable stops the streams, flushes their records and then ends the channel. Connection events
 * reach the link state through the main-thread queue, while streams and view meet in shared values
 * that the view's callbacks read.
 */
#include "link/point_cloud_renderer.hpp"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "logging/logger.hpp"
#include "net/socket.hpp"

namespace tervalo::link {

namespace {
// Between the last two commands of a quit, so that the scanner reads them apart.
constexpr auto QuitCommandGap = std::chrono::milliseconds(100);
}  // namespace

// The channel hooks and view callbacks are made before some members they reach, such as replies_
// and streams_, exist. They hold `this` and look the member up when called, so those that need a
// later member must not be called until it is built.
PointCloudRenderer::PointCloudRenderer(Wiring wiring, LinkConfig config)
    : host_(wiring.host),
      mainThread_(wiring.mainThread),
      clock_(wiring.clock),
      network_(wiring.network),
      disk_(wiring.disk),
      config_(std::move(config)),
      captureTap_(wiring.clock),
      channel_(config_.commandPort, channelHooks()),
      commands_(channel_, state_, host_),
      view_({.chunks = wiring.pointcloudrender,
             .overview = wiring.downSampleObject,
             .chunkBudget = [&host = wiring.host] { return host.gates.pointLimitNum; },
             .heightRange =
                 [this] {
                     const CloudExtent e = streams_.extent.get();
                     return display::LiveCloudView::Range{e.minAxisValue, e.maxAxisValue};
                 },
             .scannerPosition =
                 [this] {
                     const LivePose p = streams_.livePose.get();
                     return display::LiveCloudView::Point{p.camPos_x, p.camPos_y, p.camPos_z};
                 },
             .alphaChanged = [this](float a) { host_.settings().setFloat("Alpha", a); }}),
      streams_({.host = host_,
                .mainThread = mainThread_,
                .clock = clock_,
                .view = view_,
                .pointStreamFailed = [this] { channel_.stop(true); }}),
      replies_({state_, host_, mainThread_, commands_, streams_.livePose}),
      supervisor_(
          {state_, commands_, channel_, replies_, streams_, host_, network_, disk_, clock_}) {
    state_.defaultIPString.set(config_.scannerAddress);
    streams_.followScannerAddress(config_.scannerAddress);
    channel_.setTap(&captureTap_);
    streams_.tapInto(captureTap_);
}

// The channel's thread hands what it saw to the main thread, which applies it to the link state.
CommandChannel::Hooks PointCloudRenderer::channelHooks() {
    // Wraps a member function so that the channel's thread only queues the call. The connection
    // number travels with it, so the link state can tell which connection a late event belongs to.
    auto onMainThread = [this](void (PointCloudRenderer::*apply)(uint64_t)) {
        return [this, apply](uint64_t c) {
            mainThread_.post([this, apply, c] { (this->*apply)(c); });
        };
    };
    // Unlike the three connection events, a reply is handed on at once on the calling thread. The
    // bind message is put together anew at each call, so a changed LocalIPduan or appVersion is in
    // the next one.
    return {.bindMessage = [this] { return state_.LocalIPduan.get() + "/" + appVersion + "/1"; },
            .scannerAddress = [this] { return state_.defaultIPString.get(); },
            .connected = onMainThread(&PointCloudRenderer::channelConnected),
            .reply = [this](const std::string& r, uint64_t c) { return replies_.handle(r, c); },
            .unbound = onMainThread(&PointCloudRenderer::channelUnbound),
            .unbindRefused = onMainThread(&PointCloudRenderer::channelRefusedUnbind),
            .isPlaying = [this] { return host_.run.isPlaying.load(); }};
}

void PointCloudRenderer::channelConnected(uint64_t connection) { state_.connected(connection); }

void PointCloudRenderer::channelUnbound(uint64_t connection) {
    if (state_.unbound(connection)) host_.reported.viewerSDStatus2Alert = false;
}

void PointCloudRenderer::channelRefusedUnbind(uint64_t connection) {
    state_.unbindRefused(connection);
}

PointCloudRenderer::~PointCloudRenderer() {
    // Streams first, as their failure callback still uses the channel.
    streams_.stop();
    channel_.stop(true);
}

std::string PointCloudRenderer::countersLine() {
    const TelemetryStreams& s = streams_;
    const PointStreamCounters& c = s.pointCounters();
    return "point datagrams " + std::to_string(c.pointDatagrams) + " (failed " +
           std::to_string(c.pointDatagramFailures) + "), points " +
           std::to_string(c.pointsReceived) + " admitted " + std::to_string(c.pointsAdmitted) +
           " rejected " + std::to_string(c.pointsRejected) + ", records written " +
           std::to_string(c.records.recordsWritten) + " lost " +
           std::to_string(c.records.recordsLost) + " (writer waits " +
           std::to_string(c.records.stalls) + "), heartbeats " + std::to_string(s.heartbeats()) +
           " (failed " + std::to_string(s.heartbeatFailures()) + "), poses " +
           std::to_string(s.poseDatagrams()) + " (failed " + std::to_string(s.poseFailures()) +
           "), path records " + std::to_string(s.pathRecords()) + ", GNSS " +
           std::to_string(s.gnssDatagrams()) + ", unknown replies " +
           std::to_string(replies_.unknownReplies()) + ", foreign datagrams " +
           std::to_string(s.rejectedSenders()) + ", hand-over dropped " +
           std::to_string(view_.handOver.dropped()) + " points, main-thread queue dropped " +
           std::to_string(mainThreadDropped());
}

// ---- Set-up, frame, shutdown

bool PointCloudRenderer::failEnable(const std::string& what, int error) {
    logging::error("[PCRError]Initializing Error : " + what + ": " + net::errorText(error));
    return false;
}

// The supervisor starts only once the heartbeat and point ports are bound and the address parses.
// Pose and GNSS come after it, so when one of their ports fails the result is false while
// heartbeat and supervision are already started; the point, pose and GNSS streams start together
// after the last bind.
bool PointCloudRenderer::OnEnable() {
    const LinkConfig& c = config_;
    int error = 0;
    if (!streams_.bindHeartbeat(c.heartbeatPort, &error))
        return failEnable("heartbeat port " + std::to_string(c.heartbeatPort), error);
    if (!net::Endpoint::parse(state_.defaultIPString.get(), c.commandPort))
        return failEnable("scanner address " + state_.defaultIPString.get(), EINVAL);
    if (!streams_.bindPoints(c.pointPort, c.pointReceiveBuffer, &error))
        return failEnable("point port " + std::to_string(c.pointPort), error);
    streams_.startHeartbeat();
    supervisor_.start(clock_.steadyMs());
    if (!streams_.bindPose(c.posePort, &error))
        return failEnable("pose port " + std::to_string(c.posePort), error);
    if (!streams_.bindGnss(c.gnssPort, &error))
        return failEnable("GNSS port " + std::to_string(c.gnssPort), error);
    streams_.startPointsPoseAndGnss(host_.appDataDir());
    return true;
}

void PointCloudRenderer::Start() {
    createRecordFolders();
    view_.start();
}

void PointCloudRenderer::createRecordFolders() {
    for (const char* folder : {"/record", "/pathRecord", "/nmeaRecord"}) {
        // An existing folder is no error, and one that fails does not keep the rest from being
        // tried.
        std::error_code ec;
        std::filesystem::create_directories(host_.appDataDir() + folder, ec);
        if (ec)
            logging::error("[PCRError] cannot create " + host_.appDataDir() + folder + " : " +
                           ec.message());
    }
}

// Wall-clock time goes into the state, but the supervisor gets steady time, which does not jump
// when the clock is set.
void PointCloudRenderer::Update() {
    state_.currentTimestamp = clock_.unixMs();
    supervisor_.update(clock_.steadyMs());
    showLinkIndicators();
    view_.update();
}

void PointCloudRenderer::showLinkIndicators() {
    if (state_.lidarStatusWork == 1) host_.lidarStatusStop();
    if (state_.lidarStatusWork == 2) host_.lidarStatusStandby();
    state_.deviceBind == 1 ? showDeviceBound() : showDeviceUnbound();
}

// Green only with a cool scanner, a usable card, and the card and sensors the interface checked.
void PointCloudRenderer::showDeviceBound() {
    // At a temperature of 79 with sdCardStatus 1 the two gates decide; at 80 the logo is yellow
    // whatever they hold.
    const HeartbeatStatus s = streams_.status.get();
    if (s.deviceCPUTemperature >= 80 || s.sdCardStatus != 1)
        host_.deviceBindLogoChangeYello();
    else if (host_.gates.sdCardAvil && host_.gates.deviceSensorWorkBool)
        host_.deviceBindLogoChangeCon();
    else
        host_.deviceBindLogoChangeYello();
}

void PointCloudRenderer::showDeviceUnbound() {
    // Runs each frame while unbound, so values that arrive meanwhile are wiped by the next frame.
    // sdCardStatus is not among them and is left as it was.
    streams_.status.update([](HeartbeatStatus& s) {
        s.insta360Status = 0, s.diskUsed = 0, s.diskSize = 0, s.deviceCPUTemperature = 0;
        s.deviceScanMode = -1;
    });
    host_.deviceBindLogoChangeDiscon();
}

void PointCloudRenderer::OnApplicationQuit() {
    if (quitDone_) return;
    quitDone_ = true;
    // The order matters: stop(false) comes before the last commands but still lets them go out,
    // close() follows them, and the capture ends last so that it holds them.
    streams_.stop();
    streams_.flushRecords();
    channel_.stop(false);
    quitWithTheLastCommands();
    channel_.close();
    stopCapture();
}

// "KILLPROC" then, apart, "UNBIND" (sent only while bound).
void PointCloudRenderer::quitWithTheLastCommands() {
    if (quitStopsTheRun) {
        // Read before killProcess, so that a change made by that call does not matter here. The
        // gap is needed only while bound, as only then an "UNBIND" follows.
        const bool wasBound = state_.deviceBind == 1;
        commands_.killProcess();
        if (wasBound) std::this_thread::sleep_for(QuitCommandGap);
    }
    commands_.unbind();
}

void PointCloudRenderer::OnDisable() {
    if (disabled_) return;
    // Disabling has a flag of its own, so it runs in full after a quit too: the stops are then
    // repeated, and the two settings, which the quit does not store, are saved.
    disabled_ = true;
    streams_.stop();
    // Every record handed to the writers is in its file before the component goes.
    streams_.flushRecords();
    channel_.stop(true);
    stopCapture();
    host_.settings().setFloat("Alpha", view_.display.alpha);
    host_.settings().setString("ResolutionText", host_.resolutionText());
}

bool PointCloudRenderer::startCapture(const std::string& path, std::string* error) {
    std::string reason;
    if (!captureTap_.start(path, &reason)) {
        logging::error("[PCRError] capture not started: " + reason);
        if (error) *error = reason;
        return false;
    }
    logging::info("[PCRLog] capturing the link to " + path);
    return true;
}

std::optional<CaptureSummary> PointCloudRenderer::stopCapture() {
    auto summary = captureTap_.stop();
    // Without a summary nothing is logged; one whose writing failed is logged as an error but
    // still returned.
    if (summary) {
        const std::string line = "[PCRLog] capture ended, " + describe(*summary);
        summary->writeFailed ? logging::error(line) : logging::info(line);
    }
    return summary;
}

void PointCloudRenderer::pointClear() {
    logging::info("[PCRLog]cleanPt");
    try {
        // The cells must go with the view: a cell still taken would keep new points in it from
        // being admitted. The extent is reset because arriving points only widen it. A step that
        // throws ends the clearing there, and a standard exception is logged, not passed on.
        view_.clear();
        streams_.cubeDic.clearDic();
        streams_.extent.set(CloudExtent::cleared());
        // The control points and the photo markers go with the cloud.
        host_.liveViewCleared();
    } catch (const std::exception& e) {
        logging::error(std::string("[PCRErr] pointClear Err : ") + e.what());
    }
}

}  // namespace tervalo::link
