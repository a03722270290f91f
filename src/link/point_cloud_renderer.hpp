#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/app_version.hpp"
#include "common/clock.hpp"
#include "common/main_thread_queue.hpp"
#include "common/shared_text.hpp"
#include "common/shared_value.hpp"
#include "common/version.hpp"
#include "display/display_parameters.hpp"
#include "display/hand_over_list.hpp"
#include "display/live_mesh.hpp"
#include "link/capture_tap.hpp"
#include "link/command_channel.hpp"
#include "link/datagram_receiver.hpp"
#include "link/disk_space.hpp"
#include "link/heartbeat.hpp"
#include "link/link_config.hpp"
#include "link/link_host.hpp"
#include "link/link_supervisor.hpp"
#include "link/network_info.hpp"
#include "link/point_ingest.hpp"
#include "link/replies.hpp"
#include "scene/node.hpp"
#include "thinning/node_dic_list.hpp"
#include "types/live_pose.hpp"

namespace tervalo::link {

// The device-link component: the command channel, the four streams from the scanner (heartbeat,
// points, pose, GNSS), the supervision of the link and the live view's meshes, with the fields
// the interface reads each frame.
//
// Threads: the command channel and one per stream. They never touch the scene or the
// interface: they write atomics, replace shared values as a whole, append to the hand-over list,
// or post to the main-thread queue, which the frame applies in arrival order.
class PointCloudRenderer {
public:
    struct Wiring {
        LinkHost& host;
        MainThreadQueue& mainThread;
        const Clock& clock;
        NetworkInfo& network;
        DiskSpaceQuery& disk;
        scene::Node& pointcloudrender;  // parent of the chunks
        scene::Node& downSampleObject;  // shows the overview mesh
    };

    PointCloudRenderer(Wiring wiring, LinkConfig config);
    ~PointCloudRenderer();
    PointCloudRenderer(const PointCloudRenderer&) = delete;
    PointCloudRenderer& operator=(const PointCloudRenderer&) = delete;

    // Set-up when the component becomes active: sockets and threads. A failing step is logged
    // and the remaining steps are skipped; returns whether every step succeeded.
    bool OnEnable();
    // Start, before the first frame: folders, the overview's renderer.
    void Start();
    // Frame update on the main thread: supervision, indicators, meshes.
    void Update();
    // Quit: stop the threads, then send "KILLPROC" and "UNBIND".
    void OnApplicationQuit();
    // Disable: close the receivers, stop every thread, store "Alpha" and "ResolutionText".
    void OnDisable();

    // Command channel.
    void getIP() { channel_.getIP(); }
    void linkDisconnectPress();
    // Whether the command channel stands, and the phone is on the scanner's network.
    bool IsOnline();
    // The start command; a failed send is returned to the caller (false with the error).
    bool UDPSend(const std::string& name, bool saveBag, int downSample, const std::string& offline,
                 std::string* error);
    bool UDPSend2();  // "KILLPROC"
    bool UDPSend3();  // "FILELIST"
    bool UDPSendRename(const std::string& from, const std::string& to);
    bool deletePackage(const std::vector<std::string>& names);
    bool deleteAllPackage();
    bool UDPSendScanMode(const std::string& mode);
    bool UDPSendSubCamRecStart();
    bool UDPSendSubCamRecEnd();
    bool UDPSendCtlPts();
    bool UDPSendAddCP();
    bool UDPSendDeleteCP(int index);
    bool TCPSendCPIndexChanged(int from, int to);
    bool UDPSendForestMark(const std::string& payload);
    // The seven RTK fields; refused (and logged) when a field holds "/".
    bool TCPSendRTKCustomize(const std::vector<std::string>& fields);
    bool TCPSendRTKConfigCheck();
    // Refused (and logged) when a field holds "/".
    bool TCPSendMeshMode(const std::string& network, const std::string& password,
                         const std::string& address);
    bool TCPSendExitMeshMode();
    bool sonyShutterOptionChange(int index);
    bool sonyISOOptionChange(int index);

    // Capture of everything the link exchanges with the scanner into a pcap file; quit and
    // disable end a capture after the link's last commands.
    bool startCapture(const std::string& path, std::string* error);
    std::optional<CaptureSummary> stopCapture();
    CaptureTap& capture() { return captureTap_; }

    // A run was stopped by the interface: starts the stop time-out.
    void mappingStopped() { supervisor_.runStopped(clock_.steadyMs()); }

    // Empties the live view: cells, extent, meshes, trajectory, markers.
    void pointClear();

    // Display operations: each applies to every chunk and the overview.
    void displayModeChange(int mode);
    void returnPointSize(float size);
    void returnAlpha(float value);
    void returnZPlat(float height);
    void returnZPlatRange(float extent);
    void returnDisplayRange(float halfWidth);

