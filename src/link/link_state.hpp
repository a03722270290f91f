#pragma once

#include <cstdint>
#include <optional>

#include "common/shared_text.hpp"
#include "common/version.hpp"

namespace tervalo::link {

// The bind and connection state of the link, owned by the main thread: only it writes these
// fields. The command channel's thread reports what it saw (connected, bound, unbound) as events
// that carry the connection they came from; the main thread applies them in order, and ignores
// those of a connection it has since ended, so that a reset of the link and a late reply of the
// old connection end in one state whichever comes first.
class LinkState {
public:
    // A bind begins: the connection the command channel's events will name.
    uint64_t beginConnection() { return ++connection_; }
    // The link was reset or stopped: events of the connection that was current are stale.
    void endConnection() { ++connection_; }
    bool current(uint64_t connection) const { return connection == connection_; }

    // The events, each applied only when it comes from the current connection; they return
    // whether it was applied.
    bool connected(uint64_t connection) {
        if (!current(connection)) return false;
        deviceDisconnected = false;
        return true;
    }
    bool bindAccepted(uint64_t connection) {
        if (!current(connection)) return false;
        mappingTimeOutTimeBool = false;
        deviceDisconnected = false;
        deviceBind = 1;
        return true;
    }
    // The bind failed, or the channel saw the user's unbind.
    bool unbound(uint64_t connection) {
        if (!current(connection)) return false;
        deviceBind = 0;
        return true;
    }
    // The channel refused the user's unbind during a run.
    bool unbindRefused(uint64_t connection) { return connected(connection); }

    // The scanner's address (the mesh mode changes it) and the phone's, read by the command
    // channel's thread.
    SharedText defaultIPString;
    SharedText LocalIPduan;

    int deviceBind = 0;                   // 1: bound
    bool deviceDisconnected = false;      // the phone unbound, or lost the link
    bool AutoBind = true;                 // the supervision binds while unbound
    bool mappingTimeOutTimeBool = false;  // the lost-link countdown runs
    int lidarStatusWork = 1;              // 2 on the scanner's network, 1 not
    int deviceObjModel = 0;               // 1 orbisk, 2 kestra
    std::optional<Version> deviceFirmwareVersionNum;
    int bagCount = 0;              // runs on the scanner's card
    int64_t currentTimestamp = 0;  // Unix milliseconds, each frame

private:
    uint64_t connection_ = 0;
};

}  // namespace tervalo::link
