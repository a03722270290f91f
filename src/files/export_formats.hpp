#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/run_export.hpp"

// The byte layouts of the exports: the headers and the per-point conversion from point records.
namespace tervalo::files::exportformat {

// The extent of a run's finite points in the scanner's frame, as floats, and their count.
struct PointExtent {
    uint64_t finite = 0;
    float minX = 0, minY = 0, minZ = 0, maxX = 0, maxY = 0, maxZ = 0;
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
std::optional<std::string> lasRangeProblem(const PointExtent& extent);
// The bounds the header states: the extremes as a reader computes them from the stored integers.
ExportBounds lasBounds(const LasLayout& layout, const PointExtent& extent);
std::string lasHeader(const LasLayout& layout, const PointExtent& extent,
                      std::string_view appVersion, int creationDay, int creationYear);
size_t convertToLas(const LasLayout& layout, const std::byte* records, size_t count,
                    std::byte* out);

// The path: a PLY polyline of the positions (vertices joined by edges in order), or a CSV of the
// poses with the label first.
std::string pathPly(std::string_view runName, std::string_view appVersion, const std::byte* records,
                    size_t count);
std::string pathCsv(const std::byte* records, size_t count);

}  // namespace tervalo::files::exportformat
