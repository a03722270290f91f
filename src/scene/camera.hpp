#pragma once

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace tervalo::scene {

// A perspective or orthographic view camera. The scene frame is y up.
struct Camera {
    glm::vec3 position{0.0f, 5.0f, -10.0f};
    glm::vec3 target{0.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    float fieldOfViewDeg = 60.0f;
    float nearPlane = 0.1f;
    float farPlane = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 10.0f;  // half the view height, metres
    // Raised by whoever changes what the camera shows in a way the fields above do not carry;
    // the view compares it (with the fields) to decide whether to draw again.
    uint64_t revision = 0;
    void touch() { ++revision; }

    glm::mat4 view() const;
    glm::mat4 projection(float aspect) const;
    // The world point under a screen point (pixels from the top left of a `width` x `height`
    // view) at depth `ndcDepth` (-1 the near plane, 1 the far plane).
    glm::vec3 screenToWorld(float x, float y, float width, float height,
                            float ndcDepth = -1.0f) const;
    // Places the camera so that the box [lo, hi] fills the view from an oblique height.
    void fitBox(const glm::vec3& lo, const glm::vec3& hi);
};

}  // namespace tervalo::scene
