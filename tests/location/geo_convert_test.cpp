/*
 * Checks the position arithmetic against fixed numbers: the GCJ-02 shift for map tiles, the
 * reading of NMEA degree-and-minute texts, and the step from longitude and latitude to Web
 * Mercator tiles and back. Each test walks a table whose rows carry a name for the failure trace.
 * The texts are converted without a sign, which signedDegrees then takes from the hemisphere
 * letter, so a signed position needs both steps.
 */
#include "location/geo_convert.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "location/web_mercator.hpp"

namespace tervalo::location {
namespace {

TEST(Gcj02, ShiftsInsideChinaAndOnlyForGcj02Tiles) {
    struct Case {
        const char* name;
        double lon, lat;
        bool gcjTiles;
        double wantLon, wantLat;
    };
    // A row is shifted only when its tiles use GCJ-02 and it lies inside the boundary; the other
    // rows must come back as they went in. The two boundary rows sit 0.0001 degrees outside, at
    // 72.0039 against 72.004 and 55.8272 against 55.8271.
    const Case cases[] = {
        {"Beijing", 116.397, 39.909, true, 116.403244, 39.910403},
        // At the polynomials' origin transformLat is -100 and transformLon 300.
        {"origin", 105, 35, true, 105.003286, 34.999099},
        {"WGS-84 tiles keep WGS-84", 116.397, 39.909, false, 116.397, 39.909},
        {"Paris is outside", 2.3522, 48.8566, true, 2.3522, 48.8566},
        {"Sydney is outside", 151.2093, -33.8688, true, 151.2093, -33.8688},
        {"just west of the boundary", 72.0039, 30, true, 72.0039, 30},
        {"just north of the boundary", 100, 55.8272, true, 100, 55.8272},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LonLat got = mapPosition(c.lon, c.lat, c.gcjTiles);
        // 1e-6 degrees is about 11 cm on the ground, far below the shift itself, which for Beijing
        // is about 0.0062 degrees of longitude.
        EXPECT_NEAR(got.longitude, c.wantLon, 1e-6);
        EXPECT_NEAR(got.latitude, c.wantLat, 1e-6);
    }
    EXPECT_DOUBLE_EQ(transformLat(0, 0), -100);
    EXPECT_DOUBLE_EQ(transformLon(0, 0), 300);
    // The boundary's own edges are inside and shifted.
    EXPECT_TRUE(insideChina(72.004, 0.8293));
    EXPECT_TRUE(insideChina(137.8347, 55.8271));
    EXPECT_NE(mapPosition(72.004, 30, true).longitude, 72.004);
}

TEST(NmeaDegrees, ConvertsDegreesAndMinutesAndRefusesMalformedTexts) {
    struct Case {
        const char* name;
        const char* text;
        bool longitude;
        std::optional<double> want;
    };
    // A latitude has two digits of degrees and a longitude three, the rest being minutes:
    // 3954.5400 is 39 + 54.54 / 60 = 39.909, and 11623.8200 is 116 + 23.82 / 60 = 116.397. Minutes
    // must stay below 60, and a latitude of exactly 90 is still accepted.
    const Case cases[] = {
        {"latitude", "3954.5400", false, 39.909},
        {"longitude", "11623.8200", true, 116.397},
        {"southern latitude keeps no sign", "3352.1280", false, 33 + 52.128 / 60},
        {"western longitude keeps no sign", "07400.3600", true, 74.006},
        {"whole minutes", "4807", false, 48 + 7.0 / 60},
        {"empty", "", false, std::nullopt},
        {"only degrees", "39", false, std::nullopt},
        {"shorter than the degrees", "116", true, std::nullopt},
        {"letters", "39a4.54", false, std::nullopt},
        {"sign", "-3954.54", false, std::nullopt},
        {"comma decimal", "3954,54", false, std::nullopt},
        {"two points", "3954.5.4", false, std::nullopt},
        {"point in the degrees", "3.954", false, std::nullopt},
        {"minutes of 60", "3960.00", false, std::nullopt},
        {"a latitude past the pole", "9100.00", false, std::nullopt},
        {"a longitude past 180", "18100.00", true, std::nullopt},
        {"the pole", "9000.00", false, 90.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> got =
            c.longitude ? longitudeConvert(c.text) : latitudeConvert(c.text);
        // Must be an ASSERT: going on after a mismatch could dereference an empty optional below.
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) {
            EXPECT_NEAR(*got, *c.want, 1e-9);
        }
    }
    EXPECT_DOUBLE_EQ(signedDegrees(33.5, "S"), -33.5);
    EXPECT_DOUBLE_EQ(signedDegrees(74.0, "W"), -74.0);
    EXPECT_DOUBLE_EQ(signedDegrees(39.9, "N"), 39.9);
    EXPECT_DOUBLE_EQ(signedDegrees(116.4, "E"), 116.4);
}

TEST(WebMercator, TileOfAPositionAndBack) {
    struct Case {
        const char* name;
        LonLat at;
        int zoom;
        int x, y;
    };
    // Tiles as the XYZ servers number them.
    const Case cases[] = {
        {"whole world", {116.397, 39.909}, 0, 0, 0},
        {"Beijing z15", {116.397, 39.909}, 15, 26978, 12416},
        {"Beijing z19", {116.397, 39.909}, 19, 431659, 198657},
        {"Sydney z15", {151.2093, -33.8688}, 15, 30147, 19663},
        {"New York z19", {-74.006, 40.7128}, 19, 154364, 197122},
        {"north of the projection", {0, 89.9}, 15, 16384, 0},
        {"south of the projection", {0, -89.9}, 15, 16384, 32767},
        {"antimeridian wraps", {180, 0}, 15, 0, 16384},
    };
    // Zoom 15 has 2^15 = 32768 columns, so longitude 116.397 gives (116.397 + 180) / 360 * 32768 =
    // 26978.7, column 26978. Rows past the projection's edge are clamped to 0 and 32767, whereas
    // longitude 180 reaches column 32768 and wraps to 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TileIndex tile = tileOf(c.at, c.zoom);
        EXPECT_EQ(tile.x, c.x);
        EXPECT_EQ(tile.y, c.y);
        EXPECT_EQ(tile.zoom, c.zoom);
    }
    // The inverse puts a position back within a millimetre's worth of degrees.
    for (const LonLat at : {LonLat{116.397, 39.909}, LonLat{-74.006, 40.7128},
                            LonLat{151.2093, -33.8688}, LonLat{0, 0}}) {
        for (int zoom : {0, 15, 19}) {
            const LonLat back = tilePosition(tilePoint(at, zoom), zoom);
            EXPECT_NEAR(back.longitude, at.longitude, 1e-9);
            EXPECT_NEAR(back.latitude, at.latitude, 1e-9);
        }
    }
    const LonLat corner = tilePosition({0, 0}, 3);
    EXPECT_DOUBLE_EQ(corner.longitude, -180);
    EXPECT_NEAR(corner.latitude, MaxMercatorLatitude, 1e-9);
    // Zoom 2 has four columns, so -1 is one step west of column 0 and 4 is one step east of column
    // 3.
    EXPECT_EQ(wrapTileColumn(-1, 2), 3);
    EXPECT_EQ(wrapTileColumn(4, 2), 0);
}

}  // namespace
}  // namespace tervalo::location
