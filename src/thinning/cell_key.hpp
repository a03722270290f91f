#pragma once

#include <cstdint>

namespace tervalo::thinning {

// A cell of the thinning grid: the point's coordinates divided by the cell size and truncated
// toward zero, per axis (scanner frame order x, y, z). The cell's corner is index * size per axis,
// computed in float as the point path computes it; two cells are the same cell exactly when
// their corners are equal, whatever cell size each was made with.
struct CellKey {
    int32_t x = 0, y = 0, z = 0;
    friend bool operator==(const CellKey&, const CellKey&) = default;
};

}  // namespace tervalo::thinning
