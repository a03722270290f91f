#include "files/export_formats.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "files/export_bytes.hpp"
#include "files/run_files.hpp"

namespace tervalo::files::exportformat {

void appendFloat(std::string& out, float v) {
    char text[32];
    const auto done = std::to_chars(text, text + sizeof text, v + 0.0f);  // no "-0"
    out.append(text, done.ptr);
}

namespace {

void appendEscape(std::string& out, uint32_t unit) {
    static constexpr char Hex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += Hex[(unit >> shift) & 0xF];
}

// The code point of the UTF-8 sequence at `text[i]` and its length; a byte that does not start
// a valid sequence gives U+FFFD and a length of 1.
std::pair<uint32_t, size_t> decodeUtf8(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(i);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    constexpr uint32_t Replacement = 0xFFFD;
    if (length == 1 || lead > 0xF4 || i + length > text.size()) return {Replacement, 1};
    uint32_t cp = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return {Replacement, 1};
        cp = cp << 6 | (byte(i + k) & 0x3F);
    }
    constexpr uint32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < Least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return {Replacement, 1};
    }
    return {cp, length};
}

}  // namespace

// PLY headers are read as ASCII (some readers count the header in characters, not bytes), so
// a comment keeps printable ASCII as it is and writes everything else as JSON-style escapes:
// "\\" for a backslash, "\uXXXX" (hex UTF-16 units, a surrogate pair above U+FFFF) for any
// other character, U+FFFD for a byte that is not UTF-8.
std::string asciiComment(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c == '\\') {
            out += "\\\\";
            ++i;
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
        } else {
            const auto [cp, length] = decodeUtf8(text, i);
            if (cp >= 0x10000) {
                appendEscape(out, 0xD800 + ((cp - 0x10000) >> 10));
                appendEscape(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                appendEscape(out, cp);
            }
            i += length;
        }
    }
    return out;
}

void PointExtent::add(const PointExtent& other) {
    if (other.finite == 0) return;
    if (finite == 0) {
        *this = other;
        return;
    }
    finite += other.finite;
    minX = std::min(minX, other.minX), maxX = std::max(maxX, other.maxX);
    minY = std::min(minY, other.minY), maxY = std::max(maxY, other.maxY);
    minZ = std::min(minZ, other.minZ), maxZ = std::max(maxZ, other.maxZ);
}

PointExtent scanExtent(const std::byte* records, size_t count) {
    constexpr float Inf = std::numeric_limits<float>::infinity();
    float minX = Inf, minY = Inf, minZ = Inf, maxX = -Inf, maxY = -Inf, maxZ = -Inf;
    uint64_t finite = 0;
    for (size_t i = 0; i < count; ++i) {
        const ScannerXyz p = scannerXyz(records + i * PointRecordSize);
        finite += p.finite;
        minX = std::min(minX, p.finite ? p.x : Inf), maxX = std::max(maxX, p.finite ? p.x : -Inf);
        minY = std::min(minY, p.finite ? p.y : Inf), maxY = std::max(maxY, p.finite ? p.y : -Inf);
        minZ = std::min(minZ, p.finite ? p.z : Inf), maxZ = std::max(maxZ, p.finite ? p.z : -Inf);
    }
    if (finite == 0) return {};
    return {finite, minX, minY, minZ, maxX, maxY, maxZ};  // floats, exactly as doubles
}

std::string plyHeaderOf(std::string_view runName, std::string_view appVersion,
                        std::string_view frame, std::string_view coordinateType, uint64_t vertices,
                        size_t size) {
    std::string header =
        "ply\n"
        "format binary_little_endian 1.0\n";
    header += "comment run " + asciiComment(runName) + "\n";
    header += "comment exported by tervalo " + asciiComment(appVersion) + "\n";
    header += "comment ";
    header += frame;
    const size_t padAt = header.size();
    header += "\n";
    header += "element vertex " + std::to_string(vertices) + "\n";
    for (const char* axis : {"x", "y", "z"}) {
        header.append("property ").append(coordinateType).append(" ").append(axis).append("\n");
    }
    header +=
        "property uchar red\n"
        "property uchar green\n"
        "property uchar blue\n"
        "property uchar intensity\n"
        "end_header\n";
    if (size > header.size()) header.insert(padAt, size - header.size(), ' ');
    return header;
}

std::string plyHeader(std::string_view runName, std::string_view appVersion, uint64_t vertices,
                      size_t size) {
    return plyHeaderOf(runName, appVersion, "frame: the scanner's, right-handed, z up, metres",
                       "float", vertices, size);
}

