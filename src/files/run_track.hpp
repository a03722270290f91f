#pragma once

#include <string>
#include <vector>

#include "files/export_formats.hpp"
#include "georef/map_fit.hpp"

namespace tervalo::files {

// The trajectory of a georeferenced run as the map draws it: its path records taken by the fit
// into the fit's CRS (in double) and back to WGS-84 degrees, the positions `--path geojson`
// writes. Empty for a run the fit refused or without a path record; why in `error`.
std::vector<exportformat::PathLatLon> runTrack(const std::string& appDataFolder,
                                               const std::string& runName,
                                               const georef::FitReport& fit,
                                               std::string* error = nullptr);

}  // namespace tervalo::files
