#include "link/link_supervisor.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "link/disk_space.hpp"
#include "logging/logger.hpp"

namespace tervalo::link {

ScannerStorageView scannerStorageView(float c, float size, float used, int lidarStatusWork) {
    ScannerStorageView v;
    // fmod keeps the sign, so a negative odd status gives -1 and does not count as odd here.
    const bool odd = std::fmod(c, 2.0f) == 1.0f;
    if (odd && lidarStatusWork == 2 && used != 0) {
        const float free = size - used;
        // With size 32 and used 26, the 6 left are under a fifth (6.4), so the icon is yellow.
        // With used 31.5 only 0.5 is left, which meets both tests, so the one-gigabyte test has to
        // come first to give red and the alert.
        if (free < 1) {
            v.full = true;
            v.icon = "icon/sdstorage_red";
        } else if (free < 0.2f * size) {
            v.icon = "icon/sdstorage_yellow";
        } else if (c == 1) {
            v.icon = "icon/sdstorage_green";
        } else if (c == 3) {
            v.icon = "icon/sdstorage_yellow";
        }
        // An odd status such as 5 with ample space matches no branch, so the icon stays unset and
        // the bar is not filled in.
        if (v.icon) {
            char title[64];
            std::snprintf(title, sizeof title, "%.1f G / %.1f G", static_cast<double>(used),
                          static_cast<double>(size));
            v.low = used, v.high = size, v.title = title;
        }
        return v;
    }
    // Reached for an even status, off the scanner's network, or with a used value of 0, which is
    // also what resetToUnknown() stores.
    v.icon = "icon/sdstorage_red";
    v.low = 0, v.high = 10, v.title = "--- G / --- G";
    return v;
}

std::string ssidScannerName(std::string_view name) {
    const size_t dash = name.find('-');
    if (dash == std::string_view::npos) return "Unknown";
    const std::string_view rest = name.substr(dash + 1);
    // "Scan-A12-5G" gives A12. When no second dash follows, the closing quote that GetWifiSSID()
    // puts around the name ends it instead.
    return std::string(rest.substr(0, rest.find_first_of("-\"")));
}

bool onScannerNetwork(std::string_view local, std::string_view scanner) {
    const size_t dot = scanner.rfind('.');
    // A dot at position 0 would leave an empty prefix, and find() reports an empty text as present
    // in any string.
    if (dot == std::string_view::npos || dot == 0 || local.empty()) return false;
    return local.find(scanner.substr(0, dot)) != std::string_view::npos;
}

void LinkSupervisor::update(int64_t nowMs) {
    // The comparison is strict, so a tick runs at 1501 ms, not at 1500. SleepTime then takes the
    // current time, so after a long pause one tick runs and missed ones are not made up.
    if (nowMs - SleepTime > TickMs) tick(nowMs);
}

void LinkSupervisor::tick(int64_t nowMs) {
    readPhoneStorage();
    logEndedThreads();
    holdRecordingOnAFullFile(nowMs);
    stopTheScannerWhenPointsOutliveTheRun(nowMs);
    readPhoneAddress();
    SleepTime = nowMs;
    checkNetwork();
    checkChannel(nowMs);
    noticeASilentHeartbeat(nowMs);
    showScannerStorage();
    p_.streams.sayHeldFailures();
}

// The last heartbeat's status (a run still being saved, say) must not outlive the heartbeat:
// once it has been silent too long nothing is known of the scanner.
void LinkSupervisor::noticeASilentHeartbeat(int64_t nowMs) {
    if (p_.state.deviceBind != 1) {
        boundSinceMs_ = nowMs;
        heartbeatSilent_ = false;
        return;
    }
    const int64_t last = std::max(p_.streams.lastHeartbeatReadMs(), boundSinceMs_);
    const bool silent = nowMs - last >= HeartbeatSilentMs;
    if (heartbeatSilent_ && !silent) logging::info("[PCRLog] the scanner's heartbeat is back");
    if (!silent || heartbeatSilent_) {
        heartbeatSilent_ = silent;
        return;
    }
    heartbeatSilent_ = true;
    p_.streams.status.update([](HeartbeatStatus& h) { h.resetToUnknown(); });
    logging::error("[PCRError] no heartbeat from the scanner for " +
                   std::to_string((nowMs - last) / 1000) + " s: its status is unknown");
}

// The phone's storage, where the app keeps its files.
void LinkSupervisor::readPhoneStorage() {
    if (const auto space = p_.disk.queryDiskSpace(p_.host.appDataDir())) {
        mobileStorageTotal = space->totalMb;
        mobileStorageUsed = space->usedMb;
    }
}

void LinkSupervisor::logEndedThreads() {
    if (!p_.streams.pointThreadAlive()) logging::info("[PCRLog]receiveThread Close");
    if (!p_.streams.poseThreadAlive()) logging::info("[PCRLog]receivePositionThread Close");
    if (!p_.streams.gnssThreadAlive()) logging::info("[PCRLog]receiveGPSMsgThread Close");
}

// A write that found no room holds the record: the points are shown and counted as not
// recorded. Every RecordRetryMs the next datagrams try the file again; a write that works then
// ends the hold, one that fails holds it again. The records already in the file stay whole.
void LinkSupervisor::holdRecordingOnAFullFile(int64_t nowMs) {
    TelemetryStreams& streams = p_.streams;
    const uint64_t written = streams.pointCounters().records.recordsWritten.load();
    if (streams.takeStorageFull()) {
        if (!recordHeld_) {
            logging::error(
                "[PCRError] the record file cannot grow (storage or file-size limit): point "
                "records are not written until it has room again");
        }
        recordHeld_ = true;
        recordRetrying_ = false;
        recordHeldSinceMs_ = nowMs;
        streams.recordFileFull = true;
        return;
    }
    if (!recordHeld_) return;
    if (recordRetrying_ && written > writtenAtRetry_) {
        logging::info("[PCRLog] the record file grows again: point records are written");
        recordHeld_ = recordRetrying_ = false;
        return;
    }
    if (!recordRetrying_ && nowMs - recordHeldSinceMs_ >= RecordRetryMs) {
        recordRetrying_ = true;
        writtenAtRetry_ = written;
        streams.recordFileFull = false;  // the next datagram tries the file again
    }
}

void LinkSupervisor::recordAfresh() {
    recordHeld_ = recordRetrying_ = false;
    p_.streams.takeStorageFull();
    p_.streams.recordFileFull = false;
}

void LinkSupervisor::stopSent(bool delivered, int64_t nowMs) {
    stopPending_ = true;
    stopUnsent_ = !delivered;
    stopMs_ = nowMs;
    // The stopped run's heartbeat does not hand it back to this phone.
    p_.streams.reconnectMappingBool = true;
    if (!delivered)
        logging::error("[PCRError] the stop could not be sent: it goes again once bound");
}

void LinkSupervisor::runStarts() {
    stopPending_ = stopUnsent_ = false;
    recordAfresh();
}

// Points still arriving after a stop: stop the scanner again, at most every 8 s; a stop that
// could not be sent goes as soon as the link is bound again. A heartbeat read after the stop
// that says the run is closed ends the stop.
void LinkSupervisor::stopTheScannerWhenPointsOutliveTheRun(int64_t nowMs) {
    if (stopPending_ && p_.streams.lastHeartbeatReadMs() > stopMs_ &&
        p_.streams.status.get().pcdIsSave == "PCDOK") {
        stopPending_ = stopUnsent_ = false;
        logging::info("[PCRLog] the scanner closed the stopped run");
    }
    if (p_.host.run.isPlaying) return;
    const bool resend = stopUnsent_ && p_.state.deviceBind == 1 && p_.commands.isOnline();
    if (!resend && (!p_.streams.pointCloudIsReceive ||
                    nowMs - EndingMappingStillReceiveTime <= StopTimeoutMs)) {
        return;
    }
    EndingMappingStillReceiveTime = nowMs;
    const bool sent = p_.commands.killProcess();
    if (stopPending_) stopUnsent_ = !sent;
    p_.streams.pointCloudIsReceive = false;
    logging::info(resend ? "[PCRLog] the stop sent again after the rebind"
                         : "ReceivePointCloud Timeout");
}

// The phone's address; the streams' sender filter follows the scanner's address, which the
// mesh mode changes.
void LinkSupervisor::readPhoneAddress() {
    p_.streams.followScannerAddress(p_.state.defaultIPString.get());
    const std::string address = p_.network.GetWifiIPAddress();
    p_.state.LocalIPduan.set(address);
    logging::info("mobiIP:" + address);
}

void LinkSupervisor::checkNetwork() {
    LinkState& s = p_.state;
    if (onScannerNetwork(s.LocalIPduan.get(), s.defaultIPString.get())) {
        s.lidarStatusWork = 2;
        p_.host.lidarStatusStandby();
        // A channel still counted as bound is checked (and torn down when dead) first; binding
        // next to it would let that tear-down close the new connection.
        if (s.AutoBind && s.deviceBind == 0) p_.commands.bind();
        const std::string name = p_.network.GetWifiSSID();
        IPSSID = ssidScannerName(name);
        logging::info("[PCRUpdateLog] IPSSID : " + name);
        return;
    }
    if (p_.host.run.isPlaying) return;  // the lost-link countdown handles a run
    leaveScannerNetwork();
}

void LinkSupervisor::leaveScannerNetwork() {
    LinkState& s = p_.state;
    s.lidarStatusWork = 1;
    p_.host.lidarStatusStop();
    IPSSID = "N/A";
    s.deviceBind = 0;
    p_.host.reported.viewerSDStatus2Alert = false;
    p_.host.scannerRunListCleared();
    s.bagCount = 0;
    p_.streams.reconnectMappingBool = stopPending_;  // a stopped run is not taken over again
    s.endConnection();
    p_.channel.stop(true);
    s.deviceDisconnected = true;
    p_.host.runStoppedInInterface();
    p_.host.deviceBindLogoChangeDiscon();
    logging::info("NetWork no exist");
}

void LinkSupervisor::checkChannel(int64_t nowMs) {
    LinkState& s = p_.state;
    LinkHost& host = p_.host;
    const bool alive = p_.commands.isOnline();
    const bool playing = host.run.isPlaying;
    if (alive && playing) {
        s.mappingTimeOutTimeBool = false;
        host.lostLinkAlert(false, {});
    } else if (!alive && playing) {
        logging::info("IsOnline(tcpClient)Falseui.isPlayingTrue");
        if (!s.mappingTimeOutTimeBool) {
            mappingTimeOutTime = nowMs;
            s.mappingTimeOutTimeBool = true;
            host.lostLinkAlert(true, "10");
            logging::info("mappingTimeOutTime" + std::to_string(p_.clock.unixMs()));
        } else {
            const int64_t left = 10 - (nowMs - mappingTimeOutTime) / 1000;
            host.lostLinkAlert(true, std::to_string(left));
        }
        if (nowMs - mappingTimeOutTime > LostLinkMs) {
            logging::info("mappingTimeOutTime" + std::to_string(p_.clock.unixMs()));
            host.lostLinkAlert(false, {});
            s.mappingTimeOutTimeBool = false;
            resetLink();
            s.deviceDisconnected = true;
            host.runEndedByTheLostLink();
            logging::info("[PCRLog]TCP Unable when mapping,disC");
        }
    } else if (!alive && !playing && s.deviceBind == 1) {
        // A bound channel that died in standby. An unbound phone has no channel to lose: the
        // next tick binds again while AutoBind is set.
        resetLink();
        s.deviceDisconnected = true;
        host.runStoppedInInterface();
        s.mappingTimeOutTimeBool = false;
        host.lostLinkAlert(false, {});
        logging::info("[PCRLog]TCP Unable when standby,disC");
    }
}

void LinkSupervisor::resetLink() {
    LinkState& s = p_.state;
    p_.replies.instaCTbool = true;
    s.endConnection();
    p_.channel.closeSocket();
    p_.host.deviceIdentity("Unknown Device", "N/A");
    p_.host.deviceFigure("nullObject");
    s.deviceObjModel = 0;
    p_.streams.status.update([](HeartbeatStatus& h) { h.deviceCPUTemperature = 0; });
    s.deviceBind = 0;
    p_.host.reported.viewerSDStatus2Alert = false;
    p_.host.scannerRunListCleared();
    s.bagCount = 0;
    p_.streams.reconnectMappingBool = stopPending_;  // a stopped run is not taken over again
    p_.channel.stop(true);
    p_.streams.status.update([](HeartbeatStatus& h) { h.insta360Status = 0; });
}

void LinkSupervisor::showScannerStorage() {
    const HeartbeatStatus h = p_.streams.status.get();
    const ScannerStorageView v =
        scannerStorageView(h.sdCardStatus, h.diskSize, h.diskUsed, p_.state.lidarStatusWork);
    if (v.full) p_.host.sdSizeFullAlert();
    if (v.icon) p_.host.scannerStorage(*v.icon, v.low, v.high, v.title);
}

}  // namespace tervalo::link
