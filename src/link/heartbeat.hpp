#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tervalo::link {

// The scanner's status as its heartbeat reports it.
struct HeartbeatStatus {
    float deviceSensorStatus = -1;  // "B" reads as 5; 6 or more: the sub-camera is attached
    float deviceScanMode = -1;      // 0 outdoor, 1 normal, 2 degenerate; "R" reads as -1
    float deviceCPUTemperature = 0;
    float diskSize = 0;  // gigabytes
    float diskUsed = 0;
    float sdCardStatus = 0;  // 0 no card; odd values: a usable card
    std::string pcdIsSave = "PCDOK";
    float sdCardStatusBefore = 0;
    int insta360Status = 0;

    // Nothing known: after a heartbeat that could not be read. The scan mode and the previous
    // card status are kept.
    void resetToUnknown();
};

// What one heartbeat changed beyond the stored fields.
struct HeartbeatEvents {
    bool cardRemoved = false;    // the card status went from 1 to 0
    bool runInProgress = false;  // the save status says the scanner runs or saves a run
};

// Stores the seven "/"-separated fields of a heartbeat (empty fields dropped; more ignored;
// numbers with "." as decimal separator; a field with "M" is megabytes) into `status`, field by
// field. Returns the error of a heartbeat that cannot be read; the fields stored before the
// failing one keep their new values (the caller then resets to unknown).
std::optional<std::string> applyHeartbeat(std::string_view text, HeartbeatStatus& status,
                                          HeartbeatEvents& events);

}  // namespace tervalo::link
