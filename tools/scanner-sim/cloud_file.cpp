/*
 * Reads a whole point file into memory, chooses a parser and turns the result into points with
 * four colour bytes. The parser fills a RawCloud and returns an error text, empty on success. Only
 * a cloud with at least one point goes on to finish, which settles colour and alpha in place
 * before the points move into the result. A failure leaves points empty and its reason in error.
 */
#include "cloud_file.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <fstream>
#include <new>
#include <sstream>

#include "cloud_parsing.hpp"

namespace tervalo::sim {

namespace {

enum class Format { Pcd, Ply, Xyz };

std::string lowerExtension(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    // tolower is undefined for negative values other than EOF, so each char passes through
    // unsigned char first.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// A known extension beats the content: scan.txt is read as Xyz even when it begins with "ply". The
// leading bytes count only for other names, and Xyz is what remains when nothing matches.
Format detectFormat(const std::filesystem::path& path, std::string_view data) {
    const std::string ext = lowerExtension(path);
    if (ext == ".pcd") return Format::Pcd;
    if (ext == ".ply") return Format::Ply;
    if (ext == ".xyz" || ext == ".txt" || ext == ".pts" || ext == ".asc") return Format::Xyz;
    if (data.starts_with("ply")) return Format::Ply;
    if (data.starts_with("# .PCD") || data.starts_with("VERSION") || data.starts_with("FIELDS")) {
        return Format::Pcd;
    }
    return Format::Xyz;
}

// Turns intensities of any range into bytes: 0..1 and 0..255 keep their meaning, anything
// larger (16-bit returns, say) is scaled by the file's maximum.
float intensityScale(const std::vector<float>& intensity) {
    float maxValue = 0;
    for (const float v : intensity) {
        if (std::isfinite(v)) maxValue = std::max(maxValue, v);
    }
    // A maximum of 0.8 gives scale 255, so 0.8 becomes 204; a maximum of 4080 gives 0.0625, so
    // 2040 becomes 128 after rounding. With no finite value the maximum stays 0 and this branch is
    // taken too.
    if (maxValue <= 1.0f) return 255.0f;
    if (maxValue <= 255.0f) return 1.0f;
    return 255.0f / maxValue;
}

void finish(detail::RawCloud& raw) {
    const float scale = raw.hasIntensity ? intensityScale(raw.intensity) : 1.0f;
    for (size_t i = 0; i < raw.points.size(); ++i) {
        net::ScannerPoint& p = raw.points[i];
        const uint8_t level = raw.hasIntensity ? detail::clampByte(raw.intensity[i] * scale) : 255;
        if (!raw.hasColour) p.r = p.g = p.b = raw.hasIntensity ? level : 200;
        // Alpha from the file survives only without intensity; with neither, the byte is 255.
        if (raw.hasIntensity || !raw.hasAlpha) p.a = level;
    }
}

}  // namespace

CloudFile loadCloudFile(const std::filesystem::path& path) {
    CloudFile result;
    try {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) {
            result.error = path.string() + ": not a readable file";
            return result;
        }
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            result.error = "cannot open " + path.string();
            return result;
        }
        std::ostringstream buffer;
        buffer << in.rdbuf();
        if (in.bad()) {
            result.error = "cannot read " + path.string();
            return result;
        }
        const std::string data = std::move(buffer).str();

        detail::RawCloud raw;
        std::string error;
        switch (detectFormat(path, data)) {
            case Format::Pcd:
                error = detail::readPcd(data, raw);
                break;
            case Format::Ply:
                error = detail::readPly(data, raw);
                break;
            case Format::Xyz:
                error = detail::readXyz(data, raw);
                break;
        }
        if (error.empty() && raw.points.empty()) error = "no points";
        if (!error.empty()) {
            result.error = path.string() + ": " + error;
            return result;
        }
        finish(raw);
        result.points = std::move(raw.points);
        result.skippedNonFinite = raw.skippedNonFinite;
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so its handler has to come first.
        result.error = path.string() + ": not enough memory for the points";
    } catch (const std::exception& e) {
        result.error = path.string() + ": " + e.what();
    }
    return result;
}

}  // namespace tervalo::sim
