/*
 * Builds the map's arrow and marker as plain triangle lists lying at y = 0. Each mesh is made on
 * the first call and kept in a function-local static, so later calls hand out the same immutable
 * object.
 */
#include "forest/forest_models.hpp"

#include <cmath>
#include <vector>

namespace tervalo::forest {

namespace {
void triangle(std::vector<scene::ModelVertex>& out, glm::vec3 a, glm::vec3 b, glm::vec3 c,
              glm::vec4 colour) {
    // Every corner gets (0, 1, 0), straight up, which suits only triangles that lie flat.
    for (const glm::vec3& p : {a, b, c}) out.push_back({p, {0, 1, 0}, colour});
}
}  // namespace

std::shared_ptr<const scene::ModelMesh> arrowModel() {
    static const auto model = [] {
        std::vector<scene::ModelVertex> v;
        const glm::vec4 colour{0.2f, 0.75f, 1.0f, 1.0f};
        // Two mirrored halves share the edge from the tip at z = 0.06 to the notch at z = -0.01.
        triangle(v, {0, 0, 0.06f}, {-0.035f, 0, -0.03f}, {0, 0, -0.01f}, colour);
        triangle(v, {0, 0, 0.06f}, {0, 0, -0.01f}, {0.035f, 0, -0.03f}, colour);
        return std::make_shared<const scene::ModelMesh>(std::move(v));
    }();
    return model;
}

std::shared_ptr<const scene::ModelMesh> markerModel() {
    static const auto model = [] {
        std::vector<scene::ModelVertex> v;
        const glm::vec4 colour{1.0f, 0.85f, 0.1f, 1.0f};
        constexpr int Sides = 16;
        for (int i = 0; i < Sides; ++i) {
            // Each side spans 22.5 degrees; side 15 ends at the full turn where side 0 began.
            const float a0 = float(i) * 6.2831853f / Sides, a1 = float(i + 1) * 6.2831853f / Sides;
            triangle(v, {0, 0, 0}, {MarkerRadius * std::cos(a0), 0, MarkerRadius * std::sin(a0)},
                     {MarkerRadius * std::cos(a1), 0, MarkerRadius * std::sin(a1)}, colour);
        }
        return std::make_shared<const scene::ModelMesh>(std::move(v));
    }();
    return model;
}

}  // namespace tervalo::forest
