// PCD files: a text header (FIELDS SIZE TYPE COUNT WIDTH HEIGHT POINTS DATA) followed by ascii
// lines or packed little-endian records. Fields other than x y z rgb/rgba intensity are skipped.

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "cloud_parsing.hpp"

namespace tervalo::sim::detail {

namespace {

// One entry of FIELDS. It may hold several values: after a 4-byte x, a 4-byte field with a count
// of 3 starts at offset 4 and column 1, and the field after it at offset 16 and column 4.
struct PcdField {
    std::string name;
    size_t size = 4;
    char type = 'F';
    size_t count = 1;
    Scalar scalar = Scalar::Float32;
    size_t offset = 0;  // bytes into a binary record
    size_t column = 0;  // token index in an ascii line
};

// Gives nothing for a combination that cannot be read, such as a 2-byte F or an unknown letter,
// which the header parser reports as an unsupported type.
std::optional<Scalar> pcdScalar(char type, size_t size) {
    if (type == 'F' && size == 4) return Scalar::Float32;
    if (type == 'F' && size == 8) return Scalar::Float64;
    const bool isSigned = type == 'I';
    if (type != 'I' && type != 'U') return std::nullopt;
    switch (size) {
        case 1:
            return isSigned ? Scalar::Int8 : Scalar::UInt8;
        case 2:
            return isSigned ? Scalar::Int16 : Scalar::UInt16;
        case 4:
            return isSigned ? Scalar::Int32 : Scalar::UInt32;
        case 8:
            return isSigned ? Scalar::Int64 : Scalar::UInt64;
        default:
            return std::nullopt;
    }
}

// Far beyond any real record, and small enough that offsets into one never overflow.
constexpr size_t MaxRecordSize = size_t{1} << 30;

// The named members are indices into fields, with -1 for a field the file does not have.
// recordSize is in bytes and columns in ascii tokens, both for one whole point.
struct PcdHeader {
    std::vector<PcdField> fields;
    int x = -1, y = -1, z = -1, colour = -1, intensity = -1;
    bool rgba = false;
    size_t recordSize = 0;
    size_t columns = 0;
    uint64_t points = 0;
    std::string encoding;
    size_t bodyOffset = 0;
};

// Returns an empty string on success, else the reason. The lines before DATA may come in any
// order, so they are only collected in the loop and checked against each other afterwards. h must
// be fresh, because fields are appended and the sizes added up.
std::string parseHeader(std::string_view data, PcdHeader& h) {
    LineReader lines(data);
    std::string_view line;
    std::vector<std::string_view> tokens;
    std::vector<size_t> sizes, counts;
    std::vector<char> types;
    std::optional<uint64_t> width, height, points;
    bool haveData = false;
    // Stops at the DATA line, because what follows is the body and may be binary.
    while (!haveData && lines.next(line)) {
        splitTokens(line, tokens);
        if (tokens.empty() || tokens[0].front() == '#') continue;
        const std::string_view key = tokens[0];
        const auto numbers = [&](std::vector<size_t>& out) {
            for (size_t i = 1; i < tokens.size(); ++i) {
                const auto v = parseUnsigned(tokens[i]);
                if (!v) return false;
                out.push_back(*v);
            }
            return true;
        };
        // Wants exactly one value after the key; otherwise out is emptied and the line is reported
        // as bad.
        const auto single = [&](std::optional<uint64_t>& out) {
            out = tokens.size() == 2 ? parseUnsigned(tokens[1]) : std::nullopt;
            return out.has_value();
        };
        bool good = true;
        // Accepted but not used: no viewpoint is applied to the points.
        if (key == "VERSION" || key == "VIEWPOINT") {
        } else if (key == "FIELDS") {
            for (size_t i = 1; i < tokens.size(); ++i) {
                h.fields.push_back(PcdField{.name = std::string(tokens[i])});
            }
        } else if (key == "SIZE") {
            good = numbers(sizes);
        } else if (key == "COUNT") {
            good = numbers(counts);
        } else if (key == "TYPE") {
            // Checks only that each type is a single letter; whether the letter is known depends
            // on the size too and is settled below.
            for (size_t i = 1; i < tokens.size() && good; ++i) {
                good = tokens[i].size() == 1;
                types.push_back(tokens[i].front());
            }
        } else if (key == "WIDTH") {
            good = single(width);
        } else if (key == "HEIGHT") {
            good = single(height);
        } else if (key == "POINTS") {
            good = single(points);
        } else if (key == "DATA") {
            good = tokens.size() == 2;
            if (good) h.encoding = std::string(tokens[1]);
            haveData = true;
        } else {
            return "unexpected header line " + std::to_string(lines.lineNumber());
        }
        if (!good) return "bad " + std::string(key) + " line " + std::to_string(lines.lineNumber());
    }
    if (!haveData) return "header has no DATA line";
    const size_t n = h.fields.size();
    if (n == 0) return "header has no FIELDS";
    // COUNT may be left out, which means one value per field.
    if (counts.empty()) counts.assign(n, 1);
    if (sizes.size() != n || types.size() != n || counts.size() != n) {
        return "FIELDS, SIZE, TYPE and COUNT disagree on the number of fields";
    }
    for (size_t i = 0; i < n; ++i) {
        PcdField& f = h.fields[i];
        const auto scalar = pcdScalar(types[i], sizes[i]);
        // A type that passes has a size of 1, 2, 4 or 8, so the division by f.size further down
        // never divides by zero.
        if (!scalar || counts[i] == 0) return "field " + f.name + " has an unsupported type";
        f.size = sizes[i];
        f.type = types[i];
        f.count = counts[i];
        f.scalar = *scalar;
        // The totals so far are where this field begins. Four 4-byte fields x y z rgb get offsets
        // 0, 4, 8 and 12 and columns 0 to 3, and the record ends up 16 bytes long.
        f.offset = h.recordSize;
        f.column = h.columns;
        // Each value takes at least one byte, so the columns stay below the record size.
        if (f.count > (MaxRecordSize - h.recordSize) / f.size) {
            return "field " + f.name + " makes a record too large";
        }
        h.recordSize += f.size * f.count;
        h.columns += f.count;
        const int index = static_cast<int>(i);
        // If a name occurs twice the later field wins, and the same goes for rgb and rgba, which
        // share one slot.
        if (f.name == "x") h.x = index;
        if (f.name == "y") h.y = index;
        if (f.name == "z") h.z = index;
        if (f.name == "rgb" || f.name == "rgba") {
            h.colour = index;
            h.rgba = f.name == "rgba";
        }
        if (f.name == "intensity") h.intensity = index;
    }
    if (h.x < 0 || h.y < 0 || h.z < 0) return "fields x, y and z are required";
    // POINTS takes precedence; WIDTH and HEIGHT matter only without it, and a missing HEIGHT
    // counts as one row.
    if (points) {
        h.points = *points;
    } else if (width) {
        const uint64_t rows = height.value_or(1);
        // Tested by division, because the product itself could wrap round to a small number.
        if (rows != 0 && *width > std::numeric_limits<uint64_t>::max() / rows) {
            return "WIDTH x HEIGHT is too large";
        }
        h.points = *width * rows;
    } else {
        return "header gives neither POINTS nor WIDTH";
    }
    h.bodyOffset = lines.offset();
    return {};
}

// Adds a point, or says why a value cannot be one (an empty string when it was added or
// skipped for a non-finite coordinate).
std::string addPoint(RawCloud& out, uint64_t index, double x, double y, double z, uint32_t colour,
                     double intensity, const PcdHeader& h) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        ++out.skippedNonFinite;
        return {};
    }
    // Has to come before the casts, since converting a double beyond the float range, such as
    // 1e39, is undefined in C++. The message counts points from 1.
    if (!fitsFloat(x) || !fitsFloat(y) || !fitsFloat(z) || !fitsFloat(intensity)) {
        return "point " + std::to_string(index + 1) + " has a value out of range for a float";
    }
    net::ScannerPoint p{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    // The packed layout is 0xAARRGGBB: 0xFF102030 gives r 16, g 32, b 48 and a 255.
    if (h.colour >= 0) {
        p.r = static_cast<uint8_t>(colour >> 16);
        p.g = static_cast<uint8_t>(colour >> 8);
        p.b = static_cast<uint8_t>(colour);
        p.a = static_cast<uint8_t>(colour >> 24);
    }
    out.points.push_back(p);
    // Added only together with a point, so the two lists keep the same length and order; a skipped
    // point adds to neither.
    if (h.intensity >= 0) out.intensity.push_back(static_cast<float>(intensity));
    return {};
}

std::string readBinary(std::string_view body, const PcdHeader& h, RawCloud& out) {
    // Dividing avoids an overflow in points times record size, and the check keeps every record
    // below within the body and bounds the reserve. With 16-byte records, 100 bytes hold 6 points.
    // recordSize is not zero, because x, y and z are required. Bytes after the last point are
    // ignored.
    if (h.points > body.size() / h.recordSize) {
        return "binary data holds " + std::to_string(body.size() / h.recordSize) + " of " +
               std::to_string(h.points) + " points";
    }
    out.points.reserve(h.points);
    const auto at = [&](const char* record, int field) {
        return record + h.fields[static_cast<size_t>(field)].offset;
    };
    const auto scalar = [&](int field) { return h.fields[static_cast<size_t>(field)].scalar; };
    for (uint64_t i = 0; i < h.points; ++i) {
        const char* record = body.data() + i * h.recordSize;
        // Colour is fetched as bits and not as a number, because a float rgb carries its packed
        // bytes in its bit pattern.
        const uint32_t colour =
            h.colour >= 0 ? readScalarBits(at(record, h.colour), scalar(h.colour)) : 0;
        const double intensity =
            h.intensity >= 0 ? readScalar(at(record, h.intensity), scalar(h.intensity)) : 0;
        std::string error =
            addPoint(out, i, readScalar(at(record, h.x), scalar(h.x)),
                     readScalar(at(record, h.y), scalar(h.y)),
                     readScalar(at(record, h.z), scalar(h.z)), colour, intensity, h);
        if (!error.empty()) return error;
    }
    return {};
}

// One point per line. Blank lines are passed over without being counted, and further tokens on a
// line or lines after the last point are ignored.
std::string readAscii(std::string_view body, const PcdHeader& h, RawCloud& out) {
    LineReader lines(body);
    std::string_view line;
    std::vector<std::string_view> tokens;
    uint64_t read = 0;
    while (read < h.points && lines.next(line)) {
        splitTokens(line, tokens);
        if (tokens.empty()) continue;
        // This makes every field's column a valid index into the tokens below.
        if (tokens.size() < h.columns) {
            return "point " + std::to_string(read + 1) + " has " + std::to_string(tokens.size()) +
                   " values, expected " + std::to_string(h.columns);
        }
        double values[5] = {0, 0, 0, 0, 0};
        // The same order as values, so slot 3 is the colour in the range check below. An absent
        // field is skipped and keeps its 0.
        const int wanted[5] = {h.x, h.y, h.z, h.colour, h.intensity};
        for (int k = 0; k < 5; ++k) {
            if (wanted[k] < 0) continue;
            const PcdField& field = h.fields[static_cast<size_t>(wanted[k])];
            const std::string_view token = tokens[field.column];
            const auto v = parseDouble(token);
            if (!v)
                return "point " + std::to_string(read + 1) + " has a value that is not a number";
            // A packed float rgb is narrowed to a float whatever the field's size.
            if (!fitsScalar(*v, field.scalar) || (k == 3 && !fitsFloat(*v))) {
                return "point " + std::to_string(read + 1) + ": '" + std::string(token) +
                       "' is out of range for field " + field.name;
            }
            values[k] = *v;
        }
        uint32_t colour = 0;
        if (h.colour >= 0) {
            // A float rgb holds the packed bytes in its bit pattern; an integer one holds them
            // as its value. Either fits its field's type, checked above.
            const PcdField& field = h.fields[static_cast<size_t>(h.colour)];
            // Pure red is 0x00FF0000 either way: a float field writes it as about 2.3418e-38, an
            // integer field as 16711680.
            colour = field.type == 'F' ? std::bit_cast<uint32_t>(static_cast<float>(values[3]))
                                       : integerBits(values[3], field.scalar);
        }
        std::string error =
            addPoint(out, read, values[0], values[1], values[2], colour, values[4], h);
        if (!error.empty()) return error;
        // A point skipped for a non-finite coordinate still counts, because the header's number
        // includes it; out.points can therefore end up shorter than h.points.
        ++read;
    }
    if (read < h.points) {
        return "file ends after " + std::to_string(read) + " of " + std::to_string(h.points) +
               " points";
    }
    return {};
}

}  // namespace

// Returns an empty string on success, else the reason. The header settles the layout and the
// flags, then the encoding picks the body reader. On an error out may already hold the flags and
// the points read before it, so the caller should use it only after success.
std::string readPcd(std::string_view data, RawCloud& out) {
    PcdHeader h;
    if (std::string error = parseHeader(data, h); !error.empty()) return error;
    out.hasColour = h.colour >= 0;
    // Follows the field's name only: for a plain rgb field addPoint still stores the top byte in
    // a, but this flag stays false.
    out.hasAlpha = h.rgba;
    out.hasIntensity = h.intensity >= 0;
    const std::string_view body = data.substr(h.bodyOffset);
    if (h.encoding == "ascii") return readAscii(body, h, out);
    if (h.encoding == "binary") return readBinary(body, h, out);
    if (h.encoding == "binary_compressed") return "binary_compressed PCD data is not supported";
    return "unknown DATA encoding " + h.encoding;
}

}  // namespace tervalo::sim::detail
