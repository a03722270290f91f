#pragma once

#include <cstdint>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "common/live_point.hpp"
#include "files/point_buffer.hpp"
#include "files/review_reader.hpp"
#include "types/crop_vertex.hpp"

// The polygon crop of the saved-run viewer: which points lie inside a polygon drawn from above,
// and the points that a crop keeps.
namespace tervalo::files {

// The even-odd rule in the x/z plane (heights are ignored): the point flips between outside
// and inside at every edge from vertex i-1 to vertex i that it passes on its left, where an
// edge spans the half-open height range [min z, max z). A point exactly at a vertex's z follows
// these comparisons; a point with a NaN coordinate is outside; a polygon of fewer than three
// vertices encloses nothing. The plain reference of markInsidePolygon.
bool IsPointInPolygon(float px, float pz, std::span<const CropVertex> polygon);
inline bool IsPointInPolygon(const LivePoint& p, std::span<const CropVertex> polygon) {
    return IsPointInPolygon(p.x, p.z, polygon);
}

// inside[k] = IsPointInPolygon(points[k], polygon), computed a block of points at a time so
// that the edge loop runs over contiguous coordinates and vectorises; the answers are exactly
// those of IsPointInPolygon. `inside` holds points.size() entries.
void markInsidePolygon(std::span<const LivePoint> points, std::span<const CropVertex> polygon,
                       std::span<uint8_t> inside);

// The points a crop keeps, in order: those outside the polygon, or with `invert` those inside.
// Reports progress now and then; a stop request gives up and returns nothing (stopped set).
struct CropResult {
    PointBuffer kept;
    bool stopped = false;
    std::string error;  // no memory for the kept points: nothing is kept
};
CropResult cropPoints(std::span<const LivePoint> points, std::span<const CropVertex> polygon,
                      bool invert, const Progress& progress = {}, std::stop_token stop = {});

}  // namespace tervalo::files
