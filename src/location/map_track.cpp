#include "location/map_track.hpp"

#include <algorithm>
#include <cmath>

namespace tervalo::location {

void MapTrack::set(std::vector<LonLat> wgs84, bool tilesUseGcj02) {
    wgs84_ = std::move(wgs84);
    gcj02_ = tilesUseGcj02;
    convert();
}

bool MapTrack::useGcj02(bool tilesUseGcj02) {
    if (tilesUseGcj02 == gcj02_) return false;
    gcj02_ = tilesUseGcj02;
    convert();
    return !converted_.empty();
}

void MapTrack::convert() {
    converted_.clear();
    converted_.reserve(wgs84_.size());
    for (const LonLat& p : wgs84_) {
        converted_.push_back(mapPosition(p.longitude, p.latitude, gcj02_));
    }
}

bool MapTrack::fit(MapViewport& viewport) const {
    if (converted_.empty() || viewport.width() <= 0 || viewport.height() <= 0) return false;
    // The bounds in tile units of zoom 0 (one tile for the world), where the view's pixels
    // scale by 2^zoom.
    double x0 = 1, y0 = 1, x1 = 0, y1 = 0;
    for (const LonLat& p : converted_) {
        const TilePoint t = tilePoint(p, 0);
        x0 = std::min(x0, t.x), x1 = std::max(x1, t.x);
        y0 = std::min(y0, t.y), y1 = std::max(y1, t.y);
    }
    const TilePoint middle{(x0 + x1) / 2, (y0 + y1) / 2};
    // The trajectory takes at most four fifths of the view each way.
    const double span = std::max((x1 - x0) / viewport.width(), (y1 - y0) / viewport.height());
    const double zoom =
        span > 0 ? std::log2(0.8 / (span * MapViewport::TileSize)) : MapViewport::MaxZoom;
    viewport.centreOn(tilePosition(middle, 0), zoom);
    return true;
}

}  // namespace tervalo::location
