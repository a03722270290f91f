#pragma once

#include <memory>
#include <optional>
#include <string>

namespace tervalo::georef {

// The EPSG code of the WGS-84 UTM zone of a position: 326zz north of the equator (the equator
// included), 327zz south of it; a longitude on a zone's western edge belongs to that zone, 180
// to zone 60. The zones of southern Norway and Svalbard follow their exceptions.
int utmZoneEpsg(double latitude, double longitude);

// The WKT of the scanner's own frame: a local engineering CRS, three axes in metres. It is
// WKT2, since PROJ reads no three-axis local CRS back from WKT1.
std::string localFrameWkt();

// A projected CRS and the conversion of WGS-84 positions into it, through PROJ. Projected
// coordinates are doubles from end to end: at survey magnitudes (5e6 m) a float steps by 0.5 m.
class Projection {
public:
    // Nothing, with the reason in `error`, when the code is not a projected CRS in metres that
    // PROJ knows (its database is needed).
    static std::optional<Projection> fromEpsg(int epsg, std::string* error);
    // Any CRS PROJ reads (a WKT, "EPSG:N"), with the same conditions.
    static std::optional<Projection> fromDefinition(const std::string& definition,
                                                    std::string* error);
    ~Projection();
    Projection(Projection&&) noexcept;
    Projection& operator=(Projection&&) noexcept;

    struct Xy {
        double easting = 0, northing = 0;
    };
    // Degrees to easting and northing; nothing when PROJ cannot convert the position.
    std::optional<Xy> forward(double latitude, double longitude) const;
    struct LatLon {
        double latitude = 0, longitude = 0;
    };
    std::optional<LatLon> inverse(double easting, double northing) const;

    int epsg() const { return epsg_; }  // 0 when the CRS has no EPSG code
    const std::string& name() const { return name_; }
    const std::string& wkt() const { return wkt_; }  // OGC WKT1 as GDAL writes it

private:
    struct Handles;
    explicit Projection(std::unique_ptr<Handles> handles);
    std::unique_ptr<Handles> h_;
    int epsg_ = 0;
    std::string name_, wkt_;
};

}  // namespace tervalo::georef
