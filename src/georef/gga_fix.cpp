/*
 * Reads one GGA sentence into a GgaFix, or nothing if a needed part is bad. The line end and
 * checksum come off first, then the text is split at its commas and the fields are read by
 * position. The field readers are strict, so a damaged number refuses the sentence instead of
 * giving a partial value.
 */
#include "georef/gga_fix.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace tervalo::georef {

namespace {

std::optional<double> number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up, so "1.5x" fails; from_chars also reads "inf" and "nan",
    // which isfinite turns away.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// "ddmm.mmmm" (or "dddmm.mmmm") to degrees.
std::optional<double> degrees(std::string_view text, size_t degreeDigits) {
    // With two degree digits "6030.5" gives 60 + 30.5 / 60 = 60.50833.
    if (text.size() < degreeDigits + 2) return std::nullopt;
    const auto whole = number(text.substr(0, degreeDigits));
    const auto minutes = number(text.substr(degreeDigits));
    if (!whole || !minutes || *minutes < 0 || *minutes >= 60 || *whole < 0) return std::nullopt;
    return *whole + *minutes / 60;
}

bool checksumMatches(std::string_view body, std::string_view given) {
    unsigned sum = 0;
    // The sum is the XOR of the bytes between '$' and '*': "AB" gives 41 ^ 42 = 03 in hex.
    for (const char c : body) sum ^= static_cast<unsigned char>(c);
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(given.data(), given.data() + given.size(), value, 16);
    return given.size() == 2 && ec == std::errc() && end == given.data() + 2 && value == sum;
}

}  // namespace

std::optional<GgaFix> parseGgaFix(std::string_view sentence) {
    while (!sentence.empty() && (sentence.back() == '\r' || sentence.back() == '\n')) {
        sentence.remove_suffix(1);
    }
    if (sentence.empty() || sentence.front() != '$') return std::nullopt;
    sentence.remove_prefix(1);
    if (const size_t star = sentence.rfind('*'); star != std::string_view::npos) {
        if (!checksumMatches(sentence.substr(0, star), sentence.substr(star + 1))) {
            return std::nullopt;
        }
        sentence = sentence.substr(0, star);
    }
    std::vector<std::string_view> f;
    for (size_t start = 0;;) {
        const size_t comma = sentence.find(',', start);
        // Empty fields are kept, so the later ones hold their index.
        f.push_back(sentence.substr(start, comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (f.size() < 12 || f[0].size() != 5 || f[0].substr(2) != "GGA") return std::nullopt;
    GgaFix fix;
    const auto time = number(f[1]);
    const auto lat = degrees(f[2], 2), lon = degrees(f[4], 3);
    const auto quality = number(f[6]), altitude = number(f[9]);
    if (!lat || !lon || !quality || !altitude || *lat > 90 || *lon > 180) return std::nullopt;
    if (f[3] != "N" && f[3] != "S") return std::nullopt;
    if (f[5] != "E" && f[5] != "W") return std::nullopt;
    if (time) {
        const double t = *time;
        // hhmmss.ss to seconds: 123519.5 gives 12 * 3600 + 35 * 60 + 19.5 = 45319.5.
        fix.utcSeconds = std::floor(t / 10000) * 3600 + std::fmod(std::floor(t / 100), 100) * 60 +
                         std::fmod(t, 100);
    }
    fix.latitude = f[3] == "S" ? -*lat : *lat;
    fix.longitude = f[5] == "W" ? -*lon : *lon;
    fix.quality = static_cast<int>(*quality);
    fix.altitude = *altitude;
    // Optional, like the time: an empty field leaves 0.
    fix.geoidSeparation = number(f[11]).value_or(0);
    return fix;
}

}  // namespace tervalo::georef
