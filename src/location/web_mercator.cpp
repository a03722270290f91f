/*
 * Converts between degrees and tile units of a zoom. All the functions take the world's width from
 * one helper, which holds the zoom between 0 and the largest one, so they agree even for a zoom
 * outside that range.
 */
#include "location/web_mercator.hpp"

#include <algorithm>
#include <cmath>

namespace tervalo::location {

namespace {
double worldTiles(int zoom) { return std::ldexp(1.0, std::clamp(zoom, 0, MaxTileZoom)); }
}  // namespace

TilePoint tilePoint(LonLat position, int zoom) {
    const double n = worldTiles(zoom);
    double lon = std::fmod(position.longitude + 180.0, 360.0);
    // fmod keeps the sign: longitude -190 gives -10, which becomes 350.
    if (lon < 0) lon += 360.0;
    const double lat = std::clamp(position.latitude, -MaxMercatorLatitude, MaxMercatorLatitude);
    const double r = lat * pi / 180.0;
    const double y = (1.0 - std::log(std::tan(r) + 1.0 / std::cos(r)) / pi) / 2.0;
    return {lon / 360.0 * n, y * n};
}

LonLat tilePosition(TilePoint point, int zoom) {
    const double n = worldTiles(zoom);
    const double lon = point.x / n * 360.0 - 180.0;
    const double lat = std::atan(std::sinh(pi * (1.0 - 2.0 * point.y / n))) * 180.0 / pi;
    return {lon, lat};
}

TileIndex tileOf(LonLat position, int zoom) {
    const TilePoint p = tilePoint(position, zoom);
    // Rounding at the southern limit could give a row equal to the tile count, hence the clamp.
    const int last = static_cast<int>(worldTiles(zoom)) - 1;
    return {std::clamp(static_cast<int>(std::floor(p.x)), 0, last),
            std::clamp(static_cast<int>(std::floor(p.y)), 0, last),
            std::clamp(zoom, 0, MaxTileZoom)};
}

int wrapTileColumn(int x, int zoom) {
    const int n = static_cast<int>(worldTiles(zoom));
    // The remainder may be negative: at zoom 2, column -1 gives -1 and becomes 3.
    const int r = x % n;
    return r < 0 ? r + n : r;
}

}  // namespace tervalo::location
