#include "link/telemetry_streams.hpp"

#include <netinet/in.h>

#include "common/utf8.hpp"
#include "link/scanner_pose.hpp"
#include "logging/logger.hpp"
#include "net/point_datagram.hpp"
#include "net/pose_datagram.hpp"
#include "net/socket.hpp"

namespace tervalo::link {

namespace {
constexpr size_t HeartbeatSize = 128;
}  // namespace

TelemetryStreams::TelemetryStreams(Wiring wiring)
    : cubeDic(4000000,
              [](int maps) { logging::info("DicList Length is " + std::to_string(maps)); }),
      w_(std::move(wiring)),
      ingest_(cubeDic, w_.view.handOver, extent, pointCloudIsReceive, w_.clock),
      pathWriter_({"BinaryWriter", "Camera Position"}, PathFileRecordSize, pathCounters_,
                  pathStorageFull_),
      heartbeat_("heartbeat", scannerAddress_, w_.clock, 2048),
      point_("point stream", scannerAddress_, w_.clock, net::MaxUdpPayload + 1),
      pose_("pose stream", scannerAddress_, w_.clock, 2048),
      gnss_("GNSS stream", scannerAddress_, w_.clock, 4096) {}

void TelemetryStreams::tapInto(CaptureTap& tap) {
    heartbeat_.setTap(&tap, CaptureStream::Heartbeat);
    point_.setTap(&tap, CaptureStream::Point);
    pose_.setTap(&tap, CaptureStream::Pose);
    gnss_.setTap(&tap, CaptureStream::Gnss);
}

void TelemetryStreams::followScannerAddress(const std::string& address) {
    const auto endpoint = net::Endpoint::parse(address, 0);
    scannerAddress_ = endpoint ? endpoint->address : INADDR_NONE;
}

void TelemetryStreams::sayHeldFailures() {
    const int64_t now = w_.clock.steadyMs();
    heartbeatLog_.sayHeld(now);
    poseLog_.sayHeld(now);
    ingest_.failureLog.sayHeld(now);
}

uint64_t TelemetryStreams::rejectedSenders() const {
    return heartbeat_.rejected() + point_.rejected() + pose_.rejected() + gnss_.rejected();
}

TelemetryStreams::BoundPorts TelemetryStreams::boundPorts() {
    return {heartbeat_.socket().localPort(), point_.socket().localPort(),
            pose_.socket().localPort(), gnss_.socket().localPort()};
}

// ---- Set-up and stop

bool TelemetryStreams::bindHeartbeat(uint16_t port, int* error) {
    return heartbeat_.bind(port, error);
}

bool TelemetryStreams::bindPoints(uint16_t port, int receiveBuffer, int* error) {
    if (!point_.bind(port, error)) return false;
    pointReceiveBufferGranted_ = point_.socket().requestReceiveBuffer(receiveBuffer);
    logging::info("[PCRLog] point receive buffer " + std::to_string(pointReceiveBufferGranted_) +
                  " bytes (asked for " + std::to_string(receiveBuffer) + ")");
    return true;
}

void TelemetryStreams::startHeartbeat() {
    heartbeat_.start({.datagram = [this](std::span<const std::byte> d) { handleHeartbeat(d); },
                      .failure =
                          [this](int e) {
                              heartbeatLog_.error(
                                  w_.clock.steadyMs(),
                                  "[StatusReceiveError] Heart Beat Package Receive Error : " +
                                      net::errorText(e));
                              ++heartbeatFailures_;
                              status.update([](HeartbeatStatus& s) { s.resetToUnknown(); });
                          }},
                     "[PCRLog]StatusThread Start");
}

bool TelemetryStreams::bindPose(uint16_t port, int* error) { return pose_.bind(port, error); }

bool TelemetryStreams::bindGnss(uint16_t port, int* error) {
    if (!gnss_.bind(port, error)) return false;
    gnss_.socket().setTimeouts(2000);
    return true;
}

void TelemetryStreams::startPointsPoseAndGnss(std::string appPath) {
    appPath_ = std::move(appPath);
    point_.start({.datagram = [this](std::span<const std::byte> d) { handlePoints(d); },
                  .failure =
                      [this](int e) {
                          logging::error("[ReceiveDataError] udpClient Receive Error : " +
                                         net::errorText(e));
                          w_.mainThread.post(w_.pointStreamFailed);
                      }},
                 "[PCRLog]ReceiveData Thread Start");
    pose_.start({.datagram = [this](std::span<const std::byte> d) { handlePose(d); },
                 .failure =
                     [this](int e) {
                         ++poseFailures_;
                         poseLog_.error(w_.clock.steadyMs(),
                                        "[PositionDataError] udpPositon Receive Position Error : " +
                                            net::errorText(e));
                     }},
                "[PCRLog]PositionThread Start");
    gnss_.start({.datagram = [this](std::span<const std::byte> d) { handleGnss(d); },
                 .failure =
                     [this](int e) {
                         rtkStatus = false;
                         logging::error("[GPSThreadError] udpGPS Receive GPSMsg Error : " +
                                        net::errorText(e));
                         receveGPSString.set({});
                     }},
                "[PCRLog]GPSThread Start");
}

void TelemetryStreams::stop() {
    point_.stop();
    pose_.stop();
    heartbeat_.stop();
    gnss_.stop();
}

void TelemetryStreams::flushRecords() {
    ingest_.flushRecords();
    pathWriter_.flush();
    nmeaRecorder_.flush();
}

// ---- Heartbeat

// One heartbeat that cannot be read leaves the status as the last good one set it: the
// supervision makes the status unknown once the heartbeat has been silent for several periods.
void TelemetryStreams::heartbeatFailed(const std::string& error) {
    heartbeatLog_.error(w_.clock.steadyMs(),
                        "[StatusReceiveError] Heart Beat Package Receive Error : " + error);
    ++heartbeatFailures_;
}

void TelemetryStreams::handleHeartbeat(std::span<const std::byte> datagram) {
    if (datagram.size() > HeartbeatSize) {
        return heartbeatFailed("a heartbeat of " + std::to_string(datagram.size()) +
                               " bytes is longer than 128");
    }
    const std::string text = decodeUtf8Lossy(datagram.data(), datagram.size());
    lidarStatusStr.set(text);
    HeartbeatEvents events;
    std::optional<std::string> error;
    // Read into a copy: a heartbeat that fails half-way changes nothing.
    status.update([&](HeartbeatStatus& s) {
        HeartbeatStatus read = s;
        error = applyHeartbeat(text, read, events);
        if (!error) s = read;
    });
    if (error) return heartbeatFailed("\"" + text + "\": " + *error);
    logging::info("[StatusReceiveLog] serverToClock Receive : " + text);
    heartbeatReadMs_ = w_.clock.steadyMs();
    if (events.cardRemoved) {
        w_.mainThread.post("card removed", [this] { w_.host.reported.isSDCardEject = true; });
    }
    if (events.runInProgress && !reconnectMappingBool && pointCloudIsReceive) {
        logging::info("[PCRLog]reconnectMapping");
        reconnectMappingBool = true;
        w_.mainThread.post([this] { w_.host.reconnectMapping(); });
    }
}

// ---- Points

IngestSwitches TelemetryStreams::ingestSwitches() const {
    IngestSwitches s;
    // A run is recorded when it has a name, or when this phone runs it: a run of this phone
    // without a name drops its datagrams rather than take cells it cannot record. Without both,
    // the scanner's points are only shown (a run this phone did not start and cannot name).
    const std::string path = w_.host.run.mobileSavePath.get();
    const bool wanted = w_.host.run.mobileSave && (!path.empty() || w_.host.run.isPlaying);
    s.record = wanted && !mobileSpaceIsFull && !recordFileFull;
    // Shown but not recorded for want of room: counted as not recorded.
    s.withheld = wanted && !s.record;
    if (s.record && !path.empty()) s.recordPath = appPath_ + path;
    s.resolution = w_.host.run.resolutionNum;
    return s;
}

void TelemetryStreams::handlePoints(std::span<const std::byte> datagram) {
    ingest_.handle(datagram, ingestSwitches());
    followForestHeight();
}

// With the forest mode's custom height on, its slider spans the cloud's height range. One update
// waits on the main thread at a time; it reads the newest extent when it runs.
void TelemetryStreams::followForestHeight() {
    if (!w_.host.run.forestModeOptionPlatCustomToggle) return;
    w_.mainThread.post("forest height", [this] {
        const CloudExtent e = extent.get();
        w_.host.forestHeightRange(e.minAxisValue, e.maxAxisValue);
    });
}

// ---- Pose and GNSS

void TelemetryStreams::handlePose(std::span<const std::byte> datagram) {
    const auto decoded = net::decodePoseDatagram(datagram);
    if (!decoded) {
        ++poseFailures_;
        poseLog_.error(
            w_.clock.steadyMs(),
            "[PositionDataError] udpPositon Receive Position Error : a pose datagram of " +
                std::to_string(datagram.size()) + " bytes is shorter than 60");
        return;
    }
    const LivePose pose = livePoseFromScanner(*decoded);
    livePose.set(pose);
    lastPose_.set(PoseStamp{pose.t_label, w_.clock.unixMs()});
    recordPath(pose);
    followPoseInTheView(pose);
}

// The run's path file follows the save switch and the run's name datagram by datagram, as the
// point record does; the writer keeps it open between poses.
void TelemetryStreams::recordPath(const LivePose& pose) {
    const std::string name = w_.host.run.mobileSave ? w_.host.run.mobilePathSavePath.get() : "";
    if (name.empty()) return pathWriter_.close();
    const std::string path = appPath_ + name;
    if (pathWriter_.path() != path) {
        if (auto error = pathWriter_.open(path)) {
            logging::error("[BinaryWriterError] BinaryWriter Append Camera Position Error : " +
                           *error);
            return;
        }
    }
    pathWriter_.append(pose.pathRecord());
}

// The trajectory grows by the pose; the height band and the display box follow the scanner
// when the interface asks for it.
void TelemetryStreams::followPoseInTheView(const LivePose& pose) {
    const int clipMode = w_.host.run.clipMode;
    const bool followHeight = clipMode == 1 || (w_.host.run.viewerSidebarDisplayForestModeToggle &&
                                                !w_.host.run.forestModeOptionPlatCustomToggle);
    const float clipRange = w_.host.run.clipRange;
    w_.mainThread.postData([&view = w_.view, pose, followHeight, clipMode, clipRange] {
        view.appendTrajectory({pose.camPos_x, pose.camPos_y, pose.camPos_z});
        if (followHeight) view.returnZPlat(pose.camPos_y);
        if (clipMode == 2) view.returnDisplayRange(clipRange);
    });
}

void TelemetryStreams::gnssLost() {
    rtkStatus = false;
    receveGPSString.set({});
}

void TelemetryStreams::handleGnss(std::span<const std::byte> datagram) {
    if (datagram.empty()) {
        logging::info("[GPSThreadLog] Receive GPS MSD Timeout");
        return gnssLost();
    }
    std::string text(reinterpret_cast<const char*>(datagram.data()), datagram.size());
    for (char& c : text) {
        if (static_cast<unsigned char>(c) > 0x7f) c = '?';
    }
    logging::info("[GPSThreadLog] Receive GPS MSG : " + text);
    recordNmea(datagram);
    // The text first: a reader that sees the status sees its message.
    receveGPSString.set(std::move(text));
    rtkStatus = true;
}

// Georeference: while the run's path is recorded, every sentence goes to its NMEA record
// ("/nmeaRecord/" beside "/pathRecord/") with its time of arrival and the pose in force.
// A run records while its poses come, as its path record does, and into the file of the name
// in force: the sentences of a scanner that is only bound belong to no run, and those of a run
// just started before its name is set (the interface marks it running first) would go to the
// previous run's record.
void TelemetryStreams::recordNmea(std::span<const std::byte> datagram) {
    constexpr int64_t PosesStoppedAfterMs = 2000;
    const int64_t now = w_.clock.unixMs();
    const std::optional<PoseStamp> pose = lastPose_.get();
    const bool mapping = pose && now - pose->receivedMs < PosesStoppedAfterMs;
    const std::string pathName =
        w_.host.run.mobileSave && mapping ? w_.host.run.mobilePathSavePath.get() : "";
    constexpr std::string_view PathFolder = "/pathRecord/";
    std::string path;
    if (pathName.starts_with(PathFolder)) {
        path = appPath_ + "/nmeaRecord/" + pathName.substr(PathFolder.size());
    }
    nmeaRecorder_.record(
        path, now, pose,
        std::string_view(reinterpret_cast<const char*>(datagram.data()), datagram.size()));
}

}  // namespace tervalo::link
