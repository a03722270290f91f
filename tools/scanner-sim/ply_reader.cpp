// PLY files: a text header of elements and their properties, then the elements in order as
// ascii tokens or packed little-endian records. Only the vertex element is kept; elements
// before it (lists included) are skipped.

#include <cmath>
#include <string>

#include "cloud_parsing.hpp"

namespace tervalo::sim::detail {

namespace {

// One property line. For a list, type is that of the items and countType that of the length in
// front of them; otherwise countType is unused.
struct PlyProperty {
    std::string name;
    Scalar type = Scalar::Float32;
    bool isList = false;
    Scalar countType = Scalar::UInt8;
};

struct PlyElement {
    std::string name;
    uint64_t count = 0;
    std::vector<PlyProperty> properties;
};

std::optional<Scalar> plyScalar(std::string_view name) {
    if (name == "char" || name == "int8") return Scalar::Int8;
    if (name == "uchar" || name == "uint8") return Scalar::UInt8;
    if (name == "short" || name == "int16") return Scalar::Int16;
    if (name == "ushort" || name == "uint16") return Scalar::UInt16;
    if (name == "int" || name == "int32") return Scalar::Int32;
    if (name == "uint" || name == "uint32") return Scalar::UInt32;
    if (name == "float" || name == "float32") return Scalar::Float32;
    if (name == "double" || name == "float64") return Scalar::Float64;
    return std::nullopt;
}

// Which vertex property feeds which part of a point.
enum Slot { X, Y, Z, Red, Green, Blue, Alpha, Intensity, SlotCount };

// Returns -1 for a name that feeds nothing; such a property is still read, but its value is
// dropped.
int slotOf(std::string_view name) {
    if (name == "x") return X;
    if (name == "y") return Y;
    if (name == "z") return Z;
    if (name == "red" || name == "r") return Red;
    if (name == "green" || name == "g") return Green;
    if (name == "blue" || name == "b") return Blue;
    if (name == "alpha" || name == "a") return Alpha;
    if (name == "intensity" || name == "scalar_intensity") return Intensity;
    return -1;
}

// The order of elements is that of the header, which is also the order of the data in the body.
struct PlyHeader {
    bool binary = false;
    std::vector<PlyElement> elements;
    size_t bodyOffset = 0;
};

// Succeeds, with an empty string, only from the end_header branch. Properties attach to the latest
// element, so line order matters, except that format may stand anywhere before end_header.
std::string parseHeader(std::string_view data, PlyHeader& h) {
    LineReader lines(data);
    std::string_view line;
    std::vector<std::string_view> tokens;
    if (!lines.next(line) || line != "ply") return "not a PLY file (no 'ply' first line)";
    bool haveFormat = false;
    while (lines.next(line)) {
        splitTokens(line, tokens);
        if (tokens.empty()) continue;
        const std::string_view key = tokens[0];
        const std::string where = " on header line " + std::to_string(lines.lineNumber());
        if (key == "comment" || key == "obj_info") continue;
        if (key == "end_header") {
            if (!haveFormat) return "header has no format line";
            h.bodyOffset = lines.offset();
            return {};
        }
        if (key == "format") {
            if (tokens.size() < 2) return "bad format" + where;
            if (tokens[1] == "ascii") {
                h.binary = false;
            } else if (tokens[1] == "binary_little_endian") {
                h.binary = true;
            } else {
                return "format " + std::string(tokens[1]) + " is not supported";
            }
            haveFormat = true;
        } else if (key == "element") {
            const auto count = tokens.size() == 3 ? parseUnsigned(tokens[2]) : std::nullopt;
            if (!count) return "bad element" + where;
            h.elements.push_back(PlyElement{std::string(tokens[1]), *count, {}});
        } else if (key == "property") {
            if (h.elements.empty()) return "property before any element" + where;
            PlyProperty p;
            if (tokens.size() == 5 && tokens[1] == "list") {
                const auto countType = plyScalar(tokens[2]);
                const auto itemType = plyScalar(tokens[3]);
                // The count type has to be an integer, as it says how many items to skip. For list
                // uchar int, a binary triangle takes 1 + 3 * 4 = 13 bytes.
                if (!countType || !itemType || isFloat(*countType)) return "bad list" + where;
                p = PlyProperty{std::string(tokens[4]), *itemType, true, *countType};
            } else if (tokens.size() == 3 && plyScalar(tokens[1])) {
                p = PlyProperty{std::string(tokens[2]), *plyScalar(tokens[1])};
            } else {
                return "bad property" + where;
            }
            h.elements.back().properties.push_back(p);
        } else {
            return "unexpected header line " + std::to_string(lines.lineNumber());
        }
    }
    return "header has no end_header line";
}

// Reads the scalars of a body one at a time, in ascii or binary.
class PlyBody {
public:
    // Both readers start on the same body, but each mode moves only its own cursor: tokens_ for
    // ascii, pos_ for binary.
    PlyBody(std::string_view body, bool binary) : body_(body), tokens_(body), binary_(binary) {}

