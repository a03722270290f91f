/*
 * Turns NMEA angle texts into degrees and places WGS-84 positions in the datum of the map's tiles.
 * A text is cut after its fixed number of degree digits, both halves must parse as plain decimals,
 * and the result has no sign until signedDegrees applies the hemisphere letter. mapPosition then
 * passes the position through or shifts it by the GCJ-02 offset. The functions keep no state, and
 * unusable text gives nothing rather than a partial value.
 */
#include "location/geo_convert.hpp"

#include <charconv>
#include <cmath>

namespace tervalo::location {

namespace {

// A plain decimal number: digits with at most one point, nothing else.
std::optional<double> plainDecimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    int points = 0;
    for (char c : text) {
        if (c == '.') {
            ++points;
        } else if (c < '0' || c > '9') {
            // This also refuses signs, exponents, "inf" and "nan", some of which from_chars would
            // accept.
            return std::nullopt;
        }
    }
    if (points > 1 || text == ".") return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// With 3 degree digits, "12130.0" splits into "121" and "30.0" and gives 121 + 30/60 = 121.5.
std::optional<double> degreesAndMinutes(std::string_view text, size_t degreeDigits) {
    if (text.size() <= degreeDigits) return std::nullopt;
    const std::string_view degreePart = text.substr(0, degreeDigits);
    // plainDecimal would read "1." as 1, so a text with too few degree digits, such as "1.25" for
    // a latitude, has to be caught here.
    if (degreePart.find('.') != std::string_view::npos) return std::nullopt;
    const std::optional<double> degrees = plainDecimal(degreePart);
    const std::optional<double> minutes = plainDecimal(text.substr(degreeDigits));
    if (!degrees || !minutes || *minutes >= 60) return std::nullopt;
    return *degrees + *minutes / 60;
}

}  // namespace

std::optional<double> longitudeConvert(std::string_view text) {
    const std::optional<double> degrees = degreesAndMinutes(text, 3);
    if (degrees && *degrees > 180) return std::nullopt;
    return degrees;
}

std::optional<double> latitudeConvert(std::string_view text) {
    const std::optional<double> degrees = degreesAndMinutes(text, 2);
    if (degrees && *degrees > 90) return std::nullopt;
    return degrees;
}

double signedDegrees(double degrees, std::string_view hemisphere) {
    return hemisphere == "S" || hemisphere == "W" ? -degrees : degrees;
}

LonLat WGS84(double longitude, double latitude) { return {longitude, latitude}; }

double transformLat(double x, double y) {
    // x is negative west of 105 degrees, hence the absolute value under the root.
    double r =
        -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * std::sqrt(std::abs(x));
    r += (20.0 * std::sin(6.0 * x * pi) + 20.0 * std::sin(2.0 * x * pi)) * 2.0 / 3.0;
    r += (20.0 * std::sin(y * pi) + 40.0 * std::sin(y / 3.0 * pi)) * 2.0 / 3.0;
    r += (160.0 * std::sin(y / 12.0 * pi) + 320.0 * std::sin(y * pi / 30.0)) * 2.0 / 3.0;
    return r;
}

double transformLon(double x, double y) {
    double r = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * std::sqrt(std::abs(x));
    r += (20.0 * std::sin(6.0 * x * pi) + 20.0 * std::sin(2.0 * x * pi)) * 2.0 / 3.0;
    r += (20.0 * std::sin(x * pi) + 40.0 * std::sin(x / 3.0 * pi)) * 2.0 / 3.0;
    r += (150.0 * std::sin(x / 12.0 * pi) + 300.0 * std::sin(x / 30.0 * pi)) * 2.0 / 3.0;
    return r;
}

// The polynomials give metres; dividing by the ellipsoid's radius of curvature at this latitude
// makes them degrees. At 105, 35 both x and y are 0, so the offsets are -100 m north and 300 m
// east, about -0.0009 degrees of latitude and +0.0033 of longitude.
LonLat WGS84ToGCJ02(double longitude, double latitude) {
    const double x = longitude - 105.0;
    const double y = latitude - 35.0;
    const double dLat = transformLat(x, y);
    const double dLon = transformLon(x, y);
    const double r = latitude / 180.0 * pi;
    const double m = 1 - ee * std::sin(r) * std::sin(r);
    const double s = std::sqrt(m);
    const double lat = latitude + dLat * 180.0 / (pi * (a * (1 - ee)) / (m * s));
    // A circle of latitude shrinks with the cosine, so the same metres are more degrees of
    // longitude further north.
    const double lon = longitude + dLon * 180.0 / (pi * (a / s) * std::cos(r));
    return {lon, lat};
}

bool insideChina(double longitude, double latitude) {
    return longitude >= 72.004 && longitude <= 137.8347 && latitude >= 0.8293 &&
           latitude <= 55.8271;
}

LonLat mapPosition(double longitude, double latitude, bool tilesUseGcj02) {
    if (tilesUseGcj02 && insideChina(longitude, latitude)) {
        return WGS84ToGCJ02(longitude, latitude);
    }
    return WGS84(longitude, latitude);
}

}  // namespace tervalo::location
