// The saved-run readers on any bytes: the point records thinned to a budget taken from the
// first byte, and the path records. They never fault; every shown point is within the bounds and
// holds the coordinates of a record the step takes.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>

#include "files/review_reader.hpp"
#include "files/run_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tervalo::files;
    if (size == 0) return 0;
    const int budget = int(int8_t(data[0]));
    const auto bytes = std::as_bytes(std::span(data + 1, size - 1));
    const ReviewPoints r = decodePointRecords(bytes, budget);
    if (r.records != pointRecordCount(bytes.size())) std::abort();
    if (r.points.size() + r.skipped != (r.records + r.step - 1) / r.step) std::abort();
    for (size_t k = 0; k < r.points.size(); ++k) {
        const tervalo::LivePoint& p = r.points[k];
        if (!inReviewBounds(p.x, p.y, p.z) || p.y > r.readPoint_Max || p.y < r.readPoint_Min) {
            std::abort();
        }
        // A shown point's coordinates are those of some record the step took.
        const float xyz[3] = {p.x, p.y, p.z};
        bool found = false;
        for (uint64_t i = 0; !found && i < r.records; i += r.step) {
            found = std::memcmp(xyz, bytes.data() + i * 20 + 4, sizeof xyz) == 0;
        }
        if (!found) std::abort();
    }
    if (decodePathRecords(bytes).size() != pathRecordCount(bytes.size())) std::abort();
    return 0;
}
