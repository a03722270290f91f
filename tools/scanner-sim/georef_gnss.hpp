#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <random>
#include <string>

namespace tervalo::sim {

// Where the simulated scene lies on the earth and how its GNSS receiver errs. With `enabled`
// the GGA sentences are survey-grade: the walk's position under this georeference, minutes to
// eight decimals, RTK-like noise, and the fault switches below.
struct GeorefOptions {
    bool enabled = false;
    double latitude = 46.5, longitude = 7.5;  // the scene's origin, degrees
    double altitude = 540;                    // of the origin, above mean sea level, metres
    double geoidSeparation = 47;              // the geoid above the ellipsoid, metres
    double heading = 90;       // the scene's x axis, degrees clockwise from north (90: x east)
    double noise = 0.02;       // metres, each axis, of RTK fixed (quality 4) positions
    double floatNoise = 0.15;  // of RTK float (5); GPS (1) is 1.5 m off
    bool fixedOnly = true;     // quality 4 throughout, else the fix cycle GPS, float, fixed
    double dropout = 0;        // the fraction of sentences not sent
    int64_t outlierAt = -1;    // this sentence (from 0) is 12 m off, once
};

// A geodetic position: degrees, and the height above mean sea level.
struct Geodetic {
    double latitude = 0, longitude = 0, altitude = 0;
};

// The scene's frame (metres, z up) placed on the earth: the origin on the WGS-84 ellipsoid's
// local tangent plane, turned by the heading, through earth-centred coordinates back to
// latitude, longitude and height, exactly (no flat-earth shortcut).
Geodetic sceneToGeodetic(const GeorefOptions& g, const glm::dvec3& scene);

// The receiver of a georeferenced scene: one GGA sentence of the scanner's position at a time.
class GeorefReceiver {
public:
    GeorefReceiver(GeorefOptions options, uint64_t seed) : o_(options), random_(seed) {}
    // The sentence of the scanner at `scene` with the fix quality of the cycle (`cycleQuality`
    // when not fixed only); nothing when this one drops out.
    std::optional<std::string> sentence(const glm::vec3& scene, int cycleQuality,
                                        double utcSeconds);

private:
    GeorefOptions o_;
    std::mt19937_64 random_;
    int64_t sent_ = 0;
};

}  // namespace tervalo::sim

namespace tervalo {
class OptionReader;
}

namespace tervalo::sim {
// The simulator's options of the georeference (--georef ...).
void declareGeorefOptions(OptionReader& reader, GeorefOptions& options);
}  // namespace tervalo::sim
