// The map marker's NMEA texts: any latitude, longitude and hemisphere texts convert to a
// position on the globe or leave the marker where it was, in either datum.
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "location/map_marker.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tervalo;
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    // Fields separated by commas, as in the sentence: latitude, N/S, longitude, E/W.
    std::string fields[4];
    size_t field = 0;
    for (const char c : all) {
        if (c == ',') {
            if (++field == 4) break;
        } else {
            fields[field] += c;
        }
    }
    for (const bool gcj : {false, true}) {
        location::MapMarker marker;
        marker.tilesUseGcj02 = gcj;
        marker.rtkLatitude = fields[0];
        marker.rtkNorthSouth = fields[1];
        marker.rtkLongitude = fields[2];
        marker.rtkEastWest = fields[3];
        marker.Update();
        if (!marker.converted) continue;
        const location::LonLat at = *marker.converted;
        if (!std::isfinite(at.latitude) || !std::isfinite(at.longitude)) std::abort();
        if (std::abs(at.latitude) > 91 || std::abs(at.longitude) > 181) std::abort();
    }
    return 0;
}
