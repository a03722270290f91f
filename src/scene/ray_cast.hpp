#pragma once

#include <glm/vec3.hpp>
#include <vector>

#include "scene/camera.hpp"
#include "scene/node.hpp"

namespace tervalo::scene {

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
};

// The ray from the camera through a screen point (pixels from the top left of the view).
Ray screenRay(const Camera& camera, float x, float y, float width, float height);

// Every active node under `root` (itself included) whose collider the ray passes through, in
// depth-first scene order: a caller that wants the topmost of overlapping markers takes the last.
std::vector<Node*> raycastAll(Node& root, const Ray& ray);

}  // namespace tervalo::scene
