#pragma once

#include "location/geo_convert.hpp"

namespace tervalo::location {

// Web Mercator (XYZ tiles): at zoom z the world is 2^z by 2^z tiles of 256 pixels, x growing
// east from longitude -180 and y growing south from latitude 85.0511.
inline constexpr double MaxMercatorLatitude = 85.0511287798066;
inline constexpr int MaxTileZoom = 22;

// A position in tile units at a zoom (whole part: the tile, fraction: where in it). Latitudes
// beyond the projection's limit are held at it, longitudes wrap into [-180, 180).
struct TilePoint {
    double x = 0;
    double y = 0;
};

TilePoint tilePoint(LonLat position, int zoom);
// The inverse: the position at tile coordinates (x, y) of a zoom; (0, 0) is the north-west corner.
LonLat tilePosition(TilePoint point, int zoom);
// The tile holding a position: its column and row, each in 0 to 2^zoom - 1.
struct TileIndex {
    int x = 0;
    int y = 0;
    int zoom = 0;
};
TileIndex tileOf(LonLat position, int zoom);
// A column wrapped into the world (the map pans round the antimeridian); rows do not wrap.
int wrapTileColumn(int x, int zoom);

}  // namespace tervalo::location
