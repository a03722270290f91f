/*
 * Maps between positions, view pixels and map tiles. The centre is held in tile units of the whole
 * zoom level, and the fraction of the zoom only stretches the tiles through scale(). A zoom change
 * can alter the whole level and with it the centre's units, so centreOn and zoomAt recompute the
 * centre after setting the zoom.
 */
#include "location/map_viewport.hpp"

#include <algorithm>
#include <cmath>

namespace tervalo::location {

void MapViewport::setSize(double width, double height) {
    width_ = std::max(0.0, width);
    height_ = std::max(0.0, height);
}

int MapViewport::tileZoom() const { return static_cast<int>(std::floor(zoom_)); }

// At zoom 15.5 the level 15 tiles are drawn about 1.41 times TileSize.
double MapViewport::scale() const { return TileSize * std::exp2(zoom_ - tileZoom()); }

void MapViewport::centreOn(LonLat at, double zoom) {
    zoom_ = std::clamp(zoom, MinZoom, MaxZoom);
    centre_ = tilePoint(at, tileZoom());
}

LonLat MapViewport::centre() const { return tilePosition(centre_, tileZoom()); }

void MapViewport::pan(double dx, double dy) {
    const double n = std::exp2(tileZoom());
    // Columns wrap round the world and rows stop at its edges. fmod keeps the sign, so with n = 4
    // a centre at -0.5 needs n added to become 3.5.
    centre_.x = std::fmod(centre_.x - dx / scale(), n);
    if (centre_.x < 0) centre_.x += n;
    centre_.y = std::clamp(centre_.y - dy / scale(), 0.0, n);
}

void MapViewport::zoomAt(double steps, double px, double py) {
    // Read before the zoom changes, since positionAt depends on the old scale and centre.
    const LonLat under = positionAt(px, py);
    zoom_ = std::clamp(zoom_ + steps, MinZoom, MaxZoom);
    // The position under the pointer stays there: the centre is where it is less that offset.
    const TilePoint p = tilePoint(under, tileZoom());
    centre_ = {p.x - (px - width_ / 2) / scale(), p.y - (py - height_ / 2) / scale()};
    const double n = std::exp2(tileZoom());
    centre_.x = std::fmod(centre_.x + n, n);
    centre_.y = std::clamp(centre_.y, 0.0, n);
}

MapViewport::Pixel MapViewport::pixelOf(LonLat at) const {
    const TilePoint p = tilePoint(at, tileZoom());
    const double n = std::exp2(tileZoom());
    // The nearest copy of the world: a marker across the antimeridian stays near the centre.
    double dx = p.x - centre_.x;
    // With n = 4, a marker at 3.9 and the centre at 0.1, dx goes from 3.8 to -0.2.
    if (dx > n / 2) dx -= n;
    if (dx < -n / 2) dx += n;
    return {width_ / 2 + dx * scale(), height_ / 2 + (p.y - centre_.y) * scale()};
}

LonLat MapViewport::positionAt(double px, double py) const {
    return tilePosition(
        {centre_.x + (px - width_ / 2) / scale(), centre_.y + (py - height_ / 2) / scale()},
        tileZoom());
}

std::vector<MapViewport::Tile> MapViewport::visibleTiles() const {
    std::vector<Tile> tiles;
    const double s = scale();
    const int z = tileZoom();
    const int n = 1 << z;
    const double left = centre_.x - width_ / 2 / s;
    const double top = centre_.y - height_ / 2 / s;
    const int x0 = static_cast<int>(std::floor(left));
    // Rows are cut to 0 to n - 1, while columns may run past either edge.
    const int y0 = std::max(0, static_cast<int>(std::floor(top)));
    const int x1 = static_cast<int>(std::floor(centre_.x + width_ / 2 / s));
    const int y1 = std::min(n - 1, static_cast<int>(std::floor(centre_.y + height_ / 2 / s)));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            // The tile's column is wrapped but its pixel offset uses the unwrapped x, so repeated
            // copies of the world lie side by side.
            tiles.push_back({{wrapTileColumn(x, z), y, z}, (x - left) * s, (y - top) * s, s});
        }
    }
    return tiles;
}

}  // namespace tervalo::location
