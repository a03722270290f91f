#include "scene/camera.hpp"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

namespace tervalo::scene {

// The scene's frame is left-handed (y up, a camera looks along its +z with +x to its right), so
// the view and projection are the left-handed ones; the right-handed pair would show the world
// mirrored.
glm::mat4 Camera::view() const { return glm::lookAtLH(position, target, up); }

glm::mat4 Camera::projection(float aspect) const {
    if (orthographic) {
        const float h = orthographicSize;
        return glm::orthoLH_NO(-h * aspect, h * aspect, -h, h, nearPlane, farPlane);
    }
    return glm::perspectiveLH_NO(glm::radians(fieldOfViewDeg), aspect, nearPlane, farPlane);
}

glm::vec3 Camera::screenToWorld(float x, float y, float width, float height, float ndcDepth) const {
    const float aspect = height > 0 ? width / height : 1.0f;
    const glm::vec4 ndc{width > 0 ? 2.0f * x / width - 1.0f : 0.0f,
                        height > 0 ? 1.0f - 2.0f * y / height : 0.0f, ndcDepth, 1.0f};
    const glm::vec4 world = glm::inverse(projection(aspect) * view()) * ndc;
    return glm::vec3(world) / world.w;
}

void Camera::fitBox(const glm::vec3& lo, const glm::vec3& hi) {
    target = (lo + hi) * 0.5f;
    const float radius = std::max(0.5f * glm::length(hi - lo), 1.0f);
    const float distance = radius / std::tan(glm::radians(fieldOfViewDeg) * 0.5f);
    // Look down at 45 degrees from the -z side.
    const glm::vec3 direction = glm::normalize(glm::vec3(0.35f, 1.0f, -1.0f));
    position = target + direction * distance;
    nearPlane = std::max(0.01f, distance - 2.0f * radius) * 0.5f;
    farPlane = distance + 4.0f * radius;
}

}  // namespace tervalo::scene