size_t convertToPly(const std::byte* records, size_t count, std::byte* out) {
    size_t written = 0;
    for (size_t i = 0; i < count; ++i) {
        const std::byte* record = records + i * PointRecordSize;
        const ScannerXyz p = scannerXyz(record);
        std::byte* vertex = out + written * PlyVertexSize;
        std::memcpy(vertex, &p.x, 4);
        std::memcpy(vertex + 4, &p.y, 4);
        std::memcpy(vertex + 8, &p.z, 4);
        std::memcpy(vertex + 12, record + RecordColour, 4);
        written += p.finite;  // a point that is not finite is overwritten by the next
    }
    return written;
}

LasLayout lasLayout(int minorVersion, const PointExtent& extent) {
    LasLayout layout;
    layout.minorVersion = minorVersion;
    if (minorVersion == 4) {
        layout.pointFormat = 7;
        layout.headerSize = 375;
        layout.recordLength = 36;
    }
    // The minimum corner, on whole millimetres so that the stored values are too.
    const auto corner = [](double v) { return std::floor(v * PerMetre) / PerMetre; };
    if (extent.finite > 0) {
        layout.offsetX = corner(extent.minX);
        layout.offsetY = corner(extent.minY);
        layout.offsetZ = corner(extent.minZ);
    }
    return layout;
}

std::optional<std::string> lasRangeProblem(const PointExtent& extent, std::string_view frame) {
    if (extent.finite == 0) return std::nullopt;
    const double most = static_cast<double>(INT32_MAX) * LasScale;
    const struct {
        char axis;
        double span;
    } spans[] = {{'x', extent.maxX - extent.minX},
                 {'y', extent.maxY - extent.minY},
                 {'z', extent.maxZ - extent.minZ}};
    for (const auto& s : spans) {
        if (s.span * PerMetre + 1 >= INT32_MAX) {
            return "the run spans " + std::to_string(s.span) + " m along " + s.axis + " in " +
                   std::string(frame) + ", more than LAS holds in millimetres (" +
                   std::to_string(most) + " m)";
        }
    }
    return std::nullopt;
}

ExportBounds lasBounds(const LasLayout& layout, const PointExtent& extent) {
    if (extent.finite == 0) return {};
    const auto stated = [](double v, double offset) {
        return lasInteger(v, offset) * LasScale + offset;
    };
    return {stated(extent.minX, layout.offsetX), stated(extent.minY, layout.offsetY),
            stated(extent.minZ, layout.offsetZ), stated(extent.maxX, layout.offsetX),
            stated(extent.maxY, layout.offsetY), stated(extent.maxZ, layout.offsetZ)};
}

std::string lasHeader(const LasLayout& layout, const PointExtent& extent,
                      std::string_view appVersion, int creationDay, int creationYear,
                      std::string_view vlrs, uint32_t vlrCount) {
    const bool v14 = layout.minorVersion == 4;
    const uint64_t points = extent.finite;
    // Point formats 6 to 10 keep the legacy counts at zero (their 64-bit counts follow later)
    // and must say that a coordinate system would be in WKT.
    const uint32_t legacy = v14 || points > UINT32_MAX ? 0 : static_cast<uint32_t>(points);
    const ExportBounds b = lasBounds(layout, extent);
    std::string h;
    h.reserve(layout.headerSize);
    h += "LASF";
    putU16(h, 0);             // file source ID
    putU16(h, v14 ? 16 : 0);  // global encoding
    putText(h, {}, 16);       // project GUID
    putU8(h, 1);
    putU8(h, static_cast<uint8_t>(layout.minorVersion));
    putText(h, "tervalo export", 32);                      // system identifier
    putText(h, "tervalo " + std::string(appVersion), 32);  // generating software
    putU16(h, static_cast<uint16_t>(creationDay));
    putU16(h, static_cast<uint16_t>(creationYear));
    putU16(h, layout.headerSize);
    putU32(h, layout.headerSize + static_cast<uint32_t>(vlrs.size()));  // offset to the points
    putU32(h, vlrCount);
    putU8(h, layout.pointFormat);
    putU16(h, layout.recordLength);
    putU32(h, legacy);
    putU32(h, legacy);  // every point is its pulse's first and only return
    for (int i = 1; i < 5; ++i) putU32(h, 0);
    for (int i = 0; i < 3; ++i) putF64(h, LasScale);
    putF64(h, layout.offsetX), putF64(h, layout.offsetY), putF64(h, layout.offsetZ);
    putF64(h, b.maxX), putF64(h, b.minX);
    putF64(h, b.maxY), putF64(h, b.minY);
    putF64(h, b.maxZ), putF64(h, b.minZ);
    if (v14) {
        putU64(h, 0);  // waveform data packets
        putU64(h, 0);  // first extended variable-length record
        putU32(h, 0);  // extended variable-length records
        putU64(h, points);
        putU64(h, points);
        for (int i = 1; i < 15; ++i) putU64(h, 0);
    }
    h += vlrs;
    return h;
}

