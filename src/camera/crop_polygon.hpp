#pragma once

#include <vector>

#include "types/crop_vertex.hpp"

namespace tervalo::camera {

// The polygon the crop camera draws on: its vertices, read to draw the markers and edges, and
// a vertex added where a tap lands on the ground.
class CropPolygon {
public:
    virtual const std::vector<CropVertex>& polygonVertices() const = 0;
    // A vertex at (world x, CropVertexHeight, world z).
    virtual void ContinueDrawingPolygon(float worldX, float worldZ) = 0;

protected:
    ~CropPolygon() = default;
};

}  // namespace tervalo::camera