    // Link state.
    std::string appVersion = AppVersion;
    SharedText defaultIPString;
    SharedText LocalIPduan;
    std::atomic<int>& deviceBind = channel_.deviceBind;
    std::atomic<bool>& deviceDisconnected = channel_.deviceDisconnected;
    std::atomic<bool>& IPThreadRuning = channel_.IPThreadRuning;
    std::atomic<bool>& ipHandleBool = channel_.ipHandleBool;
    std::atomic<bool>& AutoBind = channel_.AutoBind;
    std::atomic<bool> mappingTimeOutTimeBool{false};
    std::atomic<bool> changeFileNameSuccess{false};
    std::atomic<bool> instaCTbool{true};
    std::atomic<bool> subCamRecBool{false};
    std::atomic<bool> sonyCameraShutter{false};
    std::atomic<int> deviceObjModel{0};
    std::optional<Version> deviceFirmwareVersionNum;  // main thread
    int bagCount = 0;                                 // main thread
    std::atomic<bool> mobileSpaceIsFull{false};
    // A write of this run's point record failed for want of room (the storage, or the process's
    // file-size limit): the file stays whole and stops growing until the next run starts.
    std::atomic<bool> recordFileFull{false};
    std::atomic<int> lidarStatusWork{1};  // 2 on the scanner's network, 1 not
    int64_t currentTimestamp = 0;         // Unix milliseconds, each frame

    // Heartbeat.
    SharedText lidarStatusStr;
    SharedValue<HeartbeatStatus> status;
    std::atomic<bool> reconnectMappingBool{false};

    // Points.
    std::atomic<bool> pointCloudIsReceive{false};
    SharedValue<CloudExtent> extent;

    // Pose and GNSS.
    SharedValue<LivePose> livePose;
    // The trajectory's vertices (scene frame), main thread; historyPathPointCount is its size.
    // Start gives `lineObject` (when the scene sets one) the line renderer that draws it.
    std::shared_ptr<scene::LineStrip> trajectory = std::make_shared<scene::LineStrip>();
    int historyPathPointCount = 0;
    scene::Node* lineObject = nullptr;
    SharedText receveGPSString;
    std::atomic<bool> rtkStatus{false};

    // Counters of what the streams delivered and dropped.
    const PointStreamCounters& pointCounters() const { return ingest_.counters; }
    uint64_t pointDatagrams() const { return ingest_.counters.pointDatagrams.load(); }
    uint64_t heartbeats() const { return heartbeatReceiver_.received(); }
    uint64_t heartbeatFailures() const { return heartbeatFailures_.load(); }
    uint64_t poseDatagrams() const { return poseReceiver_.received(); }
    uint64_t poseFailures() const { return poseFailures_.load(); }
    uint64_t pathRecords() const { return pathRecords_.load(); }
    uint64_t gnssDatagrams() const { return gnssReceiver_.received(); }
    uint64_t unknownReplies() const { return unknownReplies_.load(); }
    uint64_t rejectedSenders() const;
    uint64_t handOverDropped() { return handOver.dropped(); }
    uint64_t mainThreadDropped() const { return mainThread_.dropped(); }
    int pointReceiveBufferGranted() const { return pointReceiveBufferGranted_; }
    // One line with every counter, for the log and the tools.
    std::string countersLine();

    display::DisplayParameters display;
    display::HandOverList handOver;
    thinning::NodeDicList cubeDic;
    display::LiveMesh liveMesh;

    const LinkConfig& config() const { return config_; }
    // The local ports the receivers hold (a configured port of 0 lets the kernel pick).
    struct BoundPorts {
        uint16_t heartbeat = 0, point = 0, pose = 0, gnss = 0;
    };
    BoundPorts boundPorts() {
        return {heartbeatReceiver_.socket().localPort(), pointReceiver_.socket().localPort(),
                poseReceiver_.socket().localPort(), gnssReceiver_.socket().localPort()};
    }
    LinkSupervisor& supervisor() { return supervisor_; }
    CommandChannel& channel() { return channel_; }
    LinkHost& host() { return host_; }
    NetworkInfo& network() { return network_; }

private:
    friend class LinkSupervisor;

    bool handleReply(const std::string& reply);
    void subCameraPhoto(bool ok);
    void rtkSettingsReply(const std::string& reply);
    void deviceInformation(const std::string& reply);
    void followForestHeight();
    void handleHeartbeat(std::span<const std::byte> datagram);
    void handlePose(std::span<const std::byte> datagram);
    void handleGnss(std::span<const std::byte> datagram);
    IngestSwitches ingestSwitches() const;
    void showLinkIndicators();
    void stopReceivers();
    void applyScannerAddress();
    // The link reset of a dead channel.
    void resetLink();

    LinkHost& host_;
    MainThreadQueue& mainThread_;
    const Clock& clock_;
    NetworkInfo& network_;
    DiskSpaceQuery& disk_;
    LinkConfig config_;
    std::string appPath_;
    std::atomic<uint32_t> scannerAddress_{0};

    CaptureTap captureTap_;  // outlives the channel and the receivers that feed it
    CommandChannel channel_;
    AlbumListAssembler album_;  // the channel thread's
    DatagramReceiver heartbeatReceiver_, pointReceiver_, poseReceiver_, gnssReceiver_;
    PointIngest ingest_;
    LinkSupervisor supervisor_{*this, disk_};
    int pointReceiveBufferGranted_ = 0;
    std::atomic<uint64_t> heartbeatFailures_{0}, poseFailures_{0}, pathRecords_{0};
    std::atomic<uint64_t> unknownReplies_{0};
    std::atomic<bool> forestRangePending_{false};
    bool quitDone_ = false;
    bool disabled_ = false;
};

}  // namespace tervalo::link
