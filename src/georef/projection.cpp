/*
 * Picks the UTM code of a position, describes the scanner's frame as text and wraps PROJ for one
 * projected CRS. fromEpsg goes through fromDefinition, which checks the CRS, builds the conversion
 * and stores name, code and WKT. forward and inverse then run that one conversion in its two
 * directions.
 */
#include "georef/projection.hpp"

#include <proj.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tervalo::georef {

// Counts six-degree steps eastward from 180 west. Latitude 60, longitude 25 gives 205 / 6 = 34.17,
// so zone 35 and code 32635.
int utmZoneEpsg(double latitude, double longitude) {
    double lon = std::fmod(longitude + 180, 360);
    // fmod keeps the sign of its dividend: -190 gives -10, which becomes 350 and so zone 59.
    if (lon < 0) lon += 360;
    int zone = static_cast<int>(std::floor(lon / 6)) + 1;
    // 180 wraps to 0 above and would otherwise land in zone 1.
    if (longitude == 180) zone = 60;
    // Southern Norway: zone 32 is widened west over 31 between 56 and 64 north.
    if (latitude >= 56 && latitude < 64 && longitude >= 3 && longitude < 12) zone = 32;
    // Svalbard: zones 31, 33, 35 and 37 only.
    if (latitude >= 72 && latitude < 84 && longitude >= 0 && longitude < 42) {
        zone = longitude < 9 ? 31 : longitude < 21 ? 33 : longitude < 33 ? 35 : 37;
    }
    return (latitude >= 0 ? 32600 : 32700) + zone;
}

std::string localFrameWkt() {
    return "ENGCRS[\"Tervalo scanner frame\",EDATUM[\"scanner start of the run\"],"
           "CS[Cartesian,3],"
           "AXIS[\"x\",east,ORDER[1],LENGTHUNIT[\"metre\",1]],"
           "AXIS[\"y\",north,ORDER[2],LENGTHUNIT[\"metre\",1]],"
           "AXIS[\"z\",up,ORDER[3],LENGTHUNIT[\"metre\",1]]]";
}

struct Projection::Handles {
    PJ_CONTEXT* context = nullptr;
    PJ* crs = nullptr;
    PJ* toCrs = nullptr;  // WGS-84 longitude, latitude in degrees to easting, northing

    // Both PJ objects were created in the context, so it goes last. Members still null are
    // skipped, which lets fromDefinition give up at any step without leaking.
    ~Handles() {
        if (toCrs) proj_destroy(toCrs);
        if (crs) proj_destroy(crs);
        if (context) proj_context_destroy(context);
    }
};

Projection::Projection(std::unique_ptr<Handles> handles) : h_(std::move(handles)) {}
// unique_ptr needs the complete Handles to delete it, and the header only declares that type. A
// moved-from Projection has no handles, so forward and inverse must not be called on it.
Projection::~Projection() = default;
Projection::Projection(Projection&&) noexcept = default;
Projection& Projection::operator=(Projection&&) noexcept = default;

std::optional<Projection> Projection::fromEpsg(int epsg, std::string* error) {
    return fromDefinition("EPSG:" + std::to_string(epsg), error);
}

std::optional<Projection> Projection::fromDefinition(const std::string& definition,
                                                     std::string* error) {
    auto h = std::make_unique<Handles>();
    h->context = proj_context_create();
    proj_log_level(h->context, PJ_LOG_NONE);
    const auto fail = [&](std::string why) -> std::optional<Projection> {
        if (error) *error = definition.substr(0, 80) + ": " + why;
        return std::nullopt;
    };
    h->crs = proj_create(h->context, definition.c_str());
    if (!h->crs) return fail("not a CRS that PROJ knows");
    if (proj_get_type(h->crs) != PJ_TYPE_PROJECTED_CRS) return fail("not a projected CRS");
    PJ* cs = proj_crs_get_coordinate_system(h->context, h->crs);
    bool metres = cs != nullptr && proj_cs_get_axis_count(h->context, cs) == 2;
    for (int i = 0; metres && i < 2; ++i) {
        // Stays 0 if PROJ reports nothing, so such an axis is refused just like one in feet, whose
        // factor is 0.3048.
        double factor = 0;
        proj_cs_get_axis_info(h->context, cs, i, nullptr, nullptr, nullptr, &factor, nullptr,
                              nullptr, nullptr);
        metres = factor == 1.0;
    }
    if (cs) proj_destroy(cs);
    if (!metres) return fail("its axes are not in metres");
    // EPSG:4326 is ordered latitude, longitude. The normalized copy made below takes longitude
    // first, and forward and inverse rely on that.
    PJ* op = proj_create_crs_to_crs(h->context, "EPSG:4326", definition.c_str(), nullptr);
    if (!op) return fail("no conversion from WGS 84");
    h->toCrs = proj_normalize_for_visualization(h->context, op);
    proj_destroy(op);
    if (!h->toCrs) return fail("no conversion from WGS 84");

    Projection out(std::move(h));
    const char* name = proj_get_name(out.h_->crs);
    out.name_ = name ? name : "";
    const char* authority = proj_get_id_auth_name(out.h_->crs, 0);
    const char* code = proj_get_id_code(out.h_->crs, 0);
    // Another authority's number is not an EPSG code, so epsg_ stays 0 for it.
    if (authority && code && std::strcmp(authority, "EPSG") == 0) out.epsg_ = std::atoi(code);
    const char* wkt = proj_as_wkt(out.h_->context, out.h_->crs, PJ_WKT1_GDAL, nullptr);
    if (!wkt) return fail("PROJ writes no WKT of it");
    out.wkt_ = wkt;
    return out;
}

std::optional<Projection::Xy> Projection::forward(double latitude, double longitude) const {
    const PJ_COORD in = proj_coord(longitude, latitude, 0, 0);
    const PJ_COORD out = proj_trans(h_->toCrs, PJ_FWD, in);
    if (!std::isfinite(out.xy.x) || !std::isfinite(out.xy.y) || out.xy.x == HUGE_VAL) {
        return std::nullopt;
    }
    return Xy{out.xy.x, out.xy.y};
}

std::optional<Projection::LatLon> Projection::inverse(double easting, double northing) const {
    // At its WGS-84 end the normalized conversion gives degrees, with the longitude in lam, hence
    // the swapped order in the result.
    const PJ_COORD out = proj_trans(h_->toCrs, PJ_INV, proj_coord(easting, northing, 0, 0));
    if (!std::isfinite(out.lp.lam) || !std::isfinite(out.lp.phi) || out.lp.lam == HUGE_VAL) {
        return std::nullopt;
    }
    return LatLon{out.lp.phi, out.lp.lam};
}

}  // namespace tervalo::georef
