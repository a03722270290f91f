/*
 * Turns positions in the simulated scene into GGA sentences with survey-grade resolution, and
 * declares the command-line options that configure this. Noise and a possible outlier are added in
 * scene metres first; the result is then rotated into east, north and up, moved to earth-centred
 * coordinates and solved back to latitude, longitude and height. Angles are degrees in the options
 * and results but radians inside the earth-centred helpers. The receiver's random engine and
 * sentence counter carry over from call to call, so its output depends on the order of calls.
 */
#include "georef_gnss.hpp"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "common/option_reader.hpp"

namespace tervalo::sim {

namespace {

constexpr double A = 6378137.0, F = 1 / 298.257223563;  // WGS-84
constexpr double E2 = F * (2 - F);
constexpr double Radians = std::numbers::pi / 180;

// Takes radians and a height above the ellipsoid, not above sea level. n is the distance from the
// surface to the polar axis along the local vertical; at latitude 0, longitude 0 and height 0 the
// result is (A, 0, 0).
glm::dvec3 toEcef(double lat, double lon, double h) {
    const double sl = std::sin(lat), cl = std::cos(lat);
    const double n = A / std::sqrt(1 - E2 * sl * sl);
    return {(n + h) * cl * std::cos(lon), (n + h) * cl * std::sin(lon), (n * (1 - E2) + h) * sl};
}

// Latitude, longitude (radians) and ellipsoidal height of an earth-centred point: Bowring's
// start, then a few fixed-point rounds (sub-millimetre after three).
glm::dvec3 fromEcef(const glm::dvec3& p) {
    const double lon = std::atan2(p.y, p.x), r = std::hypot(p.x, p.y);
    double lat = std::atan2(p.z, r * (1 - E2)), h = 0;
    for (int i = 0; i < 6; ++i) {
        const double sl = std::sin(lat);
        const double n = A / std::sqrt(1 - E2 * sl * sl);
        // Divides by the cosine of the latitude, so this form needs points well away from the
        // poles; --georef-origin accepts at most 84 degrees.
        h = r / std::cos(lat) - n;
        lat = std::atan2(p.z, r * (1 - E2 * n / (n + h)));
    }
    return {lat, lon, h};
}

// ddmm.mmmmmmmm: eight decimals of a minute, about 0.02 mm.
std::string degreesMinutes(double degrees, int degreeDigits) {
    // Rounds once to whole units of 1e-8 minute and splits afterwards, so a carry reaches the
    // degrees and the minutes never print as 60. 46.5 gives 279000000000 units: 46 degrees, 30
    // minutes, remainder 0, hence "4630.00000000". The sign is dropped here; the caller adds the
    // hemisphere letter.
    const auto units = static_cast<int64_t>(std::llround(std::abs(degrees) * 60e8));
    char out[40];
    std::snprintf(out, sizeof out, "%0*lld%02lld.%08lld", degreeDigits,
                  static_cast<long long>(units / 6000000000LL),
                  static_cast<long long>(units % 6000000000LL / 100000000),
                  static_cast<long long>(units % 100000000));
    return out;
}

}  // namespace

Geodetic sceneToGeodetic(const GeorefOptions& g, const glm::dvec3& scene) {
    const double lat = g.latitude * Radians, lon = g.longitude * Radians;
    // The scene's x axis points along the heading, y 90 degrees to its left, z up.
    const double h = g.heading * Radians;
    // At heading 90 this gives east = x and north = y; at heading 0, x points north and y points
    // west.
    const double east = scene.x * std::sin(h) - scene.y * std::cos(h);
    const double north = scene.x * std::cos(h) + scene.y * std::sin(h);
    const double up = scene.z;
    // Unit vectors of east, north and up at the origin, in earth-centred axes, so the three
    // offsets can simply be summed onto the origin.
    const glm::dvec3 e(-std::sin(lon), std::cos(lon), 0);
    const glm::dvec3 n(-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon),
                       std::cos(lat));
    const glm::dvec3 u(std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat));
    // The ellipsoid height is the sea-level height plus the separation: 540 + 47 = 587 m by
    // default. The return below takes the same separation off again.
    const glm::dvec3 origin = toEcef(lat, lon, g.altitude + g.geoidSeparation);
    const glm::dvec3 llh = fromEcef(origin + east * e + north * n + up * u);
    return {llh.x / Radians, llh.y / Radians, llh.z - g.geoidSeparation};
}

