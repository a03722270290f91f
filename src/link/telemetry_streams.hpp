#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "common/clock.hpp"
#include "common/main_thread_queue.hpp"
#include "common/shared_text.hpp"
#include "common/shared_value.hpp"
#include "display/live_cloud_view.hpp"
#include "link/capture_tap.hpp"
#include "link/datagram_receiver.hpp"
#include "link/heartbeat.hpp"
#include "link/link_config.hpp"
#include "link/link_host.hpp"
#include "link/nmea_recorder.hpp"
#include "link/point_ingest.hpp"
#include "link/record_writer.hpp"
#include "logging/repeat_limit.hpp"
#include "thinning/node_dic_list.hpp"
#include "types/live_pose.hpp"

namespace tervalo::link {

// The four streams from the scanner (heartbeat, points, pose, GNSS): their receivers, decoders,
// what they publish to the other threads and their counters. Each receiver's thread decodes
// its datagrams; what the main thread must apply is posted to it.
class TelemetryStreams {
public:
    struct Wiring {
        LinkHost& host;
        MainThreadQueue& mainThread;
        const Clock& clock;
        display::LiveCloudView& view;  // the trajectory and the display box follow the pose
        // The point stream failed: the main thread stops the command channel.
        std::function<void()> pointStreamFailed;
    };
    // The local ports the receivers hold (a configured port of 0 lets the kernel pick).
    struct BoundPorts {
        uint16_t heartbeat = 0, point = 0, pose = 0, gnss = 0;
    };

    explicit TelemetryStreams(Wiring wiring);
    TelemetryStreams(const TelemetryStreams&) = delete;
    TelemetryStreams& operator=(const TelemetryStreams&) = delete;

    // Set-up steps, in the order the link takes them; a failure returns the errno.
    bool bindHeartbeat(uint16_t port, int* error);
    bool bindPoints(uint16_t port, int receiveBuffer, int* error);
    void startHeartbeat();
    bool bindPose(uint16_t port, int* error);
    bool bindGnss(uint16_t port, int* error);
    // The point, pose and GNSS threads; records go below `appPath`.
    void startPointsPoseAndGnss(std::string appPath);
    // Wakes, joins and closes every receiver.
    void stop();
    // Waits until every record handed over so far is in its file.
    void flushRecords();
    // Datagrams are taken from this sender only (the address's text; nothing when not one).
    void followScannerAddress(const std::string& address);
    void tapInto(CaptureTap& tap);

    BoundPorts boundPorts();
    bool pointThreadAlive() const { return point_.alive(); }
    bool poseThreadAlive() const { return pose_.alive(); }
    bool gnssThreadAlive() const { return gnss_.alive(); }
    // A record write found the storage (or the file-size limit) full since the last call.
    bool takeStorageFull() { return ingest_.storageFull.exchange(false); }

    const PointStreamCounters& pointCounters() const { return ingest_.counters; }
    uint64_t pointDatagrams() const { return ingest_.counters.pointDatagrams.load(); }
    // Point datagrams handled without failure: points arriving, whatever failed in between.
    uint64_t pointDatagramsHandled() const {
        const uint64_t failed = ingest_.counters.pointDatagramFailures.load();
        return ingest_.counters.pointDatagrams.load() - failed;
    }
    uint64_t heartbeats() const { return heartbeat_.received(); }
    uint64_t heartbeatFailures() const { return heartbeatFailures_.load(); }
    // When the last heartbeat that could be read arrived (steady ms; far past before one).
    int64_t lastHeartbeatReadMs() const { return heartbeatReadMs_.load(); }
    uint64_t poseDatagrams() const { return pose_.received(); }
    uint64_t poseFailures() const { return poseFailures_.load(); }
    uint64_t pathRecords() const { return pathCounters_.recordsWritten.load(); }
    uint64_t gnssDatagrams() const { return gnss_.received(); }
    // Georeference: GNSS sentences written to the run's NMEA record.
    uint64_t nmeaRecordLines() const { return nmeaRecorder_.linesWritten(); }
    uint64_t rejectedSenders() const;
    // The failure lines that the streams held back (at most one a second each) are said once
    // their second is over.
    void sayHeldFailures();
    int pointReceiveBufferGranted() const { return pointReceiveBufferGranted_; }

    // The cell set of the live view's thinning; the point thread's.
    thinning::NodeDicList cubeDic;

    // Heartbeat.
    SharedText lidarStatusStr;
    SharedValue<HeartbeatStatus> status;
    std::atomic<bool> reconnectMappingBool{false};
    // Points, and the switches that stop their record.
    std::atomic<bool> pointCloudIsReceive{false};
    SharedValue<CloudExtent> extent;
    std::atomic<bool> mobileSpaceIsFull{false};
    // A write of this run's point record failed for want of room (the storage, or the process's
    // file-size limit): the file stays whole and the points are not recorded until the
    // supervision lets the next datagram try the file again.
    std::atomic<bool> recordFileFull{false};
    // Pose and GNSS.
    SharedValue<LivePose> livePose;
    SharedText receveGPSString;
    std::atomic<bool> rtkStatus{false};

private:
    void handleHeartbeat(std::span<const std::byte> datagram);
    void heartbeatFailed(const std::string& error);
    void handlePoints(std::span<const std::byte> datagram);
    void followForestHeight();
    void handlePose(std::span<const std::byte> datagram);
    void recordPath(const LivePose& pose);
    void followPoseInTheView(const LivePose& pose);
    void handleGnss(std::span<const std::byte> datagram);
    void recordNmea(std::span<const std::byte> datagram);  // georeference
    void gnssLost();
    IngestSwitches ingestSwitches() const;

    Wiring w_;
    std::string appPath_;
    std::atomic<uint32_t> scannerAddress_{0};
    int pointReceiveBufferGranted_ = 0;
    std::atomic<uint64_t> heartbeatFailures_{0}, poseFailures_{0};
    std::atomic<int64_t> heartbeatReadMs_{INT64_MIN / 2};
    logging::RepeatLimit heartbeatLog_{"[StatusReceiveError] Heart Beat Package Receive Error : "};
    logging::RepeatLimit poseLog_{"[PositionDataError] udpPositon Receive Position Error : "};
    RecordCounters pathCounters_;
    std::atomic<bool> pathStorageFull_{false};
    // Before the receivers, whose threads use them.
    PointIngest ingest_;
    RecordWriter pathWriter_;  // the pose thread's: the run's path file
    // Georeference: the GNSS thread's NMEA record, and the label of the last pose for it.
    NmeaRecorder nmeaRecorder_;
    SharedValue<std::optional<PoseStamp>> lastPose_;
    DatagramReceiver heartbeat_, point_, pose_, gnss_;
};

}  // namespace tervalo::link
