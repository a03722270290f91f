// XYZ text: one point a line, values split by blanks, commas or semicolons.
//   x y z            position only
//   x y z i          with intensity
//   x y z r g b      with colour, 0..255 or 0..1 (decided for the whole file)
//   x y z i r g b    intensity and colour (the usual .pts column order)
// Blank lines and lines starting with '#', '//' or '%' are skipped, and so is a lone number
// on the first data line (the point count some writers put there).

#include <cmath>
#include <string>

#include "cloud_parsing.hpp"

namespace tervalo::sim::detail {

std::string readXyz(std::string_view data, RawCloud& out) {
    LineReader lines(data);
    std::string_view line;
    std::vector<std::string_view> tokens;
    std::vector<float> colours;  // r g b per point, scaled once the file's range is known
    size_t columns = 0;
    bool firstDataLine = true;
    float maxColour = 0;
    while (lines.next(line)) {
        splitTokens(line, tokens, true);
        if (tokens.empty()) continue;
        const std::string_view first = tokens[0];
        if (first.starts_with("#") || first.starts_with("//") || first.starts_with("%")) continue;
        const std::string where = "line " + std::to_string(lines.lineNumber());
        if (firstDataLine && tokens.size() == 1 && parseUnsigned(first)) {
            firstDataLine = false;
            continue;
        }
        firstDataLine = false;
        const size_t n = tokens.size();
        if (n != 3 && n != 4 && n != 6 && n != 7) {
            return where + ": expected x y z [i] [r g b], found " + std::to_string(n) + " values";
        }
        if (columns == 0) {
            columns = n;
            out.hasIntensity = n == 4 || n == 7;
            out.hasColour = n >= 6;
        } else if (n != columns) {
            return where + ": " + std::to_string(n) + " values where earlier lines have " +
                   std::to_string(columns);
        }
        double v[7];
        for (size_t i = 0; i < n; ++i) {
            const auto value = parseDouble(tokens[i]);
            if (!value) return where + ": '" + std::string(tokens[i]) + "' is not a number";
            // Every value is kept as a float.
            if (!fitsFloat(*value)) {
                return where + ": '" + std::string(tokens[i]) + "' is out of range for a float";
            }
            v[i] = *value;
        }
        if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) {
            ++out.skippedNonFinite;
            continue;
        }
        out.points.push_back(net::ScannerPoint{static_cast<float>(v[0]), static_cast<float>(v[1]),
                                               static_cast<float>(v[2])});
        if (out.hasIntensity) out.intensity.push_back(static_cast<float>(v[3]));
        if (out.hasColour) {
            for (size_t c = n - 3; c < n; ++c) {
                const float value = static_cast<float>(v[c]);
                colours.push_back(value);
                if (std::isfinite(value) && value > maxColour) maxColour = value;
            }
        }
    }
    if (out.hasColour) {
        const double scale = maxColour <= 1.0f ? 255.0 : 1.0;
        for (size_t i = 0; i < out.points.size(); ++i) {
            out.points[i].r = clampByte(colours[3 * i] * scale);
            out.points[i].g = clampByte(colours[3 * i + 1] * scale);
            out.points[i].b = clampByte(colours[3 * i + 2] * scale);
        }
    }
    return {};
}

}  // namespace tervalo::sim::detail
