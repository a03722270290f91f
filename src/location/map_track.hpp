#pragma once

#include <vector>

#include "location/geo_convert.hpp"
#include "location/map_viewport.hpp"

namespace tervalo::location {

// A saved run's trajectory on the map: its WGS-84 positions, and the same in the datum of the
// map's tiles by the markers' rule (shifted to GCJ-02 only for GCJ-02 tiles, only inside China).
class MapTrack {
public:
    // A new trajectory (empty: none), converted for the tiles' datum.
    void set(std::vector<LonLat> wgs84, bool tilesUseGcj02);
    // The tiles' datum changed: converted again. True when it did change.
    bool useGcj02(bool tilesUseGcj02);

    bool empty() const { return converted_.empty(); }
    const std::vector<LonLat>& wgs84() const { return wgs84_; }
    const std::vector<LonLat>& converted() const { return converted_; }

    // Centres the view on the trajectory at the zoom that shows it whole with a margin (at most
    // the viewport's closest, for a run that stood still); false without one or in a view of no
    // size yet.
    bool fit(MapViewport& viewport) const;

private:
    void convert();

    std::vector<LonLat> wgs84_, converted_;
    bool gcj02_ = false;
};

}  // namespace tervalo::location
