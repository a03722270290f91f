/*
 * Splits a sentence at its commas, keeps the wanted fields as text and derives degrees from two of
 * them. parseGga() checks the header and the field count before it indexes fields, then converts
 * through nmeaDegrees(). An unusable position does not reject the sentence: the texts are still
 * returned, with both degree values empty.
 */
#include "link/gga.hpp"

#include <charconv>
#include <vector>

namespace tervalo::link {

namespace {

bool isDecimal(std::string_view s) {
    // -?\d+(\.\d+)?
    size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    const size_t intStart = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    // At least one digit must precede the point, so "", "-" and ".5" are refused.
    if (i == intStart) return false;
    if (i == s.size()) return true;
    if (s[i] != '.') return false;
    const size_t fracStart = ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i > fracStart && i == s.size();
}

std::optional<double> number(std::string_view s) {
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
    // from_chars succeeds on a valid beginning and stops there, so only the end pointer comparison
    // rejects "12.5x".
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

std::optional<double> nmeaDegrees(std::string_view text, size_t degreeDigits) {
    if (text.size() <= degreeDigits) return std::nullopt;
    // number() would accept "-1" as degrees, so the degree part is first limited to digits.
    for (size_t i = 0; i < degreeDigits; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    }
    const auto degrees = number(text.substr(0, degreeDigits));
    const auto minutes = number(text.substr(degreeDigits));
    if (!degrees || !minutes || *minutes < 0) return std::nullopt;
    // "4807.038" with two degree digits is 48 + 7.038 / 60 = 48.1173.
    return *degrees + *minutes / 60.0;
}

std::optional<GgaSentence> parseGga(std::string_view text) {
    std::vector<std::string_view> f;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(',', start);
        f.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    if (f.size() < 10 || f[0].size() < 6 || f[0].substr(3, 3) != "GGA") return std::nullopt;
    GgaSentence g;
    g.latitude = f[2], g.northSouth = f[3], g.longitude = f[4], g.eastWest = f[5];
    g.quality = f[6], g.satellites = f[7], g.altitude = f[9];
    if (!g.latitude.empty() && !g.longitude.empty() && isDecimal(g.altitude)) {
        g.latitudeDegrees = nmeaDegrees(g.latitude, 2);
        g.longitudeDegrees = nmeaDegrees(g.longitude, 3);
        // The two values are kept as a pair: one that fails to convert clears the other too.
        if (!g.latitudeDegrees || !g.longitudeDegrees) {
            g.latitudeDegrees.reset();
            g.longitudeDegrees.reset();
        }
    }
    return g;
}

}  // namespace tervalo::link
