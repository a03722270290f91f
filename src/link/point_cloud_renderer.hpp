#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "common/clock.hpp"
#include "common/main_thread_queue.hpp"
#include "common/shared_text.hpp"
#include "display/display_parameters.hpp"
#include "display/hand_over_list.hpp"
#include "display/live_mesh.hpp"
#include "display/node_dic_list.hpp"
#include "link/link_config.hpp"
#include "link/network_info.hpp"
#include "link/point_stream.hpp"
#include "link/sender_filter.hpp"
#include "link/socket.hpp"
#include "scene/node.hpp"
#include "ui/ui.hpp"

namespace tervalo::link {

// The device-link component: every socket and background thread that talks to the scanner, the
// link state that the interface reads each frame, the cloud extent and the live point meshes.
//
// Threads: the command channel (bind, then one reply per read), the heartbeat, the point stream,
// the pose and the GNSS stream. They never touch the scene: they write atomics, replace texts as
// a whole, append to the hand-over list, or post to the main-thread queue.
class PointCloudRenderer {
public:
    struct Wiring {
        ui::UI& ui;
        MainThreadQueue& mainThread;
        const Clock& clock;
        NetworkInfo& network;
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
    // Frame update on the main thread: binding while unbound, then the mesh building.
    void Update();
    // Quit: stop the threads, then send "KILLPROC" and "UNBIND".
    void OnApplicationQuit();
    // Disable: close the receivers, stop every thread, store "Alpha" and "ResolutionText".
    void OnDisable();

    // Command channel.
    void getIP();
    void linkDisconnectPress();
    bool UDPSend2();  // "KILLPROC"

    // Empties the live view.
    void pointClear();

    // Display operations: each applies to every chunk and the overview.
    void displayModeChange(int mode);
    void returnPointSize(float size);
    void returnAlpha(float value);
    void returnZPlat(float height);
    void returnZPlatRange(float extent);
    void returnDisplayRange(float halfWidth);

    // Link state.
    std::string appVersion = "0.2.4";
    SharedText defaultIPString;
    SharedText LocalIPduan;
    std::atomic<int> deviceBind{0};
    std::atomic<bool> deviceDisconnected{false};
    std::atomic<bool> IPThreadRuning{false};
    std::atomic<bool> ipHandleBool{true};
    std::atomic<bool> AutoBind{true};
    std::atomic<bool> mappingTimeOutTimeBool{false};
    std::atomic<bool> mobileSpaceIsFull{false};
    SharedText lidarStatusStr;

    // Stream state.
    std::atomic<bool> pointCloudIsReceive{false};
    std::atomic<bool> getAxis{false};
    std::atomic<float> maxAxisX{0}, maxAxisY{0}, maxAxisZ{-99999};
    std::atomic<float> minAxisX{0}, minAxisY{0}, minAxisZ{99999};
    std::atomic<float> maxAxisValue{0}, minAxisValue{0};

    // Live pose, scene frame (written by the pose stream).
    std::atomic<float> camPos_x{0}, camPos_y{0}, camPos_z{0};

    // Counters of what the streams delivered and dropped.
    std::atomic<uint64_t> pointDatagrams{0}, pointsReceived{0}, pointsAdmitted{0};
    std::atomic<uint64_t> pointsRejected{0}, pointDatagramFailures{0};
    std::atomic<uint64_t> heartbeats{0}, poseDatagrams{0}, gnssDatagrams{0};
    uint64_t rejectedSenders() const;
    int pointReceiveBufferGranted() const { return pointReceiveBufferGranted_; }

    display::DisplayParameters display;
    display::HandOverList handOver;
    display::NodeDicList cubeDic;
    display::LiveMesh liveMesh;

    const LinkConfig& config() const { return config_; }

private:
    void ipHandle();
    bool handleReply(const std::string& text);
    void ReceiveData();
    void handlePointDatagram(std::span<const std::byte> datagram, std::vector<LivePoint>& vertices,
                             std::vector<std::byte>& records);
    void ReceiveStatusData();
    void receiveDiscard(UdpSocket& socket, SenderFilter& filter, std::atomic<uint64_t>& count,
                        const char* closeLine);
    bool sendCommand(const std::string& text, std::string* error);
    void stopCommandThread(bool closeSocket);
    void stopReceivers();
    void applyScannerAddress();

    ui::UI& ui_;
    MainThreadQueue& mainThread_;
    const Clock& clock_;
    NetworkInfo& network_;
    LinkConfig config_;
    std::string appPath_;

    PointDatagramProcessor pointProcessor_{cubeDic};  // the point thread's
    std::atomic<uint32_t> scannerAddress_{0};
    SenderFilter heartbeatFilter_, pointFilter_, poseFilter_, gnssFilter_;

    std::mutex tcpMutex_;
    std::shared_ptr<TcpStream> tcpClient_;
    std::atomic<bool> ipStop_{false};
    std::jthread ipThread_;

    UdpSocket statusSocket_, pointSocket_, poseSocket_, gnssSocket_;
    std::jthread statusThread_, pointThread_, poseThread_, gnssThread_;
    int pointReceiveBufferGranted_ = 0;

    int64_t SleepTime_ = 0;
    bool quitDone_ = false;
    bool disabled_ = false;
};

}  // namespace tervalo::link
