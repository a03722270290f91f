#include "scene/ray_cast.hpp"

#include <algorithm>
#include <glm/geometric.hpp>

namespace tervalo::scene {

Ray screenRay(const Camera& camera, float x, float y, float width, float height) {
    const glm::vec3 nearPoint = camera.screenToWorld(x, y, width, height, -1.0f);
    const glm::vec3 farPoint = camera.screenToWorld(x, y, width, height, 1.0f);
    return {nearPoint, glm::normalize(farPoint - nearPoint)};
}

namespace {

// The collider is a sphere in the node's frame: in the world its centre is the node's origin and
// its radius the local one times the largest scale on the way down from the root.
bool hits(const Node& node, const Ray& ray) {
    const glm::mat4 world = node.worldMatrix();
    const glm::vec3 centre{world[3]};
    const float scale =
        std::max({glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])),
                  glm::length(glm::vec3(world[2]))});
    const float radius = node.collider->radius * scale;
    const glm::vec3 toCentre = centre - ray.origin;
    const float along = glm::dot(toCentre, ray.direction);
    const glm::vec3 closest = ray.origin + ray.direction * along;
    const float r = glm::length(centre - closest);
    return r <= radius && along >= -radius;
}

void collect(Node& node, const Ray& ray, std::vector<Node*>& out) {
    if (!node.active) return;
    if (node.collider && hits(node, ray)) out.push_back(&node);
    for (const auto& child : node.children()) collect(*child, ray, out);
}

}  // namespace

std::vector<Node*> raycastAll(Node& root, const Ray& ray) {
    std::vector<Node*> out;
    collect(root, ray, out);
    return out;
}

}  // namespace tervalo::scene
