// The export conversions on any record bytes: they never fault, every finite point is written
// and nothing else, and LAS points read back within half a millimetre inside the header's bounds.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/export_formats.hpp"
#include "files/run_files.hpp"

namespace {
using namespace tervalo::files;
using namespace tervalo::files::exportformat;

// Every written LAS point reads back inside the header's bounds.
void lasPointsInBounds(const std::vector<std::byte>& out, const LasLayout& layout,
                       const PointExtent& extent, size_t points) {
    // The comparison below has no tolerance, so the header's bounds must already allow for
    // coordinates being rounded to whole LasScale steps.
    const ExportBounds b = lasBounds(layout, extent);
    const double xyzMin[3] = {b.minX, b.minY, b.minZ}, xyzMax[3] = {b.maxX, b.maxY, b.maxZ};
    const double offset[3] = {layout.offsetX, layout.offsetY, layout.offsetZ};
    for (size_t i = 0; i < points; ++i) {
        for (int k = 0; k < 3; ++k) {
            int32_t v;
            // X, Y and Z are read as the first three 32-bit integers of a record; memcpy is used
            // because a record need not start on a 4-byte boundary.
            std::memcpy(&v, out.data() + i * layout.recordLength + 4 * k, 4);
            const double read = v * LasScale + offset[k];
            if (read < xyzMin[k] || read > xyzMax[k]) std::abort();
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tervalo::files;
    using namespace tervalo::files::exportformat;
    const auto* records = reinterpret_cast<const std::byte*>(data);
    const size_t count = static_cast<size_t>(pointRecordCount(size));
    const PointExtent extent = scanExtent(records, count);
    // One buffer serves every conversion in turn, so no format may need more than 36 bytes a
    // record. The extra byte keeps the vector non-empty when the input holds no whole record.
    std::vector<std::byte> out(count * 36 + 1);
    if (convertToPly(records, count, out.data()) != extent.finite) std::abort();
    if (!lasRangeProblem(extent, "the scanner's frame")) {
        for (int minor : {2, 4}) {
            const LasLayout layout = lasLayout(minor, extent);
            if (convertToLas(layout, records, count, out.data()) != extent.finite) std::abort();
            // Only the first extent.finite records belong to this conversion; bytes after them may
            // be left from an earlier one.
            lasPointsInBounds(out, layout, extent, extent.finite);
            if (lasHeader(layout, extent, "fuzz", 1, 2024).size() != layout.headerSize) {
                std::abort();
            }
        }
    }
    // Georeference: the same into a UTM-sized CRS, in double.
    MapTransform map;
    // Each row has length 1 (0.64 + 0.36), so this turns points about z without scaling them.
    const double r[9] = {0.8, -0.6, 0, 0.6, 0.8, 0, 0, 0, 1};
    std::memcpy(map.r, r, sizeof r);
    map.t[0] = 612345.678, map.t[1] = 5234567.891, map.t[2] = 512;
    const PointExtent mapped = scanExtent(records, count, map);
    // Even the largest float coordinate, about 3.4e38, stays far inside double's range once turned
    // and shifted, so the transform may not lose a finite point.
    if (mapped.finite != extent.finite) std::abort();
    if (convertToPly(records, count, out.data(), map) != extent.finite) std::abort();
    if (!lasRangeProblem(mapped, "a CRS")) {
        const LasLayout layout = lasLayout(4, mapped);
        if (convertToLas(layout, records, count, out.data(), map) != extent.finite) std::abort();
        lasPointsInBounds(out, layout, mapped, extent.finite);
    }
    // The same bytes are now taken as path records, which have their own count; the texts are
    // discarded, since only a fault matters here.
    const size_t poses = static_cast<size_t>(pathRecordCount(size));
    pathCsv(records, poses);
    pathPly("fuzz", "fuzz", records, poses);
    return 0;
}
