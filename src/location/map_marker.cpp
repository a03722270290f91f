/*
 * Converts the marker's current texts afresh on each call; only Update stores the result, while
 * the centring calls just return it.
 */
#include "location/map_marker.hpp"

namespace tervalo::location {

std::optional<LonLat> MapMarker::convert() const {
    if (rtkLatitude.empty() || rtkLongitude.empty()) return std::nullopt;
    const std::optional<double> lat = latitudeConvert(rtkLatitude);
    const std::optional<double> lon = longitudeConvert(rtkLongitude);
    if (!lat || !lon) return std::nullopt;
    return mapPosition(signedDegrees(*lon, rtkEastWest), signedDegrees(*lat, rtkNorthSouth),
                       tilesUseGcj02);
}

bool MapMarker::Update() {
    const std::optional<LonLat> at = convert();
    if (!at) return false;
    // The comparison is exact, so a change of the tiles' datum that shifts the position also
    // counts as a move.
    const bool moved =
        !converted || converted->longitude != at->longitude || converted->latitude != at->latitude;
    converted = at;
    return moved;
}

std::optional<LonLat> MapMarker::MapLocationReset() const { return convert(); }

std::optional<LonLat> MapMarker::mapButtonClick() {
    if (!mapButtonStart) return std::nullopt;
    const std::optional<LonLat> at = convert();
    // Cleared only on success, so a click before there is a position does not use up the one
    // centring.
    if (at) mapButtonStart = false;
    return at;
}

}  // namespace tervalo::location
