#pragma once

#include <string>
#include <string_view>

namespace tervalo::sim {

// What the heartbeat reports. Sensor codes of 6 and more mean a sub-camera is attached; an odd
// SD status means a usable card.
struct ScannerStatus {
    int sensor = 5;    // lidar and camera work
    int scanMode = 1;  // 0 outdoor, 1 normal, 2 degenerate, as SCANMODE sets it
    double cpuTemperature = 45.5;
    double diskSizeG = 59.6;
    double diskUsedG = 12.3;
    int sdStatus = 1;
    bool runOpen = false;  // a run is in progress or being saved
};

// sensor/scanmode/cpuTemp/diskSize/diskUsed/sdStatus/PCDOK, e.g. 5/1/45.5/59.6/12.3/1/PCDOK;
// PCDNOOK while a run is open. Numbers carry one decimal, with a point whatever the locale.
std::string heartbeatText(const ScannerStatus& status);

// The reply that follows "OK" to a bind: model@firmware&serial.
std::string deviceInformation(std::string_view model, std::string_view firmware,
                              std::string_view serial);

}  // namespace tervalo::sim
