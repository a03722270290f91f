#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/clock.hpp"
#include "link/disk_space.hpp"
#include "link/link_host.hpp"
#include "link/link_state.hpp"
#include "link/network_info.hpp"
#include "link/reply_handler.hpp"
#include "link/scanner_commands.hpp"
#include "link/telemetry_streams.hpp"

namespace tervalo::link {

// What the scanner-storage indicator shows for a card status, its size and used space
// (gigabytes) and the link status (2: on the scanner's network).
struct ScannerStorageView {
    std::optional<std::string> icon;  // nothing: icon and bar stay as they are
    float low = 0, high = 10;
    std::string title;
    bool full = false;  // less than a gigabyte free: the storage-full alert
};
ScannerStorageView scannerStorageView(float cardStatus, float size, float used,
                                      int lidarStatusWork);

// The scanner's name shown in the side bar, from the Wi-Fi network name: the part between its
// first "-" and the next "-" or double quote, "Unknown" without a "-".
std::string ssidScannerName(std::string_view networkName);

// The phone is on the scanner's network: its address holds the scanner's address up to (not
// including) the last ".".
bool onScannerNetwork(std::string_view localAddress, std::string_view scannerAddress);

// The link supervision of the device-link component, every 1.5 s on the injected clock: phone
// storage, thread health, the stop time-out, the network check with auto-bind, the command
// channel check with the lost-link countdown, and the scanner-storage indicator. Main thread.
class LinkSupervisor {
public:
    struct Parts {
        LinkState& state;
        ScannerCommands& commands;
        CommandChannel& channel;
        ReplyHandler& replies;
        TelemetryStreams& streams;
        LinkHost& host;
        NetworkInfo& network;
        DiskSpaceQuery& disk;  // of the volume that holds the app data folder
        const Clock& clock;
    };

    static constexpr int64_t TickMs = 1500;
    static constexpr int64_t StopTimeoutMs = 8000;
    static constexpr int64_t LostLinkMs = 10000;
    // Five of the heartbeat's 1-s periods without one that could be read: more than a few
    // datagrams lost on the air, and still half the lost-link countdown.
    static constexpr int64_t HeartbeatSilentMs = 5000;
    // A record file that could not grow is tried again this long after its last failure.
    static constexpr int64_t RecordRetryMs = 5000;

    explicit LinkSupervisor(Parts parts) : p_(parts) {}

    void start(int64_t nowMs) { SleepTime = nowMs; }
    // Runs the tick when it is due.
    void update(int64_t nowMs);
    // A run was stopped: points that keep arriving for 8 s stop the scanner again.
    void runStopped(int64_t nowMs) { EndingMappingStillReceiveTime = nowMs; }
    // This phone sent the stop ("KILLPROC"), or could not (`delivered` false: the channel was
    // down). Until a heartbeat read after it says the scanner's run is closed ("PCDOK") the stop
    // is pending: the run is not taken over again when its heartbeat and points come back after
    // a rebind, and a stop that could not go is sent again once the link is bound.
    void stopSent(bool delivered, int64_t nowMs);
    bool stopPending() const { return stopPending_; }
    // A run starts: nothing of an earlier stop or record is pending.
    void runStarts();
    // Bound, and no heartbeat read for HeartbeatSilentMs: the scanner's status is unknown
    // (reset) until the next heartbeat that can be read.
    bool heartbeatSilent() const { return heartbeatSilent_; }
    // The run's record file could not grow, and no write since has worked: its points are not
    // recorded (tried again every RecordRetryMs).
    bool recordingHeld() const { return recordHeld_; }
    // A new run: its record starts with nothing held.
    void recordAfresh();

    int64_t SleepTime = 0;
    int64_t EndingMappingStillReceiveTime = INT64_MIN / 2;
    int64_t mappingTimeOutTime = 0;
    int64_t mobileStorageTotal = 0, mobileStorageUsed = 0;  // megabytes
    std::string IPSSID;

private:
    void tick(int64_t nowMs);
    void readPhoneStorage();
    void logEndedThreads();
    void holdRecordingOnAFullFile(int64_t nowMs);
    void stopTheScannerWhenPointsOutliveTheRun(int64_t nowMs);
    void readPhoneAddress();
    void checkNetwork();
    void checkChannel(int64_t nowMs);
    void showScannerStorage();
    void noticeASilentHeartbeat(int64_t nowMs);
    // Off the scanner's network: unbound, and the run's interface stopped.
    void leaveScannerNetwork();
    // The link reset of a dead channel.
    void resetLink();

    Parts p_;
    int64_t boundSinceMs_ = 0;  // the first tick that found the phone bound
    bool heartbeatSilent_ = false;
    // The record file's state: held since a failed write, retrying since the last retry.
    bool recordHeld_ = false, recordRetrying_ = false;
    int64_t recordHeldSinceMs_ = 0;
    uint64_t writtenAtRetry_ = 0;
    // The stop of this phone's run: pending since stopMs_, and whether it could not be sent.
    bool stopPending_ = false, stopUnsent_ = false;
    int64_t stopMs_ = 0;
};

}  // namespace tervalo::link
