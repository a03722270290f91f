#include "link/link_supervisor.hpp"

#include <cmath>
#include <cstdio>

#include "link/disk_space.hpp"
#include "link/point_cloud_renderer.hpp"
#include "logging/logger.hpp"

namespace tervalo::link {

ScannerStorageView scannerStorageView(float c, float size, float used, int lidarStatusWork) {
    ScannerStorageView v;
    const bool odd = std::fmod(c, 2.0f) == 1.0f;
    if (odd && lidarStatusWork == 2 && used != 0) {
        const float free = size - used;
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
        if (v.icon) {
            char title[64];
            std::snprintf(title, sizeof title, "%.1f G / %.1f G", static_cast<double>(used),
                          static_cast<double>(size));
            v.low = used, v.high = size, v.title = title;
        }
        return v;
    }
    v.icon = "icon/sdstorage_red";
    v.low = 0, v.high = 10, v.title = "--- G / --- G";
    return v;
}

std::string ssidScannerName(std::string_view name) {
    const size_t dash = name.find('-');
    if (dash == std::string_view::npos) return "Unknown";
    const std::string_view rest = name.substr(dash + 1);
    return std::string(rest.substr(0, rest.find_first_of("-\"")));
}

bool onScannerNetwork(std::string_view local, std::string_view scanner) {
    const size_t dot = scanner.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || local.empty()) return false;
    return local.find(scanner.substr(0, dot)) != std::string_view::npos;
}

void LinkSupervisor::update(int64_t nowMs) {
    if (nowMs - SleepTime > TickMs) tick(nowMs);
}

void LinkSupervisor::tick(int64_t nowMs) {
    PointCloudRenderer& l = link_;
    // 1. The phone's storage, where the app keeps its files.
    if (const auto space = disk_.queryDiskSpace(l.host_.appDataDir())) {
        mobileStorageTotal = space->totalMb;
        mobileStorageUsed = space->usedMb;
    }
    // 2. Threads that ended.
    if (!l.pointReceiver_.alive()) logging::info("[PCRLog]receiveThread Close");
    if (!l.poseReceiver_.alive()) logging::info("[PCRLog]receivePositionThread Close");
    if (!l.gnssReceiver_.alive()) logging::info("[PCRLog]receiveGPSMsgThread Close");
    if (l.ingest_.storageFull.exchange(false) && !l.recordFileFull) {
        logging::error(
            "[PCRError] the record file cannot grow (storage or file-size limit): point records "
            "are no longer written for this run");
        l.recordFileFull = true;
    }
    // 3. Points still arriving after a stop: stop the scanner again, at most every 8 s.
    if (!l.host_.isPlaying && l.pointCloudIsReceive &&
        nowMs - EndingMappingStillReceiveTime > StopTimeoutMs) {
        EndingMappingStillReceiveTime = nowMs;
        l.UDPSend2();
        l.pointCloudIsReceive = false;
        logging::info("ReceivePointCloud Timeout");
    }
    // 4. The phone's address; the streams' sender filter follows the scanner's address, which
    // the mesh mode changes.
    l.applyScannerAddress();
    const std::string address = l.network_.GetWifiIPAddress();
    l.LocalIPduan.set(address);
    logging::info("mobiIP:" + address);
    SleepTime = nowMs;
    // 5. On the scanner's network or not.
    checkNetwork();
    // 6. The command channel.
    checkChannel(nowMs);
    // 7. The scanner's storage.
    showScannerStorage();
}

void LinkSupervisor::checkNetwork() {
    PointCloudRenderer& l = link_;
    if (onScannerNetwork(l.LocalIPduan.get(), l.defaultIPString.get())) {
        l.host_.lidarStatusStandby();
        // A channel still counted as bound is checked (and torn down when dead) first; binding
        // next to it would let that tear-down close the new connection.
        if (l.AutoBind && l.deviceBind == 0) l.getIP();
        const std::string name = l.network_.GetWifiSSID();
        IPSSID = ssidScannerName(name);
        logging::info("[PCRUpdateLog] IPSSID : " + name);
        return;
    }
    if (l.host_.isPlaying) return;  // the lost-link countdown handles a run
    l.host_.lidarStatusStop();
    IPSSID = "N/A";
    l.deviceBind = 0;
    l.host_.viewerSDStatus2Alert = false;
    l.host_.scannerRunListCleared();
    l.host_.controlPointLabelIndex = 0;
    l.bagCount = 0;
    l.IPThreadRuning = false;
    l.reconnectMappingBool = false;
    l.channel_.stop(true);
    l.deviceDisconnected = true;
    l.host_.runStoppedInInterface();
    l.host_.deviceBindLogoChangeDiscon();
    logging::info("NetWork no exist");
}

void LinkSupervisor::checkChannel(int64_t nowMs) {
    PointCloudRenderer& l = link_;
    const bool alive = l.IsOnline();
    const bool playing = l.host_.isPlaying;
    if (alive && playing) {
        l.mappingTimeOutTimeBool = false;
        l.host_.lostLinkAlert(false, {});
    } else if (!alive && playing) {
        logging::info("IsOnline(tcpClient)Falseui.isPlayingTrue");
        if (!l.mappingTimeOutTimeBool) {
            mappingTimeOutTime = nowMs;
            l.mappingTimeOutTimeBool = true;
            l.host_.lostLinkAlert(true, "10");
            logging::info("mappingTimeOutTime" + std::to_string(l.clock_.unixMs()));
        } else {
            const int64_t left = 10 - (nowMs - mappingTimeOutTime) / 1000;
            l.host_.lostLinkAlert(true, std::to_string(left));
        }
        if (nowMs - mappingTimeOutTime > LostLinkMs) {
            logging::info("mappingTimeOutTime" + std::to_string(l.clock_.unixMs()));
            l.host_.lostLinkAlert(false, {});
            l.mappingTimeOutTimeBool = false;
            l.resetLink();
            l.deviceDisconnected = true;
            l.host_.runStoppedInInterface();
            logging::info("[PCRLog]TCP Unable when mapping,disC");
        }
    } else if (!alive && !playing && l.deviceBind == 1) {
        // A bound channel that died in standby. An unbound phone has no channel to lose: the
        // next tick binds again while AutoBind is set.
        l.resetLink();
        l.deviceDisconnected = true;
        l.host_.runStoppedInInterface();
        l.mappingTimeOutTimeBool = false;
        l.host_.lostLinkAlert(false, {});
        logging::info("[PCRLog]TCP Unable when standby,disC");
    }
}

void LinkSupervisor::showScannerStorage() {
    PointCloudRenderer& l = link_;
    const HeartbeatStatus s = l.status.get();
    const ScannerStorageView v =
        scannerStorageView(s.sdCardStatus, s.diskSize, s.diskUsed, l.lidarStatusWork);
    if (v.full) l.host_.sdSizeFullAlert();
    if (v.icon) l.host_.scannerStorage(*v.icon, v.low, v.high, v.title);
}

}  // namespace tervalo::link
