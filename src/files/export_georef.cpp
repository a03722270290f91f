// The georeferenced layouts of the exports: every coordinate goes from the record's floats
// straight into doubles in the CRS and is rounded only where the format stores it (LAS's
// millimetres, the texts' digits), never through a float: at survey magnitudes a float steps by
// half a metre.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "files/export_bytes.hpp"
#include "files/export_formats.hpp"
#include "files/run_files.hpp"

namespace tervalo::files::exportformat {

namespace {

// Three doubles without padding, 24 bytes in x, y, z order: convertToPly and pathPly copy the
// struct as it lies in memory into the file, so a new or reordered member would change the format.
struct MapXyz {
    double x, y, z;
};

// The floats are widened before the first multiplication, so products and sums are all in double.
// Finiteness is not checked here; the callers skip non-finite records first. With the identity
// rotation and t = (500000, 0, 0), the point (1.5, 2, 3) becomes (500001.5, 2, 3).
inline MapXyz mapped(const MapTransform& m, const ScannerXyz& p) {
    const double x = p.x, y = p.y, z = p.z;
    return {m.r[0] * x + m.r[1] * y + m.r[2] * z + m.t[0],
            m.r[3] * x + m.r[4] * y + m.r[5] * z + m.t[1],
            m.r[6] * x + m.r[7] * y + m.r[8] * z + m.t[2]};
}

// A small negative such as -0.0004 at 3 decimals prints as "-0.000", which holds nothing but '-',
// '0' and '.', so it is appended from its second character as "0.000". -0.001 contains a 1 and
// keeps its sign.
void appendFixed(std::string& out, double v, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    // No "-0.000": a value that rounds to zero is zero.
    const bool zero = std::strspn(text, "-0.") == std::strlen(text);
    out += zero && text[0] == '-' ? text + 1 : text;
}

}  // namespace

// Takes the extremes after the mapping, point by point, because a rotated box of the scanner-frame
// extent would be larger than the points need. The finite test is the one the converters use, so
// `finite` equals the number of points they write for the same records.
PointExtent scanExtent(const std::byte* records, size_t count, const MapTransform& map) {
    constexpr double Inf = std::numeric_limits<double>::infinity();
    // Inverted infinities make the first finite point set both ends of each axis.
    PointExtent e{0, Inf, Inf, Inf, -Inf, -Inf, -Inf};
    for (size_t i = 0; i < count; ++i) {
        const ScannerXyz p = scannerXyz(records + i * PointRecordSize);
        if (!p.finite) continue;
        const MapXyz g = mapped(map, p);
        ++e.finite;
        e.minX = std::min(e.minX, g.x), e.maxX = std::max(e.maxX, g.x);
        e.minY = std::min(e.minY, g.y), e.maxY = std::max(e.maxY, g.y);
        e.minZ = std::min(e.minZ, g.z), e.maxZ = std::max(e.maxZ, g.z);
    }
    // Without a finite point the infinities would remain, so a zero extent is returned instead.
    return e.finite == 0 ? PointExtent{} : e;
}

// Finite points are packed without gaps, so `out` needs room for up to `count` records, and the
// returned number times recordLength is what was filled.
size_t convertToLas(const LasLayout& layout, const std::byte* records, size_t count, std::byte* out,
                    const MapTransform& map) {
    const bool v14 = layout.minorVersion == 4;
    // Format 7 stores eight bytes of GPS time before the colours, which puts them at byte 30; in
    // format 2 they follow the 20 common bytes.
    const size_t length = layout.recordLength, rgbAt = v14 ? 30 : 20;
    size_t written = 0;
    for (size_t i = 0; i < count; ++i) {
        const std::byte* record = records + i * PointRecordSize;
        const ScannerXyz p = scannerXyz(record);
        if (!p.finite) continue;
        std::byte* point = out + written * length;
        // Clears the fields that are not set below, such as the classification and, in format 7,
        // the GPS time.
        std::memset(point, 0, length);
        // Return number and number of returns take four bits each in format 7 (1 | 1 << 4 = 0x11)
        // but three bits each in format 2 (1 | 1 << 3 = 0x09).
        point[14] = std::byte{v14 ? uint8_t{0x11} : uint8_t{0x09}};  // return 1 of 1
        const MapXyz g = mapped(map, p);
        // The offsets must be those the header states, since a reader adds them back to the scaled
        // integers.
        const int32_t xyz[3] = {lasInteger(g.x, layout.offsetX), lasInteger(g.y, layout.offsetY),
                                lasInteger(g.z, layout.offsetZ)};
        std::memcpy(point, xyz, sizeof xyz);
        uint32_t colour;
        std::memcpy(&colour, record + RecordColour, 4);
        // Red is the lowest byte: 0x80302010 gives red 0x10, green 0x20, blue 0x30 and intensity
        // 0x80, each then passed through wide for its 16-bit field.
        const uint16_t rgb[3] = {wide(uint8_t(colour)), wide(uint8_t(colour >> 8)),
                                 wide(uint8_t(colour >> 16))};
        const uint16_t intensity = wide(uint8_t(colour >> 24));
        std::memcpy(point + 12, &intensity, 2);
        std::memcpy(point + rgbAt, rgb, sizeof rgb);
        ++written;
    }
    return written;
}

// The fields add up to 2 + 16 + 2 + 2 + 32 = 54 bytes before the payload. The length field has 16
// bits, so a payload may hold at most 65535 bytes.
std::string lasVlr(std::string_view userId, uint16_t recordId, std::string_view description,
                   std::string_view payload) {
    std::string out;
    putU16(out, 0);  // reserved
    putText(out, userId, 16);
    putU16(out, recordId);
    putU16(out, static_cast<uint16_t>(payload.size()));
    putText(out, description, 32);
    out += payload;
    return out;
}

std::string plyMapHeader(std::string_view runName, std::string_view appVersion,
                         std::string_view crs, uint64_t vertices, size_t size) {
    const std::string frame =
        "crs: " + asciiComment(crs) + "; x easting, y northing, z height, metres";
    // The property type must stay "double" to match the coordinates that convertToPly writes.
    return plyHeaderOf(runName, appVersion, frame, "double", vertices, size);
}

size_t convertToPly(const std::byte* records, size_t count, std::byte* out,
                    const MapTransform& map) {
    size_t written = 0;
    for (size_t i = 0; i < count; ++i) {
        const std::byte* record = records + i * PointRecordSize;
        const ScannerXyz p = scannerXyz(record);
        if (!p.finite) continue;
        const MapXyz g = mapped(map, p);
        std::byte* vertex = out + written * PlyMapVertexSize;
        // Vertices start at multiples of 28, which need not be aligned for a double, hence memcpy.
        // The colour's four bytes are already in the order the header declares.
        std::memcpy(vertex, &g, 24);
        std::memcpy(vertex + 24, record + RecordColour, 4);
        ++written;
    }
    return written;
}

std::string pathPly(std::string_view runName, std::string_view appVersion, std::string_view crs,
                    const std::byte* records, size_t count, const MapTransform& map) {
    // The vertices are collected first because the header before them states their number, known
    // only once non-finite records are skipped.
    std::string vertices;
    uint32_t n = 0;
    for (size_t i = 0; i < count; ++i) {
        const ScannerXyz p = scannerXyz(records + i * PathRecordSize);
        if (!p.finite) continue;
        const MapXyz g = mapped(map, p);
        put(vertices, &g, 24);
        ++n;
    }
    // Four vertices give the three edges 0-1, 1-2 and 2-3. The test keeps n = 0 from wrapping
    // around to a huge unsigned count.
    const uint32_t edges = n > 1 ? n - 1 : 0;
    std::string out =
        "ply\n"
        "format binary_little_endian 1.0\n";
    out += "comment path of run " + asciiComment(runName) + "\n";
    out += "comment exported by tervalo " + asciiComment(appVersion) + "\n";
    out += "comment crs: " + asciiComment(crs) + "; x easting, y northing, z height, metres\n";
    out += "element vertex " + std::to_string(n) + "\n";
    out += "property double x\nproperty double y\nproperty double z\n";
    out += "element edge " + std::to_string(edges) + "\n";
    out += "property int vertex1\nproperty int vertex2\nend_header\n";
    out += vertices;
    for (uint32_t i = 0; i < edges; ++i) putU32(out, i), putU32(out, i + 1);
    return out;
}

std::string pathCsv(const std::byte* records, size_t count, const MapTransform& map) {
    // The fit's rotation as a quaternion, to turn each pose's rotation into the CRS.
    const double* r = map.r;
    // The diagonal gives each component's magnitude, which holds only for a pure rotation without
    // scale. Rounding can push a sum just below zero, and max keeps sqrt from returning NaN.
    const double w = std::sqrt(std::max(0.0, 1 + r[0] + r[4] + r[8])) / 2;
    double mx = std::sqrt(std::max(0.0, 1 + r[0] - r[4] - r[8])) / 2;
    double my = std::sqrt(std::max(0.0, 1 - r[0] + r[4] - r[8])) / 2;
    double mz = std::sqrt(std::max(0.0, 1 - r[0] - r[4] + r[8])) / 2;
    // The off-diagonal differences supply the signs, with w taken as non-negative. A quarter turn
    // about z has r[3] = 1, r[1] = -1 and r[8] = 1, so w and mz are both about 0.7071 and mx and
    // my are 0.
    mx = std::copysign(mx, r[7] - r[5]), my = std::copysign(my, r[2] - r[6]);
    mz = std::copysign(mz, r[3] - r[1]);
    std::string out = "label,easting,northing,height,qx,qy,qz,qw\n";
    for (size_t i = 0; i < count; ++i) {
        const ScannerPose pose = scannerPose(records + i * PathRecordSize);
        const ScannerXyz& p = pose.p;
        if (!p.finite) continue;
        // The scanner's rotation, then the fit's before it.
        const double sx = pose.q[0], sy = pose.q[1], sz = pose.q[2], sw = pose.q[3];
        // The quaternion product with the fit on the left, in x, y, z, w order as the columns
        // expect. Swapping the factors would give a different rotation; an identity fit leaves the
        // pose's quaternion unchanged.
        const double turned[4] = {
            w * sx + mx * sw + my * sz - mz * sy, w * sy - mx * sz + my * sw + mz * sx,
            w * sz + mx * sy - my * sx + mz * sw, w * sw - mx * sx - my * sy - mz * sz};
        const MapXyz g = mapped(map, p);
        out += std::to_string(pose.label);
        for (double v : {g.x, g.y, g.z}) {
            out += ',';
            appendFixed(out, v, 3);
        }
        for (double v : turned) {
            out += ',';
            appendFloat(out, static_cast<float>(v));  // a unit quaternion: a float's digits do
        }
        out += '\n';
    }
    return out;
}

// Records that are non-finite or that toLatLon cannot convert are dropped, so the result can be
// shorter than `count` and its indices need not match the records. The height is the mapped z,
// which toLatLon never sees.
std::vector<PathLatLon> pathLatLon(
    const std::byte* records, size_t count, const MapTransform& map,
    const std::function<std::optional<LatLon>(double, double)>& toLatLon) {
    std::vector<PathLatLon> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const ScannerXyz p = scannerXyz(records + i * PathRecordSize);
        if (!p.finite) continue;
        const MapXyz g = mapped(map, p);
        const auto ll = toLatLon(g.x, g.y);
        if (!ll) continue;
        out.push_back({ll->latitude, ll->longitude, g.z});
    }
    return out;
}

std::string pathGeoJson(std::string_view runName, const std::byte* records, size_t count,
                        const MapTransform& map,
                        const std::function<std::optional<LatLon>(double, double)>& toLatLon) {
    std::string coordinates;
    for (const PathLatLon& ll : pathLatLon(records, count, map, toLatLon)) {
        coordinates += coordinates.empty() ? "[" : ",[";
        // GeoJSON puts longitude before latitude, the reverse of the order in LatLon.
        appendFixed(coordinates, ll.longitude, 9);  // a tenth of a millimetre
        coordinates += ',';
        appendFixed(coordinates, ll.latitude, 9);
        coordinates += ',';
        appendFixed(coordinates, ll.height, 3);
        coordinates += ']';
    }
    // The run's name as a JSON string: printable ASCII as is, the rest escaped.
    std::string name = "\"";
    for (const char c : asciiComment(runName)) {
        if (c == '"') name += '\\';
        name += c;
    }
    name += '"';
    return "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":"
           "{\"run\":" +
           name +
           ",\"heights\":\"metres, as the receiver gives them\"},\"geometry\":"
           "{\"type\":\"LineString\",\"coordinates\":[" +
           coordinates + "]}}]}\n";
}

}  // namespace tervalo::files::exportformat
