#pragma once

#include <optional>
#include <string>

#include "location/geo_convert.hpp"

namespace tervalo::location {

// The map's RTK marker: it follows the NMEA latitude and longitude texts it is given (with
// their hemisphere letters, so that southern and western positions land where they are),
// converted to the datum of the map's tiles.
class MapMarker {
public:
    // The zoom the map centres at.
    static constexpr int CentreZoom = 15;

    std::string rtkLatitude, rtkLongitude;   // "ddmm.mmmm", "dddmm.mmmm"; empty: nothing shown
    std::string rtkNorthSouth, rtkEastWest;  // "N"/"S", "E"/"W"
    bool mapButtonStart = true;              // the map button has not centred the map yet
    bool tilesUseGcj02 = false;
    // Where the marker was last placed, in the tiles' datum; nothing before the first position.
    std::optional<LonLat> converted;

    // Each frame: with both texts, converts them and places the marker; a text that does not
    // convert leaves the marker where it was. True when the marker moved.
    bool Update();
    // The centre for the map (at CentreZoom), when both texts convert.
    std::optional<LonLat> MapLocationReset() const;
    // The same, the first time only.
    std::optional<LonLat> mapButtonClick();

private:
    std::optional<LonLat> convert() const;
};

}  // namespace tervalo::location
