#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "thinning/cell_key.hpp"

// Which cell a cell key names: a cell is its corner (index * size per axis, in float). Within
// +-2^23 an index names its cell; beyond, neighbouring indices can share a corner and the cell
// is named by one index of it; and a corner is converted into the indices of another size.

namespace tervalo::thinning {

// Indices whose corners never coincide with a neighbour's, at any cell size.
inline constexpr int32_t ExactLimit = 1 << 23;

inline constexpr int32_t Int32Max = std::numeric_limits<int32_t>::max();
inline constexpr int32_t Int32Min = std::numeric_limits<int32_t>::min();

// The corner of index i on one axis at cell size r, as the point path computes it.
inline float cornerOf(int64_t i, float r) { return static_cast<float>(i) * r; }

inline bool exact(int32_t i) { return i >= -ExactLimit && i <= ExactLimit; }

// The index that names the cell of index i at cell size r: i itself within +-2^23, else the
// index of its corner's float nearest zero.
int32_t canonicalIndex(int32_t i, float r);

// The index at cell size r whose corner on one axis is `corner`, if a cell of that size has it.
std::optional<int32_t> indexOfCorner(float corner, float r);

// The key that names the cell of key k at cell size r.
CellKey identityOf(const CellKey& k, float r);

}  // namespace tervalo::thinning
