#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/app_version.hpp"
#include "common/clock.hpp"
#include "common/main_thread_queue.hpp"
#include "display/live_cloud_view.hpp"
#include "link/capture_tap.hpp"
#include "link/command_channel.hpp"
#include "link/disk_space.hpp"
#include "link/link_config.hpp"
#include "link/link_host.hpp"
#include "link/link_state.hpp"
#include "link/link_supervisor.hpp"
#include "link/network_info.hpp"
#include "link/reply_handler.hpp"
#include "link/scanner_commands.hpp"
#include "link/telemetry_streams.hpp"
#include "scene/node.hpp"
#include "thinning/node_dic_list.hpp"
#include "types/live_pose.hpp"

namespace tervalo::link {

// The device-link component: the command channel with its commands and replies, the four
// streams from the scanner, the link's state and its supervision, and the live view the streams
// feed. It enables, updates each frame, quits and disables them in order.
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
    using BoundPorts = TelemetryStreams::BoundPorts;

    PointCloudRenderer(Wiring wiring, LinkConfig config);
    ~PointCloudRenderer();
    PointCloudRenderer(const PointCloudRenderer&) = delete;
    PointCloudRenderer& operator=(const PointCloudRenderer&) = delete;

    // Set-up when the component becomes active: sockets and threads. A failing step is logged
    // and the remaining steps are skipped; returns whether every step succeeded.
    bool OnEnable();
    // Start, before the first frame: folders, the live view's renderers.
    void Start();
    // Frame update on the main thread: supervision, indicators, meshes.
    void Update();
    // Quit: stop the threads, then send "KILLPROC" (see quitStopsTheRun) and "UNBIND".
    void OnApplicationQuit();
    // Disable: close the receivers, stop every thread, store "Alpha" and "ResolutionText".
    void OnDisable();

    // Empties the live view: cells, extent, meshes, trajectory, markers.
    void pointClear();
    // A run was stopped by the interface: starts the stop time-out.
    void mappingStopped() { supervisor_.runStopped(clock_.steadyMs()); }

    // Capture of everything the link exchanges with the scanner into a pcap file; quit and
    // disable end a capture after the link's last commands.
    bool startCapture(const std::string& path, std::string* error);
    std::optional<CaptureSummary> stopCapture();
    CaptureTap& capture() { return captureTap_; }

    // The parts.
    LinkState& state() { return state_; }
    const LinkState& state() const { return state_; }
    ScannerCommands& commands() { return commands_; }
    ReplyHandler& replies() { return replies_; }
    const ReplyHandler& replies() const { return replies_; }
    TelemetryStreams& streams() { return streams_; }
    const TelemetryStreams& streams() const { return streams_; }
    display::LiveCloudView& view() { return view_; }
    const display::LiveCloudView& view() const { return view_; }
    LinkSupervisor& supervisor() { return supervisor_; }
    CommandChannel& channel() { return channel_; }

    // One line with every counter, for the log and the tools.
    std::string countersLine();
    BoundPorts boundPorts() { return streams_.boundPorts(); }
    uint64_t mainThreadDropped() const { return mainThread_.dropped(); }
    const LinkConfig& config() const { return config_; }
    LinkHost& host() { return host_; }
    NetworkInfo& network() { return network_; }

    std::string appVersion = AppVersion;
    // Whether the quit stops the scanner's run ("KILLPROC" before "UNBIND"); a program that
    // started no run sets it false and leaves the scanner's run going.
    bool quitStopsTheRun = true;

private:
    CommandChannel::Hooks channelHooks();
    void channelConnected(uint64_t connection);
    void channelUnbound(uint64_t connection);
    void channelRefusedUnbind(uint64_t connection);
    bool failEnable(const std::string& what, int error);
    void createRecordFolders();
    void showLinkIndicators();
    void showDeviceBound();
    void showDeviceUnbound();
    void quitWithTheLastCommands();

    LinkHost& host_;
    MainThreadQueue& mainThread_;
    const Clock& clock_;
    NetworkInfo& network_;
    DiskSpaceQuery& disk_;
    LinkConfig config_;

    LinkState state_;
    CaptureTap captureTap_;  // outlives the channel and the receivers that feed it
    CommandChannel channel_;
    ScannerCommands commands_;
    display::LiveCloudView view_;
    TelemetryStreams streams_;
    ReplyHandler replies_;
    LinkSupervisor supervisor_;
    bool quitDone_ = false;
    bool disabled_ = false;
};

}  // namespace tervalo::link
