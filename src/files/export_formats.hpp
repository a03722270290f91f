#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "files/run_export.hpp"

// The byte layouts of the exports: the headers and the per-point conversion from point records.
namespace tervalo::files::exportformat {

// The extent of a run's finite points in the scanner's frame, as floats, and their count.
struct PointExtent {
    uint64_t finite = 0;
    // Doubles: a georeferenced extent is in a CRS, whose magnitudes a float cannot hold.
    double minX = 0, minY = 0, minZ = 0, maxX = 0, maxY = 0, maxZ = 0;
    void add(const PointExtent& other);
};

// Scans `count` point records for the extent of those whose coordinates are finite.
PointExtent scanExtent(const std::byte* records, size_t count);

// PLY: x, y, z as floats, then red, green, blue and the fourth colour byte as intensity.
inline constexpr size_t PlyVertexSize = 16;
// With `size` larger than the header, its frame comment is padded with spaces to that size, so
// that a header for fewer vertices fits the room of one written for more.
std::string plyHeader(std::string_view runName, std::string_view appVersion, uint64_t vertices,
                      size_t size = 0);
// Writes the vertices of the finite records of `records`; returns how many were written.
size_t convertToPly(const std::byte* records, size_t count, std::byte* out);

// LAS: the integer coordinates of the points at LasScale from the offset.
struct LasLayout {
    int minorVersion = 2;        // 2 or 4
    uint8_t pointFormat = 2;     // 2 with LAS 1.2, 7 with LAS 1.4
    uint16_t headerSize = 227;   // 227 or 375
    uint16_t recordLength = 26;  // 26 or 36
    double offsetX = 0, offsetY = 0, offsetZ = 0;
};
LasLayout lasLayout(int minorVersion, const PointExtent& extent);
// Why the extent does not fit LAS's 32-bit millimetres, or nothing.
// `frame` names the frame of the extent ("the scanner's frame", a CRS's name).
std::optional<std::string> lasRangeProblem(const PointExtent& extent, std::string_view frame);
// The bounds the header states: the extremes as a reader computes them from the stored integers.
ExportBounds lasBounds(const LasLayout& layout, const PointExtent& extent);
// The header and then `vlrs`, `vlrCount` variable-length records (lasVlr) that the points
// follow.
std::string lasHeader(const LasLayout& layout, const PointExtent& extent,
                      std::string_view appVersion, int creationDay, int creationYear,
                      std::string_view vlrs = {}, uint32_t vlrCount = 0);
size_t convertToLas(const LasLayout& layout, const std::byte* records, size_t count,
                    std::byte* out);

// The path: a PLY polyline of the positions (vertices joined by edges in order), or a CSV of the
// poses with the label first.
std::string pathPly(std::string_view runName, std::string_view appVersion, const std::byte* records,
                    size_t count);
std::string pathCsv(const std::byte* records, size_t count);

// ---- Georeference (export_georef.cpp): the points and the path in a CRS, in double.

// The scanner's frame to a CRS: p' = r p + t, r row-major.
struct MapTransform {
    double r[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double t[3] = {0, 0, 0};
};
PointExtent scanExtent(const std::byte* records, size_t count, const MapTransform& map);
size_t convertToLas(const LasLayout& layout, const std::byte* records, size_t count, std::byte* out,
                    const MapTransform& map);
// A variable-length record: its 54-byte header and the payload.
std::string lasVlr(std::string_view userId, uint16_t recordId, std::string_view description,
                   std::string_view payload);
// PLY in a CRS: x, y, z as doubles; `crs` is named in the header (ASCII).
inline constexpr size_t PlyMapVertexSize = 28;
std::string plyMapHeader(std::string_view runName, std::string_view appVersion,
                         std::string_view crs, uint64_t vertices, size_t size = 0);
size_t convertToPly(const std::byte* records, size_t count, std::byte* out,
                    const MapTransform& map);
// The path in a CRS: positions with a millimetre's digits, the CSV's rotation turned into the
// CRS; as GeoJSON, a LineString in WGS-84 degrees through `toLatLon`.
std::string pathPly(std::string_view runName, std::string_view appVersion, std::string_view crs,
                    const std::byte* records, size_t count, const MapTransform& map);
std::string pathCsv(const std::byte* records, size_t count, const MapTransform& map);
struct LatLon {
    double latitude = 0, longitude = 0;
};
std::string pathGeoJson(std::string_view runName, const std::byte* records, size_t count,
                        const MapTransform& map,
                        const std::function<std::optional<LatLon>(double, double)>& toLatLon);

}  // namespace tervalo::files::exportformat
