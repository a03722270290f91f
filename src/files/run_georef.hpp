#pragma once

#include <string>
#include <vector>

#include "georef/map_fit.hpp"

namespace tervalo::files {

// A run's path record file as the scanner's poses (its frame: right-handed, z up).
std::vector<georef::ScannerPose> scannerPoses(const std::string& pathRecordBytes);

// Fits the map frame of a recorded run to the fixes of its NMEA record (RunPaths). A run
// without one (recorded before the record existed, or with no GNSS) is refused with "no
// GNSS record", and a record or path that cannot be read with the reason.
georef::FitReport georeferenceRun(const std::string& appDataFolder, const std::string& runName,
                                  const georef::FitSettings& settings);

}  // namespace tervalo::files