namespace {

// One LAS point format at a time, so that every copy has a length the compiler knows.
template <bool V14>
size_t convertToLasAs(const LasLayout& layout, const std::byte* records, size_t count,
                      std::byte* out) {
    constexpr size_t Length = V14 ? 36 : 26;
    constexpr size_t RgbAt = V14 ? 30 : 20;
    // Return 1 of 1, class 0 (never classified), no scan angle, source 0, GPS time 0 (format
    // 7). A constant in memory: one built on the stack would be stored again in every round and
    // read back before those stores complete.
    static constexpr std::array<std::byte, Length> Blank = [] {
        std::array<std::byte, Length> blank{};
        blank[14] = std::byte{V14 ? uint8_t{0x11} : uint8_t{0x09}};
        return blank;
    }();
    size_t written = 0;
    for (size_t i = 0; i < count; ++i) {
        const std::byte* record = records + i * PointRecordSize;
        const ScannerXyz p = scannerXyz(record);
        std::byte* point = out + written * Length;
        std::memcpy(point, Blank.data(), Length);
        // Each field is stored on its own: gathering them in a small array first makes the
        // copy's wide load wait on several narrow stores, which costs more than the conversion.
        if (p.finite) {
            const int32_t x = lasInteger(p.x, layout.offsetX);
            const int32_t y = lasInteger(p.y, layout.offsetY);
            const int32_t z = lasInteger(p.z, layout.offsetZ);
            std::memcpy(point, &x, 4);
            std::memcpy(point + 4, &y, 4);
            std::memcpy(point + 8, &z, 4);
        }
        uint32_t colour;
        std::memcpy(&colour, record + RecordColour, 4);
        const uint16_t red = wide(uint8_t(colour)), green = wide(uint8_t(colour >> 8));
        const uint16_t blue = wide(uint8_t(colour >> 16)), intensity = wide(uint8_t(colour >> 24));
        std::memcpy(point + 12, &intensity, 2);
        std::memcpy(point + RgbAt, &red, 2);
        std::memcpy(point + RgbAt + 2, &green, 2);
        std::memcpy(point + RgbAt + 4, &blue, 2);
        written += p.finite;
    }
    return written;
}

}  // namespace

size_t convertToLas(const LasLayout& layout, const std::byte* records, size_t count,
                    std::byte* out) {
    return layout.minorVersion == 4 ? convertToLasAs<true>(layout, records, count, out)
                                    : convertToLasAs<false>(layout, records, count, out);
}

std::string pathPly(std::string_view runName, std::string_view appVersion, const std::byte* records,
                    size_t count) {
    std::string vertices;
    uint32_t n = 0;
    for (size_t i = 0; i < count; ++i) {
        const ScannerXyz p = scannerXyz(records + i * PathRecordSize);
        if (!p.finite) continue;
        put(vertices, &p.x, 4), put(vertices, &p.y, 4), put(vertices, &p.z, 4);
        ++n;
    }
    const uint32_t edges = n > 1 ? n - 1 : 0;
    std::string out =
        "ply\n"
        "format binary_little_endian 1.0\n";
    out += "comment path of run " + asciiComment(runName) + "\n";
    out += "comment exported by tervalo " + asciiComment(appVersion) + "\n";
    out += "comment frame: the scanner's, right-handed, z up, metres\n";
    out += "element vertex " + std::to_string(n) + "\n";
    out += "property float x\nproperty float y\nproperty float z\n";
    out += "element edge " + std::to_string(edges) + "\n";
    out += "property int vertex1\nproperty int vertex2\nend_header\n";
    out += vertices;
    for (uint32_t i = 0; i < edges; ++i) putU32(out, i), putU32(out, i + 1);
    return out;
}

std::string pathCsv(const std::byte* records, size_t count) {
    std::string out = "label,x,y,z,qx,qy,qz,qw\n";
    for (size_t i = 0; i < count; ++i) {
        const ScannerPose pose = scannerPose(records + i * PathRecordSize);
        const ScannerXyz& p = pose.p;
        if (!p.finite) continue;
        const float scanner[7] = {p.x, p.y, p.z, pose.q[0], pose.q[1], pose.q[2], pose.q[3]};
        out += std::to_string(pose.label);
        for (float v : scanner) {
            out += ',';
            appendFloat(out, v);
        }
        out += '\n';
    }
    return out;
}

}  // namespace tervalo::files::exportformat
