/*
 * Derives an overhead camera pose from the x and z bounds alone; the points' own heights play no
 * part.
 */
#include "files/file_data.hpp"

#include <cmath>
#include <numbers>

namespace tervalo::files {

CameraPose topDownCameraPose(float minX, float maxX, float minZ, float maxZ) {
    const double width = double(maxX) - minX;
    const double depth = double(maxZ) - minZ;
    const double halfFieldOfView = std::numbers::pi / 6;
    // A 6 by 8 extent has diagonal 10, so the height is 10 / 1.1547, about 8.66.
    const double height = std::hypot(width, depth) / (2 * std::tan(halfFieldOfView));
    return {
        .position = {float((double(maxX) + minX) / 2), float(height),
                     float((double(maxZ) + minZ) / 2)},
        .rotation = {0.7071068f, 0, 0, 0.7071068f},
    };
}

}  // namespace tervalo::files