    // The next scalar of a type. Without one, problem says what is wrong with the value, or is
    // empty when the body ended.
    std::optional<double> scalar(Scalar type, std::string& problem) {
        if (binary_) {
            const size_t size = scalarSize(type);
            if (body_.size() - pos_ < size) return std::nullopt;
            const double v = readScalar(body_.data() + pos_, type);
            pos_ += size;
            return v;
        }
        std::string_view token;
        if (!tokens_.next(token)) return std::nullopt;
        const auto v = parseDouble(token);
        if (!v) {
            problem = "'" + std::string(token) + "' is not a number";
        } else if (!fitsScalar(*v, type)) {
            problem = "'" + std::string(token) + "' is out of range for its type";
        } else {
            return v;
        }
        return std::nullopt;
    }
    // Skips n scalars of a type, false when the body ends first or a value is wrong (problem).
    bool skip(Scalar type, uint64_t n, std::string& problem) {
        if (binary_) {
            if (n > (body_.size() - pos_) / scalarSize(type)) return false;
            pos_ += n * scalarSize(type);
            return true;
        }
        for (uint64_t i = 0; i < n; ++i) {
            if (!scalar(type, problem)) return false;
        }
        return true;
    }
    size_t bytesLeft() const { return body_.size() - pos_; }
    bool binary() const { return binary_; }

private:
    std::string_view body_;
    TokenReader tokens_;
    size_t pos_ = 0;
    bool binary_;
};

// Reads one record; values of the vertex slots land in slots (when given). False when the body
// ends first (problem empty) or a value is wrong (problem says how).
bool readRecord(PlyBody& body, const PlyElement& e, const std::vector<int>& slotOfProperty,
                double* slots, std::string& problem) {
    const auto fail = [&](const PlyProperty& p) {
        if (!problem.empty()) problem = "property " + p.name + ": " + problem;
        return false;
    };
    for (size_t i = 0; i < e.properties.size(); ++i) {
        const PlyProperty& p = e.properties[i];
        if (p.isList) {
            // The count is a whole number within its integer type (scalar checks text; binary
            // holds nothing else), so it converts exactly.
            const auto n = body.scalar(p.countType, problem);
            if (!n) return fail(p);
            if (*n < 0) {
                problem = "a negative list count";
                return fail(p);
            }
            if (!body.skip(p.type, static_cast<uint64_t>(*n), problem)) return fail(p);
            continue;
        }
        const auto v = body.scalar(p.type, problem);
        if (!v) return fail(p);
        if (slots && slotOfProperty[i] >= 0) slots[slotOfProperty[i]] = *v;
    }
    return true;
}

}  // namespace

std::string readPly(std::string_view data, RawCloud& out) {
    PlyHeader h;
    if (std::string error = parseHeader(data, h); !error.empty()) return error;
    PlyBody body(data.substr(h.bodyOffset), h.binary);
    for (const PlyElement& e : h.elements) {
        const bool isVertex = e.name == "vertex";
        std::vector<int> slotOfProperty(e.properties.size(), -1);
        bool present[SlotCount] = {};
        Scalar colourType = Scalar::UInt8;
        for (size_t i = 0; i < e.properties.size(); ++i) {
            const int slot = e.properties[i].isList ? -1 : slotOf(e.properties[i].name);
            slotOfProperty[i] = slot;
            if (slot >= 0) present[slot] = true;
            if (slot == Red) colourType = e.properties[i].type;
        }
        if (!isVertex) {
            if (e.properties.empty()) continue;
            for (uint64_t n = 0; n < e.count; ++n) {
                std::string problem;
                if (!readRecord(body, e, slotOfProperty, nullptr, problem)) {
                    if (problem.empty()) return "file ends inside element " + e.name;
                    return "element " + e.name + " " + std::to_string(n + 1) + ": " + problem;
                }
            }
            continue;
        }
        if (!present[X] || !present[Y] || !present[Z]) return "vertex needs x, y and z";
        out.hasColour = present[Red] && present[Green] && present[Blue];
        out.hasAlpha = out.hasColour && present[Alpha];
        out.hasIntensity = present[Intensity];
        // Float colours are 0..1, integer ones 0..255.
        const double colourScale = isFloat(colourType) ? 255.0 : 1.0;
        // Each record takes at least one byte (binary) or one token of two characters (ascii):
        // a count beyond that is a lie, and believing it would allocate without bound.
        const uint64_t room = body.bytesLeft() / (body.binary() ? 1 : 2) + 1;
        out.points.reserve(e.count < room ? e.count : room);
        for (uint64_t n = 0; n < e.count; ++n) {
            double v[SlotCount] = {};
            std::string problem;
            if (!readRecord(body, e, slotOfProperty, v, problem)) {
                if (problem.empty()) {
                    return "file ends after " + std::to_string(n) + " of " +
                           std::to_string(e.count) + " vertices";
                }
                return "vertex " + std::to_string(n + 1) + ": " + problem;
            }
            if (!std::isfinite(v[X]) || !std::isfinite(v[Y]) || !std::isfinite(v[Z])) {
                ++out.skippedNonFinite;
                continue;
            }
            // Double properties can hold what a float cannot.
            if (!fitsFloat(v[X]) || !fitsFloat(v[Y]) || !fitsFloat(v[Z]) ||
                !fitsFloat(v[Intensity])) {
                return "vertex " + std::to_string(n + 1) + " has a value out of range for a float";
            }
            net::ScannerPoint p{static_cast<float>(v[X]), static_cast<float>(v[Y]),
                                static_cast<float>(v[Z])};
            if (out.hasColour) {
                p.r = clampByte(v[Red] * colourScale);
                p.g = clampByte(v[Green] * colourScale);
                p.b = clampByte(v[Blue] * colourScale);
                p.a = clampByte(v[Alpha] * colourScale);
            }
            out.points.push_back(p);
            if (out.hasIntensity) out.intensity.push_back(static_cast<float>(v[Intensity]));
        }
        return {};
    }
    return "no vertex element";
}

}  // namespace tervalo::sim::detail
