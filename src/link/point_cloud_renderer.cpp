#include "link/point_cloud_renderer.hpp"

#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "common/aligned_buffer.hpp"
#include "common/utf8.hpp"
#include "link/point_datagram.hpp"
#include "link/record_file.hpp"
#include "logging/logger.hpp"

namespace tervalo::link {

namespace {

const char* trueFalse(bool value) { return value ? "True" : "False"; }

// Stores the larger (or smaller) of the field and the value; the point thread is the only
// writer apart from the main thread's reset.
void widen(std::atomic<float>& field, float value, bool larger) {
    const float current = field.load(std::memory_order_relaxed);
    if (larger ? value > current : value < current) field.store(value, std::memory_order_relaxed);
}

constexpr size_t CommandReadSize = 10240;
constexpr size_t HeartbeatSize = 128;
constexpr int64_t BindIntervalMs = 1500;

}  // namespace

PointCloudRenderer::PointCloudRenderer(Wiring wiring, LinkConfig config)
    : defaultIPString(config.scannerAddress),
      cubeDic(4000000,
              [](int maps) { logging::info("DicList Length is " + std::to_string(maps)); }),
      liveMesh(wiring.pointcloudrender, wiring.downSampleObject, handOver, display,
               [&ui = wiring.ui] { return ui.pointLimitNum; }),
      ui_(wiring.ui),
      mainThread_(wiring.mainThread),
      clock_(wiring.clock),
      network_(wiring.network),
      config_(std::move(config)),
      heartbeatFilter_("heartbeat", scannerAddress_, wiring.clock),
      pointFilter_("point stream", scannerAddress_, wiring.clock),
      poseFilter_("pose stream", scannerAddress_, wiring.clock),
      gnssFilter_("GNSS stream", scannerAddress_, wiring.clock) {
    applyScannerAddress();
    wiring.pointcloudrender.pointRenderer =
        scene::PointRenderer{std::make_shared<scene::PointMesh>(),
                             scene::Material(std::string(display::ModeShaders[0]))};
}

PointCloudRenderer::~PointCloudRenderer() {
    stopReceivers();
    stopCommandThread(true);
}

void PointCloudRenderer::applyScannerAddress() {
    const auto endpoint = Endpoint::parse(defaultIPString.get(), 0);
    scannerAddress_ = endpoint ? endpoint->address : INADDR_NONE;
}

uint64_t PointCloudRenderer::rejectedSenders() const {
    return heartbeatFilter_.rejected() + pointFilter_.rejected() + poseFilter_.rejected() +
           gnssFilter_.rejected();
}

bool PointCloudRenderer::OnEnable() {
    appPath_ = ui_.appDataDir();
    auto fail = [](const std::string& what, int error) {
        logging::error("[PCRError]Initializing Error : " + what + ": " + errorText(error));
        return false;
    };
    int error = 0;
    if (!statusSocket_.bind(INADDR_ANY, config_.heartbeatPort, &error)) {
        return fail("heartbeat port " + std::to_string(config_.heartbeatPort), error);
    }
    if (!Endpoint::parse(defaultIPString.get(), config_.commandPort)) {
        return fail("scanner address " + defaultIPString.get(), EINVAL);
    }
    if (!pointSocket_.bind(INADDR_ANY, config_.pointPort, &error)) {
        return fail("point port " + std::to_string(config_.pointPort), error);
    }
    pointReceiveBufferGranted_ = pointSocket_.requestReceiveBuffer(config_.pointReceiveBuffer);
    logging::info("[PCRLog] point receive buffer " + std::to_string(pointReceiveBufferGranted_) +
                  " bytes (asked for " + std::to_string(config_.pointReceiveBuffer) + ")");
    statusThread_ = std::jthread([this] { ReceiveStatusData(); });
    SleepTime_ = clock_.steadyMs();
    if (!poseSocket_.bind(INADDR_ANY, config_.posePort, &error)) {
        return fail("pose port " + std::to_string(config_.posePort), error);
    }
    if (!gnssSocket_.bind(INADDR_ANY, config_.gnssPort, &error)) {
        return fail("GNSS port " + std::to_string(config_.gnssPort), error);
    }
    gnssSocket_.setTimeouts(2000);
    pointThread_ = std::jthread([this] { ReceiveData(); });
    poseThread_ = std::jthread([this] {
        receiveDiscard(poseSocket_, poseFilter_, poseDatagrams, "[PCRLog]receivePositionThread");
    });
    gnssThread_ = std::jthread([this] {
        receiveDiscard(gnssSocket_, gnssFilter_, gnssDatagrams, "[PCRLog]receiveGPSMsgThread");
    });
    return true;
}

void PointCloudRenderer::Start() {
    for (const char* folder : {"/record", "/pathRecord"}) {
        std::error_code ec;
        std::filesystem::create_directories(ui_.appDataDir() + folder, ec);
        if (ec)
            logging::error("[PCRError] cannot create " + ui_.appDataDir() + folder + " : " +
                           ec.message());
    }
    liveMesh.Start();
}

void PointCloudRenderer::Update() {
    const int64_t now = clock_.steadyMs();
    if (now - SleepTime_ > BindIntervalMs) {
        SleepTime_ = now;
        const std::string address = network_.GetWifiIPAddress();
        LocalIPduan.set(address);
        logging::info("mobiIP:" + address);
        // On the scanner's network: the phone's address holds the scanner's prefix.
        const std::string scanner = defaultIPString.get();
        const size_t dot = scanner.rfind('.');
        const bool onScannerNetwork = dot != std::string::npos && dot > 0 &&
                                      address.find(scanner.substr(0, dot)) != std::string::npos;
        if (onScannerNetwork && AutoBind && deviceBind == 0) getIP();
    }
    display.maxAxisValue = maxAxisValue;
    display.minAxisValue = minAxisValue;
    liveMesh.UpdateMesh();
}

void PointCloudRenderer::OnApplicationQuit() {
    if (quitDone_) return;
    quitDone_ = true;
    stopReceivers();
    stopCommandThread(false);
    UDPSend2();
    linkDisconnectPress();
    std::lock_guard lock(tcpMutex_);
    if (tcpClient_) tcpClient_->close();
}

void PointCloudRenderer::OnDisable() {
    if (disabled_) return;
    disabled_ = true;
    stopReceivers();
    stopCommandThread(true);
    ui_.settings().setFloat("Alpha", display.alpha);
    ui_.settings().setString("ResolutionText", ui_.resolutionText());
}

void PointCloudRenderer::stopReceivers() {
    for (UdpSocket* s : {&pointSocket_, &poseSocket_, &statusSocket_, &gnssSocket_}) s->shutdown();
    for (std::jthread* t : {&pointThread_, &poseThread_, &statusThread_, &gnssThread_}) {
        if (t->joinable()) t->join();
    }
    for (UdpSocket* s : {&pointSocket_, &poseSocket_, &statusSocket_, &gnssSocket_}) s->close();
}

// Stops the command thread. On quit the socket stays open for the last commands: only its
// reading side is shut.
void PointCloudRenderer::stopCommandThread(bool closeSocket) {
    ipStop_ = true;
    {
        std::lock_guard lock(tcpMutex_);
        if (tcpClient_) closeSocket ? tcpClient_->shutdown() : tcpClient_->shutdownRead();
    }
    if (ipThread_.joinable()) ipThread_.join();
    if (closeSocket) {
        std::lock_guard lock(tcpMutex_);
        if (tcpClient_) tcpClient_->close();
    }
    IPThreadRuning = false;
}

void PointCloudRenderer::getIP() {
    logging::info(std::string("[getIPLog]Get IP Thread, devDiscon") +
                  trueFalse(deviceDisconnected) + "IPThdRun" + trueFalse(IPThreadRuning));
    if (IPThreadRuning) return;
    AutoBind = true;
    if (ipThread_.joinable()) ipThread_.join();
    IPThreadRuning = true;
    ipStop_ = false;
    ipThread_ = std::jthread([this] { ipHandle(); });
}

void PointCloudRenderer::ipHandle() {
    IPThreadRuning = true;
    ipHandleBool = true;
    const std::string bindMessage = LocalIPduan.get() + "/" + appVersion + "/1";
    auto stream = std::make_shared<TcpStream>();
    {
        std::lock_guard lock(tcpMutex_);
        tcpClient_ = stream;
    }
    const std::string address = defaultIPString.get();
    logging::info("[PCRLog] ipHandle DefaultIP : " + address);
    logging::info("[IPHandleLog] Send Bind: " + bindMessage);
    int error = EINVAL;
    const auto endpoint = Endpoint::parse(address, config_.commandPort);
    if (!endpoint || !stream->connect(*endpoint, &error, &ipStop_) ||
        !stream->send(bindMessage, &error)) {
        logging::error("[IPHandleError] Bind Device Error : " + errorText(error));
        deviceBind = 0;
        ui_.viewerSDStatus2Alert = false;
        IPThreadRuning = false;
        return;
    }
    deviceDisconnected = false;

    AlignedBuffer buffer(CommandReadSize);
    while (ipHandleBool) {
        if (deviceDisconnected) {
            if (!ui_.isPlaying) {
                logging::info("[IPHandleLog] User Unbind Device");
                deviceBind = 0;
                ui_.viewerSDStatus2Alert = false;
                break;
            }
            logging::info("[IPHandleLog] User Try to Disconnect While Mapping");
            deviceDisconnected = false;
        }
        // Replies have no framing: each read is one reply.
        const long n = stream->receive({buffer.data(), buffer.size()}, &error);
        if (ipStop_) {
            // Quit or disable: the owner closes the socket after its last commands.
            IPThreadRuning = false;
            return;
        }
        if (n < 0) {
            logging::error("[IPHandleError] receiveData Cause Some Error : " + errorText(error));
            break;
        }
        if (n == 0) break;
        const std::string reply = decodeUtf8Lossy(buffer.data(), static_cast<size_t>(n));
        logging::info("[IPHandleLog] TCPClient Receive : " + reply);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (handleReply(reply)) continue;
        logging::info("[IPHandleLog] One Loop End, Enter Next Loop.");
    }
    logging::info("[IPHandleLog] While Loop Break, Reset All");
    IPThreadRuning = false;
    std::lock_guard lock(tcpMutex_);
    stream->close();
}

// Returns true for the bind acceptance, after which the loop goes on without its end line.
bool PointCloudRenderer::handleReply(const std::string& text) {
    if (text == "OK") {
        mappingTimeOutTimeBool = false;
        deviceDisconnected = false;
        deviceBind = 1;
        logging::info("[IPHandleLog] Bind Device Successful!");
        return true;
    }
    return false;
}

bool PointCloudRenderer::sendCommand(const std::string& text, std::string* error) {
    std::lock_guard lock(tcpMutex_);
    int e = ENOTCONN;
    if (tcpClient_ && tcpClient_->send(text, &e)) return true;
    if (error) *error = errorText(e);
    return false;
}

bool PointCloudRenderer::UDPSend2() {
    logging::info("[TCPComm] Send Kill");
    std::string error;
    if (!sendCommand("KILLPROC", &error)) {
        logging::error("[UDPSendError] Send KILLPROC Error : " + error);
        return false;
    }
    ui_.isPlaying = false;
    return true;
}

void PointCloudRenderer::linkDisconnectPress() {
    if (deviceBind != 1) return;
    if (ui_.isPlaying) {
        logging::info("[linkDisconnectPressLog] User Press Discconect While Mapping.");
        return;
    }
    logging::info("[PCRLog]linkDiscPress");
    if (sendCommand("UNBIND", nullptr)) {
        deviceDisconnected = true;
        AutoBind = false;
    }
}

void PointCloudRenderer::ReceiveData() {
    logging::info("[PCRLog]ReceiveData Thread Start");
    AlignedBuffer buffer(MaxUdpPayload + 1);
    std::vector<LivePoint> vertices;
    std::vector<std::byte> records;
    vertices.reserve(MaxPointsPerDatagram);
    records.reserve(MaxPointsPerDatagram * PointFileRecordSize);
    while (true) {
        const ReceiveResult r = pointSocket_.receive({buffer.data(), buffer.size()});
        if (r.kind == ReceiveResult::Kind::Closed) break;
        if (r.kind == ReceiveResult::Kind::Error) {
            logging::error("[ReceiveDataError] udpClient Receive Error : " + errorText(r.error));
            mainThread_.post([this] { stopCommandThread(true); });
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (!pointFilter_.accept(r.sender)) continue;
        handlePointDatagram({buffer.data(), r.size}, vertices, records);
    }
}

void PointCloudRenderer::handlePointDatagram(std::span<const std::byte> datagram,
                                             std::vector<LivePoint>& vertices,
                                             std::vector<std::byte>& records) {
    // Counted once the datagram is fully handled, so a reader of the counter sees its effects.
    auto fail = [this](const std::string& error) {
        logging::error("[PCRError]pointCloudData process error:" + error);
        getAxis = false;
        pointCloudIsReceive = false;
        ++pointDatagramFailures;
        ++pointDatagrams;
    };

    // Recording follows the switches datagram by datagram; the file is open for this one only.
    const std::string savePath = ui_.mobileSavePath.get();
    RecordFile file;
    const bool record = ui_.mobileSave && !mobileSpaceIsFull && !savePath.empty();
    if (record) {
        if (auto error = file.open(appPath_ + savePath)) return fail(*error);
    }
    pointCloudIsReceive = true;

    PointDatagramResult result;
    if (auto error = pointProcessor_.process(datagram, ui_.resolutionNum, record, result, vertices,
                                             records)) {
        return fail(*error);
    }
    pointsReceived += result.points;
    pointsAdmitted += result.admitted;
    pointsRejected += result.rejected;

    if (record && !records.empty()) {
        auto error = file.write(records);
        if (!error) error = file.close();
        if (error) {
            logging::error(std::string("[BinaryWriterError] Binary Writer ") +
                           (file.created() ? "OpenOrCreate" : "Append") +
                           " Point Cloud Data Error : " + *error);
        }
    }
    file.close();
    records.clear();

    if (result.hasExtent) {
        widen(maxAxisX, result.maxX, true), widen(minAxisX, result.minX, false);
        widen(maxAxisY, result.maxY, true), widen(minAxisY, result.minY, false);
        widen(maxAxisZ, result.maxZ, true), widen(minAxisZ, result.minZ, false);
        getAxis = true;
    }
    maxAxisValue = maxAxisY.load();
    minAxisValue = minAxisY.load();

    if (!vertices.empty()) handOver.append(vertices.data(), vertices.size());
    vertices.clear();
    ++pointDatagrams;
}

void PointCloudRenderer::ReceiveStatusData() {
    logging::info("[PCRLog]StatusThread Start");
    AlignedBuffer buffer(2048);
    while (true) {
        const ReceiveResult r = statusSocket_.receive({buffer.data(), buffer.size()});
        if (r.kind == ReceiveResult::Kind::Closed) break;
        if (r.kind == ReceiveResult::Kind::Error) {
            logging::error("[StatusReceiveError] Heart Beat Package Receive Error : " +
                           errorText(r.error));
            continue;
        }
        if (!heartbeatFilter_.accept(r.sender)) continue;
        if (r.size > HeartbeatSize || r.truncated) {
            logging::error(
                "[StatusReceiveError] Heart Beat Package Receive Error : a heartbeat of " +
                std::to_string(r.size) + " bytes is longer than 128");
            continue;
        }
        const std::string text = decodeUtf8Lossy(buffer.data(), r.size);
        logging::info("[StatusReceiveLog] serverToClock Receive : " + text);
        lidarStatusStr.set(text);
        ++heartbeats;
    }
}

void PointCloudRenderer::receiveDiscard(UdpSocket& socket, SenderFilter& filter,
                                        std::atomic<uint64_t>& count, const char* name) {
    AlignedBuffer buffer(MaxUdpPayload + 1);
    while (true) {
        const ReceiveResult r = socket.receive({buffer.data(), buffer.size()});
        if (r.kind == ReceiveResult::Kind::Closed) break;
        if (r.kind == ReceiveResult::Kind::Error) {
            if (r.error == EAGAIN || r.error == EWOULDBLOCK) continue;  // receive time-out
            logging::error(std::string(name) + " Receive Error : " + errorText(r.error));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (filter.accept(r.sender)) ++count;
    }
}

void PointCloudRenderer::displayModeChange(int mode) {
    static constexpr const char* Lines[] = {"[PCRLog]changeRGB", "[PCRLog]changeIntensity",
                                            "[PCRLog]changeMono", "[PCRLog]changeAxis"};
    if (mode < 0 || mode > 3) return;
    logging::info(Lines[mode]);
    display.displayModeValue = mode;
    display.maxAxisValue = maxAxisValue;
    display.minAxisValue = minAxisValue;
    liveMesh.applyDisplayToAll();
}

void PointCloudRenderer::returnPointSize(float size) {
    display.pointSize = size;
    liveMesh.setFloatOnAll("_PointSize", size);
}

void PointCloudRenderer::returnAlpha(float value) {
    display.alpha = value;
    liveMesh.setFloatOnAll("_Alpha", value);
    ui_.settings().setFloat("Alpha", value);
}

void PointCloudRenderer::returnZPlat(float height) {
    display.zPlat = height;
    liveMesh.setFloatOnAll("_zPlat", height);
}

void PointCloudRenderer::returnZPlatRange(float extent) {
    display.zPlatRange = extent;
    liveMesh.setFloatOnAll("_zPlatRange", extent);
}

void PointCloudRenderer::returnDisplayRange(float d) {
    display.displayRange = d;
    const float x = camPos_x, y = camPos_y, z = camPos_z;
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
        getAxis = false;
        liveMesh.clear();
        cubeDic.clearDic();
        maxAxisX = -99999.0f, maxAxisY = -99999.0f, maxAxisZ = -99999.0f;
        minAxisX = 99999.0f, minAxisY = 99999.0f, minAxisZ = 99999.0f;
    } catch (const std::exception& e) {
        logging::error(std::string("[PCRErr] pointClear Err : ") + e.what());
    }
}

}  // namespace tervalo::link