std::optional<std::string> GeorefReceiver::sentence(const glm::vec3& scene, int cycleQuality,
                                                    double utcSeconds) {
    // Counted before the dropout is decided, so a dropped sentence still uses up its number, and
    // an outlier whose number drops out is not sent later.
    const int64_t index = sent_++;
    std::uniform_real_distribution<double> unit(0, 1);
    // The draw lies in [0, 1), so a dropout of 1 drops everything; a dropout of 0 takes no number
    // from the engine.
    if (o_.dropout > 0 && unit(random_) < o_.dropout) return std::nullopt;
    const int quality = o_.fixedOnly ? 4 : cycleQuality;
    const double sigma = quality == 4 ? o_.noise : quality == 5 ? o_.floatNoise : 1.5;
    std::normal_distribution<double> noise(0, sigma);
    glm::dvec3 p(scene);
    if (sigma > 0) p += glm::dvec3(noise(random_), noise(random_), noise(random_));
    // The length is sqrt(81 + 64), about 12.04 m, in the scene's horizontal plane and on top of
    // the noise. The default index of -1 never matches, as the count starts at 0.
    if (index == o_.outlierAt) p += glm::dvec3(9, -8, 0);  // 12 m off
    const Geodetic at = sceneToGeodetic(o_, p);

    // The modulo comes after the rounding, so 86399.996 s becomes 8640000 and wraps to 000000.00
    // instead of printing hour 24.
    const auto centiseconds = static_cast<long long>(std::llround(utcSeconds * 100)) % 8640000;
    char time[16];
    std::snprintf(time, sizeof time, "%02lld%02lld%02lld.%02lld", centiseconds / 360000,
                  centiseconds / 6000 % 60, centiseconds / 100 % 60, centiseconds % 100);
    char rest[96];
    std::snprintf(rest, sizeof rest, ",%d,%02d,%.1f,%.4f,M,%.1f,M,,", quality,
                  quality == 1 ? 9 : 18, quality == 4 ? 0.6 : 0.9, at.altitude, o_.geoidSeparation);
    const std::string body = "GPGGA," + std::string(time) + "," + degreesMinutes(at.latitude, 2) +
                             (at.latitude < 0 ? ",S," : ",N,") + degreesMinutes(at.longitude, 3) +
                             (at.longitude < 0 ? ",W" : ",E") + rest;
    unsigned checksum = 0;
    // The checksum is the XOR of the characters between "$" and "*", so both are added only
    // afterwards.
    for (const char c : body) checksum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", checksum);
    return "$" + body + tail;
}

}  // namespace tervalo::sim

namespace tervalo::sim {

// The handlers keep references into g, so g must outlive every call the reader makes to them. A
// handler returns nothing to accept a value, or the message that refuses it.
void declareGeorefOptions(OptionReader& reader, GeorefOptions& g) {
    using Refusal = std::optional<std::string>;
    const auto number = [&](const char* name, double& target, double lo, double hi,
                            OptionHelp help) {
        reader.value(
            name,
            [name, &target, lo, hi](const std::string& v) -> Refusal {
                const auto parsed = wholeNumber<double>(v);
                // Written as a negated range test so that NaN, which fails both comparisons, is
                // refused too. Both limits are allowed.
                if (!parsed || !(*parsed >= lo && *parsed <= hi)) {
                    return std::string(name) + ": '" + v + "' is not valid here";
                }
                target = *parsed;
                return std::nullopt;
            },
            std::move(help));
    };
    reader.heading("Georeference (survey-grade GGA of the walk):");
    reader.flag("--georef", [&g] { g.enabled = true; },
                {"", "place the scene on the earth and send RTK fixes of the walk"});
    reader.value("--georef-origin",
                 [&g](const std::string& v) -> Refusal {
                     double lat, lon, alt;
                     char end;
                     // The trailing %c catches leftovers: "46.5,7.5,540x" converts four items and
                     // is refused. The count is tested first, so the numbers are read only once
                     // all three are set, and g changes only after every check has passed.
                     if (std::sscanf(v.c_str(), "%lf,%lf,%lf%c", &lat, &lon, &alt, &end) != 3 ||
                         !(std::abs(lat) <= 84) || !(std::abs(lon) <= 180) ||
                         !(std::abs(alt) < 1e4)) {
                         return "--georef-origin takes LAT,LON,HEIGHT (degrees, metres), got " + v;
                     }
                     g.latitude = lat, g.longitude = lon, g.altitude = alt;
                     return std::nullopt;
                 },
                 {"LAT,LON,H", "the scene's origin (default 46.5,7.5,540; H above sea level)"});
    number("--georef-heading", g.heading, -360, 360,
           {"DEG", "the scene's x axis, clockwise from north (default 90: east)"});
    number("--gnss-noise", g.noise, 0, 10, {"M", "RTK fixed noise, each axis (default 0.02)"});
    number("--gnss-float-noise", g.floatNoise, 0, 10,
           {"M", "RTK float noise, each axis (default 0.15)"});
    reader.flag("--gnss-phases", [&g] { g.fixedOnly = false; },
                {"", "go through the fix cycle GPS, float, fixed (else fixed only)"});
    number("--gnss-dropout", g.dropout, 0, 1, {"F", "leave out this fraction of the sentences"});
    reader.value("--gnss-outlier",
                 [&g](const std::string& v) -> Refusal {
                     const auto n = wholeNumber<int64_t>(v);
                     if (!n || *n < 0) return "--gnss-outlier takes a sentence number, got " + v;
                     g.outlierAt = *n;
                     return std::nullopt;
                 },
                 {"N", "sentence N (from 0) is 12 m off"});
}

}  // namespace tervalo::sim
