#pragma once

// Helpers shared by the point cloud file readers: lines, tokens, numbers and binary scalars.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/point_datagram.hpp"

namespace tervalo::sim::detail {

// Points as a reader found them, before colour and intensity become the four colour bytes.
struct RawCloud {
    std::vector<net::ScannerPoint> points;  // x y z always; r g b (and a) when present
    std::vector<float> intensity;           // one per point when hasIntensity
    bool hasColour = false;
    bool hasAlpha = false;
    bool hasIntensity = false;
    size_t skippedNonFinite = 0;
};

// Each reader returns an empty string on success, else what is wrong with the data.
std::string readPcd(std::string_view data, RawCloud& out);
std::string readPly(std::string_view data, RawCloud& out);
std::string readXyz(std::string_view data, RawCloud& out);

// Walks a text line by line; lines lose their "\n" and "\r\n".
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}
    bool next(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        const size_t end = text_.find('\n', pos_);
        const size_t stop = end == std::string_view::npos ? text_.size() : end;
        line = text_.substr(pos_, stop - pos_);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos_ = end == std::string_view::npos ? text_.size() : end + 1;
        ++lineNumber_;
        return true;
    }
    size_t offset() const { return pos_; }
    size_t lineNumber() const { return lineNumber_; }

private:
    std::string_view text_;
    size_t pos_ = 0;
    size_t lineNumber_ = 0;
};

inline bool isSeparator(char c, bool commas) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || (commas && (c == ',' || c == ';'));
}

// Splits on blanks (and on commas and semicolons when asked) into out, reusing its storage.
inline void splitTokens(std::string_view line, std::vector<std::string_view>& out,
                        bool commas = false) {
    out.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSeparator(line[i], commas)) ++i;
        const size_t start = i;
        while (i < line.size() && !isSeparator(line[i], commas)) ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
}

// Pulls blank-separated tokens one at a time from a whole text (PLY ascii bodies).
class TokenReader {
public:
    explicit TokenReader(std::string_view text) : text_(text) {}
    bool next(std::string_view& token) {
        while (pos_ < text_.size() && isSeparator(text_[pos_], false)) ++pos_;
        if (pos_ >= text_.size()) return false;
        const size_t start = pos_;
        while (pos_ < text_.size() && !isSeparator(text_[pos_], false)) ++pos_;
        token = text_.substr(start, pos_ - start);
        return true;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

inline std::optional<double> parseDouble(std::string_view token) {
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (ec != std::errc() || end != token.data() + token.size()) {
        // from_chars refuses "nan"/"inf" spelled in other cases; strtod is the fallback.
        const std::string copy(token);
        char* stop = nullptr;
        value = std::strtod(copy.c_str(), &stop);
        if (copy.empty() || stop != copy.c_str() + copy.size()) return std::nullopt;
    }
    return value;
}

inline std::optional<uint64_t> parseUnsigned(std::string_view token) {
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (ec != std::errc() || end != token.data() + token.size() || token.empty()) {
        return std::nullopt;
    }
    return value;
}

// The scalar types binary point files store.
enum class Scalar { Int8, UInt8, Int16, UInt16, Int32, UInt32, Int64, UInt64, Float32, Float64 };

inline size_t scalarSize(Scalar type) {
    switch (type) {
        case Scalar::Int8:
        case Scalar::UInt8:
            return 1;
        case Scalar::Int16:
        case Scalar::UInt16:
            return 2;
        case Scalar::Int32:
        case Scalar::UInt32:
        case Scalar::Float32:
            return 4;
        case Scalar::Int64:
        case Scalar::UInt64:
        case Scalar::Float64:
            return 8;
    }
    return 1;
}

inline bool isFloat(Scalar type) { return type == Scalar::Float32 || type == Scalar::Float64; }

template <typename T>
T loadAs(const char* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Reads one little-endian scalar as a double.
inline double readScalar(const char* p, Scalar type) {
    switch (type) {
        case Scalar::Int8:
            return loadAs<int8_t>(p);
        case Scalar::UInt8:
            return loadAs<uint8_t>(p);
        case Scalar::Int16:
            return loadAs<int16_t>(p);
        case Scalar::UInt16:
            return loadAs<uint16_t>(p);
        case Scalar::Int32:
            return loadAs<int32_t>(p);
        case Scalar::UInt32:
            return loadAs<uint32_t>(p);
        case Scalar::Int64:
            return static_cast<double>(loadAs<int64_t>(p));
        case Scalar::UInt64:
            return static_cast<double>(loadAs<uint64_t>(p));
        case Scalar::Float32:
            return loadAs<float>(p);
        case Scalar::Float64:
            return loadAs<double>(p);
    }
    return 0;
}

// The raw low 32 bits of a scalar: packed colours are stored as the bits of a float or an int.
// Scalars narrower than 32 bits give their bits zero-extended.
inline uint32_t readScalarBits(const char* p, Scalar type) {
    switch (scalarSize(type)) {
        case 1:
            return loadAs<uint8_t>(p);
        case 2:
            return loadAs<uint16_t>(p);
        default:
            return loadAs<uint32_t>(p);
    }
}

// True when a float holds the value (infinities and NaN included), so that narrowing it to a
// float is defined.
inline bool fitsFloat(double v) {
    return !std::isfinite(v) || std::fabs(v) <= std::numeric_limits<float>::max();
}

// True when a value read from text is one of a scalar type's values: a whole number within an
// integer type's range, or a value a float holds.
inline bool fitsScalar(double v, Scalar type) {
    const auto whole = [v](double lowest, double highest) {
        return v >= lowest && v <= highest && v == std::trunc(v);
    };
    switch (type) {
        case Scalar::Int8:
            return whole(-128, 127);
        case Scalar::UInt8:
            return whole(0, 255);
        case Scalar::Int16:
            return whole(-32768, 32767);
        case Scalar::UInt16:
            return whole(0, 65535);
        case Scalar::Int32:
            return whole(-2147483648.0, 2147483647.0);
        case Scalar::UInt32:
            return whole(0, 4294967295.0);
        case Scalar::Int64:  // 2^63 itself is out of range, the doubles below it are not
            return whole(-9223372036854775808.0, 9223372036854774784.0);
        case Scalar::UInt64:
            return whole(0, 18446744073709549568.0);
        case Scalar::Float32:
            return fitsFloat(v);
        case Scalar::Float64:
            return true;
    }
    return false;
}

// The low 32 bits of a whole number that fitsScalar accepted for an integer type, as
// readScalarBits gives them for the same value stored in binary.
inline uint32_t integerBits(double v, Scalar type) {
    const uint64_t bits = type == Scalar::UInt64 ? static_cast<uint64_t>(v)
                                                 : static_cast<uint64_t>(static_cast<int64_t>(v));
    const size_t size = scalarSize(type);
    return static_cast<uint32_t>(size >= 4 ? bits : bits & ((uint64_t{1} << (8 * size)) - 1));
}

inline uint8_t clampByte(double v) {
    if (!(v > 0)) return 0;  // also catches NaN
    if (v >= 255) return 255;
    return static_cast<uint8_t>(v + 0.5);
}

}  // namespace tervalo::sim::detail
