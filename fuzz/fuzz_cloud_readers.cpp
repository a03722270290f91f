// The simulator's scan file readers (PCD, PLY, XYZ) on any bytes: each reads points or gives a
// reason, never a fault; every point kept is finite, with one intensity per point when the file
// has intensities, and no more points than the bytes can hold.
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "cloud_parsing.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tervalo::sim::detail;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto read : {readPcd, readPly, readXyz}) {
        RawCloud cloud;
        const std::string error = read(text, cloud);
        if (!error.empty()) continue;
        if (cloud.points.size() > size) std::abort();
        if (cloud.intensity.size() != (cloud.hasIntensity ? cloud.points.size() : 0)) std::abort();
        if (cloud.hasAlpha && !cloud.hasColour) std::abort();
        for (const tervalo::net::ScannerPoint& p : cloud.points) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) std::abort();
        }
    }
    return 0;
}
