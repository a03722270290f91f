#pragma once

#include <vector>

#include "location/web_mercator.hpp"

namespace tervalo::location {

// What a tiled map shows in a view of some pixels: the centre in tile units of the zoom's
// whole level, a continuous zoom (a pinch or the wheel goes between levels; the tiles of the
// nearest level below are drawn scaled), panning by pixels, and the tiles that cover the view.
class MapViewport {
public:
    static constexpr double TileSize = 256;
    static constexpr double MinZoom = 1;
    static constexpr double MaxZoom = 19;

    void setSize(double width, double height);
    void centreOn(LonLat at, double zoom);
    // Moves what is shown by the drag's pixels (a drag to the right shows what is west).
    void pan(double dx, double dy);
    // Zooms by `steps` levels keeping the position under (px, py) where it is.
    void zoomAt(double steps, double px, double py);

    double zoom() const { return zoom_; }
    int tileZoom() const;
    LonLat centre() const;
    double width() const { return width_; }
    double height() const { return height_; }

    struct Pixel {
        double x = 0, y = 0;
    };
    Pixel pixelOf(LonLat at) const;
    LonLat positionAt(double px, double py) const;

    struct Tile {
        TileIndex index;  // the column wrapped into the world
        double x = 0, y = 0, size = 0;
    };
    // The tiles that cover the view; rows outside the world are left out.
    std::vector<Tile> visibleTiles() const;

private:
    double scale() const;  // pixels per tile of tileZoom()

    double width_ = 0, height_ = 0;
    double zoom_ = 2;
    TilePoint centre_{2, 2};  // at zoom_'s whole level, tileZoom()
};

}  // namespace tervalo::location
