#include <gtest/gtest.h>

#include "link/point_cloud_renderer.hpp"
#include "ui/element_names.hpp"
#include "ui_test_support.hpp"

namespace tervalo::ui::testing {
namespace {

class MapScreenTest : public UiTest {
protected:
    MapScreen& map = ui.map();
    void gga(const std::string& sentence) {
        h.link->streams().receveGPSString.set(sentence);
        frame();
    }
};

// The scanner's GGA sentences place the RTK marker with their hemispheres, in the datum the
// tiles ask for; the map centres on the first position until the user moves it.
TEST_F(MapScreenTest, TheRtkMarkerFollowsTheScannersGga) {
    gga("$GPGGA,120000.00,3352.1280,S,15112.5580,E,4,16,0.7,30.0,M,20.0,M,,*00");
    ASSERT_TRUE(map.marker.converted);
    EXPECT_NEAR(map.marker.converted->latitude, -33.8688, 1e-6);
    EXPECT_NEAR(map.marker.converted->longitude, 151.2093, 1e-6);
    EXPECT_EQ(map.rtkLabel(), "RTK -33.8688000, 151.2093000");
    EXPECT_NEAR(map.viewport.centre().latitude, -33.8688, 1e-6) << "centred on the first fix";
    EXPECT_EQ(map.viewport.zoom(), 15);

    // WGS-84 tiles keep WGS-84 positions in China; GCJ-02 tiles get shifted ones.
    gga("$GPGGA,120001.00,3954.5400,N,11623.8200,E,4,16,0.7,43.5,M,-8.0,M,,*00");
    EXPECT_NEAR(map.marker.converted->longitude, 116.397, 1e-6);
    ui.settings().setInt("mapTilesGcj02", 1);
    frame();
    EXPECT_NEAR(map.marker.converted->longitude, 116.403244, 1e-6);
    EXPECT_NEAR(map.marker.converted->latitude, 39.910403, 1e-6);

    // A sentence without a position leaves the marker; the user's pan keeps the map where it is.
    map.userMoved();
    const location::LonLat before = map.viewport.centre();
    gga("$GPGGA,120002.00,,,,,0,00,,,M,,M,,*00");
    EXPECT_NEAR(map.marker.converted->longitude, 116.403244, 1e-6);
    EXPECT_EQ(map.viewport.centre().longitude, before.longitude);
}

TEST_F(MapScreenTest, MapButtonCentresOnceAndTheManagerHasAMapTab) {
    click(el::viewerrtkstatusmapbtn);
    EXPECT_TRUE(shown(el::mappanel));
    EXPECT_TRUE(map.marker.mapButtonStart) << "no position yet: kept for a later press";
    gga("$GPGGA,120000.00,4630.0000,N,00730.0000,E,1,09,1.2,540.0,M,47.0,M,,*00");
    map.viewport.centreOn({0, 0}, 3);
    click(el::viewerrtkstatusmapbtn);
    EXPECT_NEAR(map.viewport.centre().longitude, 7.5, 1e-6);
    EXPECT_FALSE(map.marker.mapButtonStart);
    map.viewport.centreOn({0, 0}, 3);
    click(el::viewerrtkstatusmapbtn);
    EXPECT_NEAR(map.viewport.centre().longitude, 0, 1e-6) << "only the first press centres";
    click(el::maplocationresetbtn);
    EXPECT_NEAR(map.viewport.centre().longitude, 7.5, 1e-6) << "the reset always does";
    click(el::mapclosebtn);
    EXPECT_FALSE(shown(el::mappanel));

    click(el::managersidemapbtn);
    EXPECT_TRUE(shown(el::managermapsection));
    EXPECT_FALSE(shown(el::managerlogsection));
    click(el::managersidelogbtn);
    EXPECT_FALSE(shown(el::managermapsection));
}

TEST_F(MapScreenTest, TheNoteSaysWhatTheTilesDo) {
    frame();
    EXPECT_EQ(map.note(), "No map tile server set (mapTileUrl): a plain grid is shown");
    map.tileState(MapScreen::TileState::Unavailable, "Connection refused");
    EXPECT_EQ(map.note(), "Map tiles unavailable: a plain grid is shown (Connection refused)");
    ui.settings().setString("mapTileAttribution", "© test tiles");
    map.tileState(MapScreen::TileState::Loaded);
    EXPECT_EQ(map.note(), "© test tiles");
}

}  // namespace
}  // namespace tervalo::ui::testing
