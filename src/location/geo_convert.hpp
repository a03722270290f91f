#pragma once

#include <optional>
#include <string_view>

namespace tervalo::location {

// A position on the globe in degrees, longitude first as the map and its converters take it.
struct LonLat {
    double longitude = 0;
    double latitude = 0;
};

// The GCJ-02 datum's constants: the Krasovsky 1940 ellipsoid.
inline constexpr double pi = 3.141592653589793;
inline constexpr double a = 6378245.0;
inline constexpr double ee = 0.006693421622965943;

// NMEA "dddmm.mmmm" longitude and "ddmm.mmmm" latitude texts to degrees, without the
// hemisphere's sign. Nothing when the text is shorter than its degree digits, has a sign,
// either part is not a decimal number with a point, the minutes reach 60, or the degrees pass
// 90 (latitude) or 180 (longitude).
std::optional<double> longitudeConvert(std::string_view text);
std::optional<double> latitudeConvert(std::string_view text);
// The hemisphere applied: "S" makes a latitude and "W" a longitude negative.
double signedDegrees(double degrees, std::string_view hemisphere);

// The position as given (WGS-84 tiles take WGS-84 positions).
LonLat WGS84(double longitude, double latitude);
// The GCJ-02 offset polynomials, of x = longitude - 105 and y = latitude - 35.
double transformLat(double x, double y);
double transformLon(double x, double y);
// WGS-84 to GCJ-02, unconditionally.
LonLat WGS84ToGCJ02(double longitude, double latitude);
// Whether the position lies inside the box in which the GCJ-02 offset is defined: longitude
// 72.004 to 137.8347 and latitude 0.8293 to 55.8271, edges included.
bool insideChina(double longitude, double latitude);
// Where a WGS-84 position goes on a map whose tiles are in GCJ-02 (tilesUseGcj02) or in WGS-84:
// shifted only for GCJ-02 tiles and only inside China, where that datum applies.
LonLat mapPosition(double longitude, double latitude, bool tilesUseGcj02);

}  // namespace tervalo::location
