#pragma once

namespace tervalo {

// Vertices are placed at this height, above any cloud, so the top-down camera sees them.
inline constexpr float CropVertexHeight = 80.0f;

// A vertex of the crop polygon drawn from above on the saved-run viewer.
struct CropVertex {
    float x = 0, y = CropVertexHeight, z = 0;
    bool operator==(const CropVertex&) const = default;
};

}  // namespace tervalo
