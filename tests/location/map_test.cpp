/*
 * Checks the two halves of the map without a window: the marker, which turns receiver texts into a
 * position in the tiles' datum, and the viewport, which maps positions to pixels and picks the
 * tiles to draw. The marker is fed by assigning its text fields and then calling Update, which
 * reports whether the marker moved. The viewport is given its size and a centre before pixels are
 * asked for, and its checks build on the state the earlier ones left.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "location/map_marker.hpp"
#include "location/map_viewport.hpp"

namespace tervalo::location {
namespace {

TEST(MapMarkerTest, PlacesTheMarkerWithItsHemisphereInTheTilesDatum) {
    struct Case {
        const char* name;
        const char *lat, *ns, *lon, *ew;
        bool gcj;
        double wantLon, wantLat;
    };
    // The last two rows lie outside the area that GCJ-02 shifts, so only the hemisphere letter
    // alters them: 33 + 52.128 / 60 = 33.8688 becomes negative for S.
    const Case cases[] = {
        {"north-east", "3954.5400", "N", "11623.8200", "E", false, 116.397, 39.909},
        {"GCJ-02 tiles in China", "3954.5400", "N", "11623.8200", "E", true, 116.403244, 39.910403},
        {"south-east", "3352.1280", "S", "15112.5580", "E", true, 151.2093, -33.8688},
        {"north-west", "4042.7680", "N", "07400.3600", "W", true, -74.006, 40.7128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapMarker marker;
        marker.tilesUseGcj02 = c.gcj;
        EXPECT_FALSE(marker.Update()) << "no texts yet";
        marker.rtkLatitude = c.lat;
        marker.rtkNorthSouth = c.ns;
        marker.rtkLongitude = c.lon;
        marker.rtkEastWest = c.ew;
        EXPECT_TRUE(marker.Update());
        ASSERT_TRUE(marker.converted);
        EXPECT_NEAR(marker.converted->longitude, c.wantLon, 1e-6);
        EXPECT_NEAR(marker.converted->latitude, c.wantLat, 1e-6);
        EXPECT_FALSE(marker.Update()) << "the same texts do not move it";
    }
}

TEST(MapMarkerTest, BadTextsKeepTheMarkerAndTheMapButtonCentresOnce) {
    MapMarker marker;
    EXPECT_FALSE(marker.mapButtonClick()) << "nothing to centre on";
    EXPECT_TRUE(marker.mapButtonStart) << "kept for the first press with a position";
    marker.rtkLatitude = "4630.0000";
    marker.rtkLongitude = "00730.0000";
    marker.Update();
    marker.rtkLatitude = "46x0";
    EXPECT_FALSE(marker.Update());
    EXPECT_NEAR(marker.converted->latitude, 46.5, 1e-9);
    EXPECT_FALSE(marker.MapLocationReset());
    // No Update runs between mending the text and the press, and the press still yields a
    // position. No hemisphere letters were set, so 00730.0000 reads as +7.5.
    marker.rtkLatitude = "4630.0000";
    const auto first = marker.mapButtonClick();
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->longitude, 7.5, 1e-9);
    EXPECT_FALSE(marker.mapButtonClick());
    EXPECT_TRUE(marker.MapLocationReset()) << "the reset button centres every time";
}

TEST(MapViewportTest, PanZoomAndTheTilesThatCoverTheView) {
    MapViewport view;
    view.setSize(800, 600);
    const LonLat beijing{116.397, 39.909};
    view.centreOn(beijing, 15);
    const MapViewport::Pixel middle = view.pixelOf(beijing);
    EXPECT_NEAR(middle.x, 400, 1e-6);
    EXPECT_NEAR(middle.y, 300, 1e-6);

    // A drag moves what is under the pointer with it.
    const LonLat under = view.positionAt(100, 100);
    view.pan(50, -20);
    const MapViewport::Pixel moved = view.pixelOf(under);
    EXPECT_NEAR(moved.x, 150, 1e-6);
    EXPECT_NEAR(moved.y, 80, 1e-6);

    // Zooming keeps the position under the pointer, across a level and between levels.
    for (const double steps : {0.5, 1.0, -2.25}) {
        // Taken afresh for each step, so rounding in one step does not add to the next check.
        const LonLat point = view.positionAt(620, 410);
        view.zoomAt(steps, 620, 410);
        const MapViewport::Pixel p = view.pixelOf(point);
        EXPECT_NEAR(p.x, 620, 1e-5);
        EXPECT_NEAR(p.y, 410, 1e-5);
    }
    view.zoomAt(100, 0, 0);
    EXPECT_EQ(view.zoom(), MapViewport::MaxZoom);

    // The tiles cover the view without gaps or repeats.
    view.centreOn(beijing, 15.5);
    std::set<std::pair<int, int>> seen;
    double covered = 0;
    for (const MapViewport::Tile& t : view.visibleTiles()) {
        EXPECT_EQ(t.index.zoom, 15);
        EXPECT_TRUE(seen.insert({t.index.x, t.index.y}).second);
        // Tiles at the rim can overhang the view, so each is clipped to 800 by 600 before its area
        // is added. A tile wholly outside on one axis would add a negative area and upset the sum.
        const double w = std::min(t.x + t.size, 800.0) - std::max(t.x, 0.0);
        const double h = std::min(t.y + t.size, 600.0) - std::max(t.y, 0.0);
        covered += w * h;
    }
    EXPECT_NEAR(covered, 800.0 * 600.0, 1e-6);

    // Across the antimeridian the columns wrap; above the world no rows are drawn.
    view.centreOn({180, 85}, 2);
    // Zoom 2 has columns 0 to 3, and the view centred on the antimeridian shows column 3 with
    // column 0 to its right.
    for (const MapViewport::Tile& t : view.visibleTiles()) {
        EXPECT_GE(t.index.x, 0);
        EXPECT_LT(t.index.x, 4);
        EXPECT_GE(t.index.y, 0);
    }
}

}  // namespace
}  // namespace tervalo::location
