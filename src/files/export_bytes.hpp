#pragma once

// The pieces the export layouts share (export_formats.cpp, export_georef.cpp): reading a point
// record in the scanner's frame and putting little-endian values. Inside the exporter only.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tervalo::files::exportformat {

// A point record: label, then x, y (up), z of the viewer's frame, then four colour bytes.
constexpr size_t RecordX = 4, RecordUp = 8, RecordDepth = 12, RecordColour = 16;
constexpr uint32_t ExponentBits = 0x7F800000u;

struct ScannerXyz {
    float x, y, z;
    bool finite;
};

// The scanner's frame is the viewer's with its second and third axes exchanged.
inline ScannerXyz scannerXyz(const std::byte* record) {
    uint32_t bits[3];
    std::memcpy(&bits[0], record + RecordX, 4);
    std::memcpy(&bits[1], record + RecordDepth, 4);
    std::memcpy(&bits[2], record + RecordUp, 4);
    const bool finite = ((bits[0] & ExponentBits) != ExponentBits) &
                        ((bits[1] & ExponentBits) != ExponentBits) &
                        ((bits[2] & ExponentBits) != ExponentBits);
    ScannerXyz p{};
    std::memcpy(&p.x, &bits[0], 4);
    std::memcpy(&p.y, &bits[1], 4);
    std::memcpy(&p.z, &bits[2], 4);
    p.finite = finite;
    return p;
}

// A path record: label, the position as a point record's, then the viewer's rotation x, z, y, w.
struct ScannerPose {
    uint32_t label;
    ScannerXyz p;
    float q[4];  // the scanner's rotation x, y, z, w
};

// The scanner's rotation is the viewer's mirrored: x = -x, y = -z, z = -y.
inline ScannerPose scannerPose(const std::byte* record) {
    ScannerPose pose{};
    std::memcpy(&pose.label, record, 4);
    pose.p = scannerXyz(record);
    float q[4];
    std::memcpy(q, record + 16, 16);
    pose.q[0] = -q[0], pose.q[1] = -q[1], pose.q[2] = -q[2], pose.q[3] = q[3];
    return pose;
}

inline void put(std::string& out, const void* value, size_t size) {
    out.append(static_cast<const char*>(value), size);
}
inline void putU8(std::string& out, uint8_t v) { put(out, &v, 1); }
inline void putU16(std::string& out, uint16_t v) { put(out, &v, 2); }
inline void putU32(std::string& out, uint32_t v) { put(out, &v, 4); }
inline void putU64(std::string& out, uint64_t v) { put(out, &v, 8); }
inline void putF64(std::string& out, double v) { put(out, &v, 8); }
// A fixed-width text field, cut to fit and padded with NULs.
inline void putText(std::string& out, std::string_view text, size_t width) {
    text = text.substr(0, width);
    out.append(text);
    out.append(width - text.size(), '\0');
}

inline uint16_t wide(uint8_t v) { return static_cast<uint16_t>(v * 257); }

constexpr double PerMetre = 1000.0;  // 1 / LasScale

// Rounds to the nearest millimetre (halves away from zero) without a call into the maths
// library. The caller has checked that the value fits.
inline int32_t lasInteger(double v, double offset) {
    const double mm = (v - offset) * PerMetre;
    return static_cast<int32_t>(mm >= 0 ? mm + 0.5 : mm - 0.5);
}

// Text for a PLY header: printable ASCII kept, a backslash as "\\", anything else as
// JSON-style "\uXXXX" escapes (export_formats.cpp says why).
std::string asciiComment(std::string_view text);
// A PLY header for `vertices` points: the run's comments, `frame` (a comment naming the
// coordinates' frame), x/y/z of `coordinateType` ("float" or "double"), colour and intensity
// bytes. Padded with blanks in the frame comment up to `size` bytes when that is longer, so a
// header written before the count was known can be written again in place.
std::string plyHeaderOf(std::string_view runName, std::string_view appVersion,
                        std::string_view frame, std::string_view coordinateType, uint64_t vertices,
                        size_t size);
// The shortest text that reads back as the same float, never "-0".
void appendFloat(std::string& out, float v);

}  // namespace tervalo::files::exportformat
