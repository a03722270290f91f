#include "thinning/cell_identity.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tervalo::thinning {

// Within +-2^23 an index is exact as a float and |i| r 2^-24 < r / 2, so the rounded products of
// neighbouring indices stay apart and an index names its cell. Beyond, the float of the index and
// the product both round, and a few neighbouring indices share a corner; the cell is then named by
// the index of its float nearest zero (stepping down the float grid while the corner holds).
int32_t canonicalIndex(int32_t i, float r) {
    if (exact(i)) return i;
    float f = static_cast<float>(i < 0 ? -static_cast<int64_t>(i) : static_cast<int64_t>(i));
    const float corner = f * r;
    // A finite corner is shared by at most five floats of the grid; the bound only keeps a
    // meaningless cell size (infinite products) from walking the grid.
    for (int step = 0; step < 8 && f > static_cast<float>(ExactLimit); ++step) {
        const float below = std::nextafter(f, 0.0f);
        if (!(below * r == corner)) break;
        f = below;
    }
    const int64_t named = static_cast<int64_t>(f);
    if (i < 0) return static_cast<int32_t>(-named);
    return static_cast<int32_t>(std::min<int64_t>(named, Int32Max));  // 2^31 is INT32_MAX's float
}

// The index at cell size r whose corner on one axis is `corner`, if a cell of that size has it.
// A corner is within half its ulp of index * r, so the index nearest corner / r holds it whenever
// one does, but for a tie or a corner at a power of two, where a neighbour on the grid of
// distinct indices (integers, beyond 2^24 the floats) may hold it instead.
std::optional<int32_t> indexOfCorner(float corner, float r) {
    if (corner == 0.0f) return 0;
    const double q = static_cast<double>(corner) / static_cast<double>(r);
    if (!(std::fabs(q) < 2147483904.0)) return std::nullopt;  // beyond the 32-bit indices
    const int64_t nearest = std::llround(q);
    int64_t below = nearest - 1, above = nearest + 1;
    if (nearest < -(1 << 24) || nearest > (1 << 24)) {
        const float f = static_cast<float>(nearest);
        below = static_cast<int64_t>(std::nextafter(f, -std::numeric_limits<float>::infinity()));
        above = static_cast<int64_t>(std::nextafter(f, std::numeric_limits<float>::infinity()));
    }
    for (int64_t i : {nearest, below, above}) {
        if (i == int64_t{1} << 31) i = Int32Max;  // the same float, 2^31
        if (i >= Int32Min && i <= Int32Max && cornerOf(i, r) == corner) {
            return canonicalIndex(static_cast<int32_t>(i), r);
        }
    }
    return std::nullopt;
}

CellKey identityOf(const CellKey& k, float r) {
    if (exact(k.x) && exact(k.y) && exact(k.z)) return k;
    return {canonicalIndex(k.x, r), canonicalIndex(k.y, r), canonicalIndex(k.z, r)};
}

}  // namespace tervalo::thinning
