#pragma once

#include <optional>
#include <string_view>

namespace tervalo::georef {

// The position of one GGA sentence. Heights are the receiver's: `altitude` above mean sea level
// (its geoid), `geoidSeparation` the geoid above the WGS-84 ellipsoid.
struct GgaFix {
    double utcSeconds = 0;  // since midnight
    double latitude = 0;    // degrees, north positive
    double longitude = 0;   // degrees, east positive
    int quality = 0;        // 0 none, 1 GPS, 2 DGPS, 4 RTK fixed, 5 RTK float, ...
    double altitude = 0;
    double geoidSeparation = 0;
};

// Nothing when the text is not a whole GGA sentence with a position: its checksum (when it
// has one) must match, the latitude, longitude, quality and altitude must read.
std::optional<GgaFix> parseGgaFix(std::string_view sentence);

}  // namespace tervalo::georef
