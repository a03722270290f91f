#include "link/point_cloud_renderer.hpp"

#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>

#include "common/utf8.hpp"
#include "link/record_file.hpp"
#include "link/scanner_pose.hpp"
#include "logging/logger.hpp"
#include "net/point_datagram.hpp"
#include "net/pose_datagram.hpp"

namespace tervalo::link {

namespace {

constexpr size_t HeartbeatSize = 128;
// Between the last two commands of a quit, so that the scanner reads them apart.
constexpr auto QuitCommandGap = std::chrono::milliseconds(100);

bool holdsSeparator(const std::vector<std::string>& fields) {
    return std::any_of(fields.begin(), fields.end(),
                       [](const std::string& f) { return f.find('/') != std::string::npos; });
}

}  // namespace

PointCloudRenderer::PointCloudRenderer(Wiring wiring, LinkConfig config)
    : defaultIPString(config.scannerAddress),
      cubeDic(4000000,
              [](int maps) { logging::info("DicList Length is " + std::to_string(maps)); }),
      liveMesh(wiring.pointcloudrender, wiring.downSampleObject, handOver, display,
               [&host = wiring.host] { return host.pointLimitNum; }),
      host_(wiring.host),
      mainThread_(wiring.mainThread),
      clock_(wiring.clock),
      network_(wiring.network),
      disk_(wiring.disk),
      config_(std::move(config)),
      captureTap_(wiring.clock),
      channel_(config_.commandPort,
               {.bindMessage = [this] { return LocalIPduan.get() + "/" + appVersion + "/1"; },
                .scannerAddress = [this] { return defaultIPString.get(); },
                .reply = [this](const std::string& r) { return handleReply(r); },
                .unbound = [this] { host_.viewerSDStatus2Alert = false; },
                .isPlaying = [this] { return host_.isPlaying.load(); }}),
      heartbeatReceiver_("heartbeat", scannerAddress_, wiring.clock, 2048),
      pointReceiver_("point stream", scannerAddress_, wiring.clock, net::MaxUdpPayload + 1),
      poseReceiver_("pose stream", scannerAddress_, wiring.clock, 2048),
      gnssReceiver_("GNSS stream", scannerAddress_, wiring.clock, 4096),
      ingest_(cubeDic, handOver, extent, pointCloudIsReceive, wiring.clock) {
    applyScannerAddress();
    channel_.setTap(&captureTap_);
    heartbeatReceiver_.setTap(&captureTap_, CaptureStream::Heartbeat);
    pointReceiver_.setTap(&captureTap_, CaptureStream::Point);
    poseReceiver_.setTap(&captureTap_, CaptureStream::Pose);
    gnssReceiver_.setTap(&captureTap_, CaptureStream::Gnss);
    wiring.pointcloudrender.pointRenderer =
        scene::PointRenderer{std::make_shared<scene::PointMesh>(),
                             scene::Material(std::string(display::ModeShaders[0]))};
}

PointCloudRenderer::~PointCloudRenderer() {
    stopReceivers();
    channel_.stop(true);
}

void PointCloudRenderer::applyScannerAddress() {
    const auto endpoint = net::Endpoint::parse(defaultIPString.get(), 0);
    scannerAddress_ = endpoint ? endpoint->address : INADDR_NONE;
}

uint64_t PointCloudRenderer::rejectedSenders() const {
    return heartbeatReceiver_.rejected() + pointReceiver_.rejected() + poseReceiver_.rejected() +
           gnssReceiver_.rejected();
}

std::string PointCloudRenderer::countersLine() {
    const PointStreamCounters& c = ingest_.counters;
    return "point datagrams " + std::to_string(c.pointDatagrams) + " (failed " +
           std::to_string(c.pointDatagramFailures) + "), points " +
           std::to_string(c.pointsReceived) + " admitted " + std::to_string(c.pointsAdmitted) +
           " rejected " + std::to_string(c.pointsRejected) + ", records written " +
           std::to_string(c.records.recordsWritten) + " lost " +
           std::to_string(c.records.recordsLost) + " (writer waits " +
           std::to_string(c.records.stalls) + "), heartbeats " + std::to_string(heartbeats()) +
           " (failed " + std::to_string(heartbeatFailures()) + "), poses " +
           std::to_string(poseDatagrams()) + " (failed " + std::to_string(poseFailures()) +
           "), path records " + std::to_string(pathRecords()) + ", GNSS " +
           std::to_string(gnssDatagrams()) + ", unknown replies " +
           std::to_string(unknownReplies()) + ", foreign datagrams " +
           std::to_string(rejectedSenders()) + ", hand-over dropped " +
           std::to_string(handOverDropped()) + " points, main-thread queue dropped " +
           std::to_string(mainThreadDropped());
}

// ---- Set-up, frame, shutdown

bool PointCloudRenderer::OnEnable() {
    appPath_ = host_.appDataDir();
    auto fail = [](const std::string& what, int error) {
        logging::error("[PCRError]Initializing Error : " + what + ": " + net::errorText(error));
        return false;
    };
    int error = 0;
    if (!heartbeatReceiver_.bind(config_.heartbeatPort, &error)) {
        return fail("heartbeat port " + std::to_string(config_.heartbeatPort), error);
    }
    if (!net::Endpoint::parse(defaultIPString.get(), config_.commandPort)) {
        return fail("scanner address " + defaultIPString.get(), EINVAL);
    }
    if (!pointReceiver_.bind(config_.pointPort, &error)) {
        return fail("point port " + std::to_string(config_.pointPort), error);
    }
    pointReceiveBufferGranted_ =
        pointReceiver_.socket().requestReceiveBuffer(config_.pointReceiveBuffer);
    logging::info("[PCRLog] point receive buffer " + std::to_string(pointReceiveBufferGranted_) +
                  " bytes (asked for " + std::to_string(config_.pointReceiveBuffer) + ")");
    heartbeatReceiver_.start(
        {.datagram = [this](std::span<const std::byte> d) { handleHeartbeat(d); },
         .failure =
             [this](int e) {
                 logging::error("[StatusReceiveError] Heart Beat Package Receive Error : " +
                                net::errorText(e));
                 ++heartbeatFailures_;
                 status.update([](HeartbeatStatus& s) { s.resetToUnknown(); });
             }},
        "[PCRLog]StatusThread Start");
    supervisor_.start(clock_.steadyMs());
    if (!poseReceiver_.bind(config_.posePort, &error)) {
        return fail("pose port " + std::to_string(config_.posePort), error);
    }
    if (!gnssReceiver_.bind(config_.gnssPort, &error)) {
        return fail("GNSS port " + std::to_string(config_.gnssPort), error);
    }
    gnssReceiver_.socket().setTimeouts(2000);
    pointReceiver_.start({.datagram =
                              [this](std::span<const std::byte> d) {
                                  ingest_.handle(d, ingestSwitches());
                                  followForestHeight();
                              },
                          .failure =
                              [this](int e) {
                                  logging::error("[ReceiveDataError] udpClient Receive Error : " +
                                                 net::errorText(e));
                                  mainThread_.post([this] { channel_.stop(true); });
                              }},
                         "[PCRLog]ReceiveData Thread Start");
    poseReceiver_.start(
        {.datagram = [this](std::span<const std::byte> d) { handlePose(d); },
         .failure =
             [this](int e) {
                 ++poseFailures_;
                 logging::error("[PositionDataError] udpPositon Receive Position Error : " +
                                net::errorText(e));
             }},
        "[PCRLog]PositionThread Start");
    gnssReceiver_.start({.datagram = [this](std::span<const std::byte> d) { handleGnss(d); },
                         .failure =
                             [this](int e) {
                                 rtkStatus = false;
                                 logging::error("[GPSThreadError] udpGPS Receive GPSMsg Error : " +
                                                net::errorText(e));
                                 receveGPSString.set({});
                             }},
                        "[PCRLog]GPSThread Start");
    return true;
}

void PointCloudRenderer::Start() {
    for (const char* folder : {"/record", "/pathRecord"}) {
        std::error_code ec;
        std::filesystem::create_directories(host_.appDataDir() + folder, ec);
        if (ec)
            logging::error("[PCRError] cannot create " + host_.appDataDir() + folder + " : " +
                           ec.message());
    }
    liveMesh.Start();
    // White, 0.05 m wide, in world space; the renderer never culls lines.
    if (lineObject)
        lineObject->lineRenderer = scene::LineRenderer{trajectory, glm::vec4(1.0f), 0.05f};
}

void PointCloudRenderer::Update() {
    // 1. The time every frame reads.
    currentTimestamp = clock_.unixMs();
    // 2. Every 1.5 s: storage, threads, network, command channel, scanner storage.
    supervisor_.update(clock_.steadyMs());
    // 3. The link and bind indicators.
    showLinkIndicators();
    // 4. The meshes from the points handed over since the last frame.
    const CloudExtent e = extent.get();
    display.maxAxisValue = e.maxAxisValue;
    display.minAxisValue = e.minAxisValue;
    liveMesh.UpdateMesh();
}

void PointCloudRenderer::showLinkIndicators() {
    if (lidarStatusWork == 1) host_.lidarStatusStop();
    if (lidarStatusWork == 2) host_.lidarStatusStandby();
    if (deviceBind == 1) {
        const HeartbeatStatus s = status.get();
        if (s.deviceCPUTemperature >= 80 || s.sdCardStatus != 1)
            host_.deviceBindLogoChangeYello();
        else if (host_.sdCardAvil && host_.deviceSensorWorkBool)
            host_.deviceBindLogoChangeCon();
        else
            host_.deviceBindLogoChangeYello();
    } else {
        status.update([](HeartbeatStatus& s) {
            s.insta360Status = 0, s.diskUsed = 0, s.diskSize = 0, s.deviceCPUTemperature = 0;
            s.deviceScanMode = -1;
        });
        host_.deviceBindLogoChangeDiscon();
    }
}

void PointCloudRenderer::OnApplicationQuit() {
    if (quitDone_) return;
    quitDone_ = true;
    stopReceivers();
    ingest_.flushRecords();
    channel_.stop(false);
    const bool wasBound = deviceBind == 1;
    UDPSend2();
    if (wasBound) std::this_thread::sleep_for(QuitCommandGap);
    linkDisconnectPress();
    channel_.close();
    stopCapture();
}

void PointCloudRenderer::OnDisable() {
    if (disabled_) return;
    disabled_ = true;
    stopReceivers();
    // Every record handed to the writer is in the file before the component goes.
    ingest_.flushRecords();
    channel_.stop(true);
    stopCapture();
    host_.settings().setFloat("Alpha", display.alpha);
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
    if (summary) {
        const std::string line = "[PCRLog] capture ended, " + describe(*summary);
        summary->writeFailed ? logging::error(line) : logging::info(line);
    }
    return summary;
}

void PointCloudRenderer::stopReceivers() {
    pointReceiver_.stop();
    poseReceiver_.stop();
    heartbeatReceiver_.stop();
    gnssReceiver_.stop();
}

// ---- Command senders

void PointCloudRenderer::linkDisconnectPress() {
    if (deviceBind != 1) return;
    if (host_.isPlaying) {
        logging::info("[linkDisconnectPressLog] User Press Discconect While Mapping.");
        return;
    }
    logging::info("[PCRLog]linkDiscPress");
    if (channel_.send("UNBIND", nullptr)) {
        deviceDisconnected = true;
        AutoBind = false;
    }
}

bool PointCloudRenderer::IsOnline() {
    if (!onScannerNetwork(LocalIPduan.get(), defaultIPString.get())) return false;
    return channel_.connectionAlive(3000);
}

bool PointCloudRenderer::UDPSend(const std::string& name, bool saveBag, int downSample,
                                 const std::string& offline, std::string* error) {
    logging::info("[TCPComm] Send Start");
    const std::string text = "START/" + name + "/" + (saveBag ? "1" : "0") + "/" +
                             std::to_string(downSample) + "/" + offline;
    return channel_.send(text, error);
}

bool PointCloudRenderer::UDPSend2() {
    if (!channel_.command("KILLPROC", "[TCPComm] Send Kill",
                          "[UDPSendError] Send KILLPROC Error : "))
        return false;
    host_.isPlaying = false;
    return true;
}

bool PointCloudRenderer::UDPSend3() {
    return channel_.command("FILELIST", "[TCPComm] Send FileList",
                            "[UDPSendError] Send FILELIST Error : ");
}

bool PointCloudRenderer::UDPSendRename(const std::string& from, const std::string& to) {
    return channel_.command("RENAME/" + from + "/" + to,
                            "[TCPComm] Send Rename source:" + from + ",dest:" + to,
                            "[UDPSendError] Send RENAME Error : ");
}

bool PointCloudRenderer::deletePackage(const std::vector<std::string>& names) {
    std::string list;
    if (names.size() == 1) {
        list = names[0];
    } else {
        for (const std::string& n : names) list += n + "/";
    }
    return channel_.command("DELETEPACKAGE/" + list, "[TCPComm] Send DEL:" + list,
                            "[UDPSendError] Send DELETEPACKAGE Error : ");
}

bool PointCloudRenderer::deleteAllPackage() {
    return channel_.command("DELETEALLPACKAGE", "[TCPComm] Send DELALL",
                            "[UDPSendError] Send DELETEALLPACKAGE Error : ");
}

bool PointCloudRenderer::UDPSendScanMode(const std::string& mode) {
    return channel_.command("SCANMODE/" + mode, "[TCPComm] Send ScanMode",
                            "[UDPSendError] Send SCANMODE Error : ");
}

bool PointCloudRenderer::UDPSendSubCamRecStart() {
    return channel_.command("SCRS", "[TCPComm] Send SCRS", "[UDPSendError] Send SCRS Error : ");
}

bool PointCloudRenderer::UDPSendSubCamRecEnd() {
    return channel_.command("SCRE", "[TCPComm] Send SCRE", "[UDPSendError] Send SCRE Error : ");
}

bool PointCloudRenderer::UDPSendCtlPts() {
    return channel_.command("CT", "[TCPComm] Send CT", "[UDPSendError] Send CT Error : ");
}

bool PointCloudRenderer::UDPSendAddCP() {
    return channel_.command("ACP", "[TCPComm] Send ACP", "[UDPSendError] Send SCP Error : ");
}

bool PointCloudRenderer::UDPSendDeleteCP(int index) {
    const std::string i = std::to_string(index);
    return channel_.command("DCP/" + i, "[TCPComm] Send DCP:" + i,
                            "[UDPSendError] Send SCP Error : ");
}

bool PointCloudRenderer::TCPSendCPIndexChanged(int from, int to) {
    const std::string a = std::to_string(from), b = std::to_string(to);
    return channel_.command("CPIC/" + a + "/" + b,
                            "[TCPComm] Send CPIndexChanged src " + a + " to " + b,
                            "[TCPSendError] Send CPIndexChanged Error : ");
}

bool PointCloudRenderer::UDPSendForestMark(const std::string& payload) {
    const std::string text = "CSV/" + std::to_string(payload.size()) + "/" + payload;
    const bool sent = channel_.command(text, "[TCPComm] Send csvData:" + payload,
                                       "[UDPSendError] Send CSVData Error : ");
    if (sent) logging::info(":::csvmsg : " + text);
    return sent;
}

bool PointCloudRenderer::TCPSendRTKCustomize(const std::vector<std::string>& fields) {
    std::string configuration;
    for (size_t i = 0; i < fields.size(); ++i) configuration += (i ? "/" : "") + fields[i];
    if (fields.size() != 7 || holdsSeparator(fields)) {
        logging::error(
            "[TCPSendError] Send RTK Error : the settings need seven fields without "
            "\"/\"; not sent");
        return false;
    }
    return channel_.command("RTK/" + configuration,
                            "[TCPComm] Send rtk:" + maskPasswords("RTK/" + configuration).substr(4),
                            "[TCPSendError] Send RTK Error : ");
}

bool PointCloudRenderer::TCPSendRTKConfigCheck() {
    return channel_.command("RTKC", "[TCPComm] Send RTKC", "[TCPSendError] Send RTK Error : ");
}

bool PointCloudRenderer::TCPSendMeshMode(const std::string& network, const std::string& password,
                                         const std::string& address) {
    if (holdsSeparator({network, password, address})) {
        logging::error("[TCPSendError] Send MeshMode Error : a field holds \"/\"; not sent");
        return false;
    }
    const std::string arguments = network + "/" + password + "/" + address;
    return channel_.command(
        "Mesh/" + arguments,
        "[TCPComm] Send MeshMode:" + maskPasswords("Mesh/" + arguments).substr(5),
        "[TCPSendError] Send MeshMode Error : ");
}

bool PointCloudRenderer::TCPSendExitMeshMode() {
    return channel_.command(
        "ExitMesh", "[TCPComm] Send ExitMeshMode:", "[TCPSendError] Send ExitMeshMode Error : ");
}

bool PointCloudRenderer::sonyShutterOptionChange(int index) {
    const std::string i = std::to_string(index);
    return channel_.command("SONYOPT/S/" + i, "[TCPComm] Send SONYOPTS:" + i,
                            "[UDPSendError] Send SONY Shutter Change Error : ");
}

bool PointCloudRenderer::sonyISOOptionChange(int index) {
    const std::string i = std::to_string(index);
    return channel_.command("SONYOPT/I/" + i, "[TCPComm] Send SONYOPTI:" + i,
                            "[UDPSendError] Send SONY ISO Change Error : ");
}

// ---- Replies (command-channel thread; effects on the interface go to the main thread)

bool PointCloudRenderer::handleReply(const std::string& reply) {
    switch (classifyReply(reply)) {
        case ReplyKind::BindAccepted:
            mappingTimeOutTimeBool = false;
            mainThread_.post([this] { host_.lostLinkAlert(false, {}); });
            deviceDisconnected = false;
            deviceBind = 1;
            logging::info("[IPHandleLog] Bind Device Successful!");
            return ipHandleBool;
        case ReplyKind::RenameDone:
            changeFileNameSuccess = true;
            logging::info("[IPHandleLog] Album File Change Successful");
            break;
        case ReplyKind::SubCamPhotoOk:
            logging::info("[IPHandleLog] subCamera Took Photo Successful");
            subCameraPhoto(true);
            break;
        case ReplyKind::SubCamPhotoFailed:
            logging::info("[IPHandleLog] subCamera Took Photo Failure");
            subCameraPhoto(false);
            break;
        case ReplyKind::SubCamRecStarted:
            subCamRecBool = true;
            logging::info("[IPHandleLog] subCamera Record Start Successful");
            break;
        case ReplyKind::SubCamRecStartFailed:
            subCamRecBool = false;
            logging::info("[IPHandleLog] subCamera Record Start Failure");
            break;
        case ReplyKind::SubCamRecEnded:
            subCamRecBool = false;
            logging::info("[IPHandleLog] subCamera Record End Successful");
            break;
        case ReplyKind::SubCamRecEndFailed:
            subCamRecBool = true;
            logging::info("[IPHandleLog] subCamera Record End Failure");
            break;
        case ReplyKind::ExternalShot:
            sonyCameraShutter = true;
            logging::info("[IPHandleLog] Sony Camera shutter");
            break;
        case ReplyKind::RtkFix:
            break;
        case ReplyKind::RtkSettings:
            logging::info("[IPHandleLog] Recv RTKCFG : " + maskPasswords(reply));
            rtkSettingsReply(reply);
            break;
        case ReplyKind::DeviceInfo:
            deviceInformation(reply);
            break;
        case ReplyKind::AlbumList: {
            AlbumListAssembler::Step step = album_.feed(reply);
            for (const std::string& line : step.logLines) logging::info(line);
            if (step.complete) {
                mainThread_.post([this, names = std::move(*step.complete)]() mutable {
                    bagCount = static_cast<int>(names.size());
                    host_.scannerRunList(std::move(names));
                });
            }
            break;
        }
        case ReplyKind::Unknown:
            ++unknownReplies_;
            break;
    }
    return false;
}

void PointCloudRenderer::subCameraPhoto(bool ok) {
    if (!host_.viewerSidebarSettingsContinueShot) {
        instaCTbool = true;
        return;
    }
    if (instaCTbool) return;
    mainThread_.post([this, ok, pose = livePose.get()] {
        const float position[3] = {pose.camPos_x, pose.camPos_y, pose.camPos_z};
        const float rotation[4] = {pose.camQua_x, pose.camQua_y, pose.camQua_z, pose.camQua_w};
        host_.placePhotoMarker(position, rotation, ok);
    });
    UDPSendCtlPts();
}

void PointCloudRenderer::rtkSettingsReply(const std::string& reply) {
    mainThread_.post([this, reply] {
        if (!host_.isSendingRTKCFG) {
            host_.managerRTKCFGUIUpdate(reply);
            return;
        }
        const std::vector<std::string> got = splitFields(reply);
        const std::vector<std::string> page = host_.rtkFields();
        bool same = got.size() >= 8 && page.size() == 7;
        for (size_t i = 0; same && i < 7; ++i) same = got[i + 1] == page[i];
        if (same)
            host_.alertDisplay("Success", "成功", 2);
        else
            host_.alertDisplay("Failed", "失败", 2);
        host_.isSendingRTKCFG = false;
    });
}

void PointCloudRenderer::deviceInformation(const std::string& reply) {
    DeviceInfo info = parseDeviceInfo(reply);
    logging::info("[IPHandleLog] Receive Firmware Version : " + info.versionText);
    logging::info("[IPHandleLog] Receive Device Name : " + info.model);
    if (!info.version) {
        logging::warning("[IPHandleLog] the firmware version \"" + info.versionText +
                         "\" is not a dotted version; it is shown but not compared");
    }
    if (info.model == "orbisk") deviceObjModel = 1;
    if (info.model == "kestra") deviceObjModel = 2;
    mainThread_.post([this, info = std::move(info)] {
        deviceFirmwareVersionNum = info.version;
        std::string name = info.model;
        if (info.model == "orbisk") {
            name = "360";
            host_.deviceFigure("Orbisk");
        } else if (info.model == "kestra") {
            host_.deviceFigure("kestra");
        }
        host_.deviceIdentity(name, info.versionText);
        if (info.version && host_.deviceFirmwareUpdateVersionNum &&
            *host_.deviceFirmwareUpdateVersionNum > *info.version) {
            host_.firmwareNeedsUpdate();
        }
        static const Version Threshold = *Version::parse("0.0.4");
        host_.isNewFirmwareVersion(info.version && *info.version > Threshold);
    });
}

// ---- Streams

IngestSwitches PointCloudRenderer::ingestSwitches() const {
    IngestSwitches s;
    s.record = host_.mobileSave && !mobileSpaceIsFull && !recordFileFull;
    if (s.record) {
        const std::string path = host_.mobileSavePath.get();
        if (!path.empty()) s.recordPath = appPath_ + path;
    }
    s.resolution = host_.resolutionNum;
    return s;
}

// With the forest mode's custom height on, its slider spans the cloud's height range. One update
// waits on the main thread at a time; it reads the newest extent when it runs.
void PointCloudRenderer::followForestHeight() {
    if (!host_.forestModeOptionPlatCustomToggle || forestRangePending_.exchange(true)) return;
    mainThread_.post([this] {
        forestRangePending_ = false;
        const CloudExtent e = extent.get();
        host_.forestHeightRange(e.minAxisValue, e.maxAxisValue);
    });
}

void PointCloudRenderer::handleHeartbeat(std::span<const std::byte> datagram) {
    auto failed = [this](const std::string& error) {
        logging::error("[StatusReceiveError] Heart Beat Package Receive Error : " + error);
        ++heartbeatFailures_;
        status.update([](HeartbeatStatus& s) { s.resetToUnknown(); });
    };
    if (datagram.size() > HeartbeatSize) {
        return failed("a heartbeat of " + std::to_string(datagram.size()) +
                      " bytes is longer than 128");
    }
    const std::string text = decodeUtf8Lossy(datagram.data(), datagram.size());
    logging::info("[StatusReceiveLog] serverToClock Receive : " + text);
    lidarStatusStr.set(text);
    HeartbeatEvents events;
    std::optional<std::string> error;
    status.update([&](HeartbeatStatus& s) { error = applyHeartbeat(text, s, events); });
    if (events.cardRemoved) {
        mainThread_.post([this] { host_.isSDCardEject = true; });
    }
    if (error) return failed(*error);
    if (events.runInProgress && !reconnectMappingBool && pointCloudIsReceive) {
        logging::info("[PCRLog]reconnectMapping");
        reconnectMappingBool = true;
        mainThread_.post([this] { host_.reconnectMapping(); });
    }
}

void PointCloudRenderer::handlePose(std::span<const std::byte> datagram) {
    const auto decoded = net::decodePoseDatagram(datagram);
    if (!decoded) {
        ++poseFailures_;
        logging::error(
            "[PositionDataError] udpPositon Receive Position Error : a pose datagram of " +
            std::to_string(datagram.size()) + " bytes is shorter than 60");
        return;
    }
    const LivePose pose = livePoseFromScanner(*decoded);
    livePose.set(pose);

    if (host_.mobileSave) {
        const std::string name = host_.mobilePathSavePath.get();
        if (!name.empty()) {
            RecordFile file;
            auto error = file.open(appPath_ + name, PathFileRecordSize);
            const bool created = file.created();
            if (!error) error = file.write(pose.pathRecord());
            if (!error) error = file.close();
            if (error) {
                logging::error(std::string("[BinaryWriterError] BinaryWriter ") +
                               (created ? "OpenOrCreate" : "Append") +
                               " Camera Position Error : " + *error);
            } else {
                ++pathRecords_;
            }
        }
    }

    const int clipMode = host_.clipMode;
    const bool followHeight = clipMode == 1 || (host_.viewerSidebarDisplayForestModeToggle &&
                                                !host_.forestModeOptionPlatCustomToggle);
    const float clipRange = host_.clipRange;
    mainThread_.post([this, pose, followHeight, clipMode, clipRange] {
        trajectory->append({pose.camPos_x, pose.camPos_y, pose.camPos_z});
        historyPathPointCount = static_cast<int>(trajectory->size());
        if (followHeight) returnZPlat(pose.camPos_y);
        if (clipMode == 2) returnDisplayRange(clipRange);
    });
}

void PointCloudRenderer::handleGnss(std::span<const std::byte> datagram) {
    if (datagram.empty()) {
        logging::info("[GPSThreadLog] Receive GPS MSD Timeout");
        rtkStatus = false;
        receveGPSString.set({});
        return;
    }
    std::string text(reinterpret_cast<const char*>(datagram.data()), datagram.size());
    for (char& c : text) {
        if (static_cast<unsigned char>(c) > 0x7f) c = '?';
    }
    logging::info("[GPSThreadLog] Receive GPS MSG : " + text);
    // The text first: a reader that sees the status sees its message.
    receveGPSString.set(std::move(text));
    rtkStatus = true;
}

// ---- Display operations and clearing

void PointCloudRenderer::displayModeChange(int mode) {
    static constexpr const char* Lines[] = {"[PCRLog]changeRGB", "[PCRLog]changeIntensity",
                                            "[PCRLog]changeMono", "[PCRLog]changeAxis"};
    if (mode < 0 || mode > 3) return;
    logging::info(Lines[mode]);
    display.displayModeValue = mode;
    const CloudExtent e = extent.get();
    display.maxAxisValue = e.maxAxisValue;
    display.minAxisValue = e.minAxisValue;
    liveMesh.applyDisplayToAll();
}

void PointCloudRenderer::returnPointSize(float size) {
    display.pointSize = size;
    liveMesh.setFloatOnAll("_PointSize", size);
}

void PointCloudRenderer::returnAlpha(float value) {
    display.alpha = value;
    liveMesh.setFloatOnAll("_Alpha", value);
    host_.settings().setFloat("Alpha", value);
}

void PointCloudRenderer::returnZPlat(float height) {
    display.zPlat = height;
    liveMesh.setFloatOnAll("_zPlat", height);
}

void PointCloudRenderer::returnZPlatRange(float extentValue) {
    display.zPlatRange = extentValue;
    liveMesh.setFloatOnAll("_zPlatRange", extentValue);
}

void PointCloudRenderer::returnDisplayRange(float d) {
    display.displayRange = d;
    const LivePose p = livePose.get();
    const float x = p.camPos_x, y = p.camPos_y, z = p.camPos_z;
    display.rangeMaxX = x + d, display.rangeMinX = x - d;
    display.rangeMaxY = y + d, display.rangeMinY = y - d;
    display.rangeMaxZ = z + d, display.rangeMinZ = z - d;
    liveMesh.setFloatOnAll("_displayMaxX", display.rangeMaxX);
    liveMesh.setFloatOnAll("_displayMinX", display.rangeMinX);
    liveMesh.setFloatOnAll("_displayMaxY", display.rangeMaxY);
    liveMesh.setFloatOnAll("_displayMinY", display.rangeMinY);
    liveMesh.setFloatOnAll("_displayMaxZ", display.rangeMaxZ);
    liveMesh.setFloatOnAll("_displayMinZ", display.rangeMinZ);
}

void PointCloudRenderer::pointClear() {
    logging::info("[PCRLog]cleanPt");
    try {
        liveMesh.clear();
        cubeDic.clearDic();
        extent.set(CloudExtent::cleared());
        // The trajectory, the control points and the photo markers go with the cloud.
        trajectory->clear();
        historyPathPointCount = 0;
        host_.liveViewCleared();
    } catch (const std::exception& e) {
        logging::error(std::string("[PCRErr] pointClear Err : ") + e.what());
    }
}

// ---- Supervision

void PointCloudRenderer::resetLink() {
    instaCTbool = true;
    channel_.closeSocket();
    IPThreadRuning = false;
    host_.deviceIdentity("Unknown Device", "N/A");
    host_.deviceFigure("nullObject");
    deviceObjModel = 0;
    status.update([](HeartbeatStatus& s) { s.deviceCPUTemperature = 0; });
    deviceBind = 0;
    host_.viewerSDStatus2Alert = false;
    host_.scannerRunListCleared();
    bagCount = 0;
    host_.controlPointLabelIndex = 0;
    reconnectMappingBool = false;
    channel_.stop(true);
    status.update([](HeartbeatStatus& s) { s.insta360Status = 0; });
}

}  // namespace tervalo::link
