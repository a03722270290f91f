#pragma once

#include <string>

namespace tervalo {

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
    void resetToUnknown() {
        deviceSensorStatus = 0, sdCardStatus = 0, insta360Status = 0;
        diskUsed = 0, diskSize = 0, deviceCPUTemperature = 0;
        pcdIsSave = "PCDOK";
    }
};

}  // namespace tervalo
