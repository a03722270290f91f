// Point datagrams from the network: any bytes must decode without fault, every admitted point
// must be finite and the records must match the admitted points.
#include <cmath>
#include <cstdlib>

#include "link/point_stream.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tervalo;
    static thinning::NodeDicList cells(1 << 12);
    if (size == 0) return 0;
    const float resolution = 0.01f * static_cast<float>(1 + data[0] % 10);
    const auto* bytes = reinterpret_cast<const std::byte*>(data + 1);
    link::PointDatagramProcessor processor(cells);
    link::PointDatagramResult result;
    std::vector<LivePoint> points;
    std::vector<std::byte> records;
    const auto error =
        processor.process({bytes, size - 1}, resolution, true, result, points, records);
    if (error && !points.empty()) std::abort();
    if (points.size() != result.admitted) std::abort();
    if (records.size() != points.size() * link::PointFileRecordSize) std::abort();
    for (const LivePoint& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) std::abort();
    }
    return 0;
}
