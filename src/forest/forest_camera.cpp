#include "forest/forest_camera.hpp"

#include <algorithm>
#include <cmath>
#include <glm/trigonometric.hpp>

namespace tervalo::forest {

void ForestCamera::setSize(float size) {
    // NaN from a broken gesture keeps the last good zoom.
    if (std::isnan(size)) return;
    size_ = std::clamp(size, MinSize, MaxSize);
}

void ForestCamera::pan(glm::vec2 pixels) {
    // The screen's right and up axes on the ground for this heading.
    const float h = glm::radians(heading_);
    const glm::vec2 up{std::sin(h), std::cos(h)};
    const glm::vec2 right{up.y, -up.x};
    const glm::vec2 metres = pixels / 800.0f * size_;
    // Dragging right moves the map right: the centre goes left, and likewise for down.
    centre_ -= right * metres.x;
    centre_ += up * metres.y;
}

scene::Camera ForestCamera::camera() const {
    scene::Camera c;
    c.orthographic = true;
    c.orthographicSize = size_;
    c.position = {centre_.x, Height, centre_.y};
    c.target = {centre_.x, 0.0f, centre_.y};
    const float h = glm::radians(heading_);
    c.up = {std::sin(h), 0.0f, std::cos(h)};
    c.nearPlane = 1.0f;
    c.farPlane = 2.0f * Height;
    return c;
}

// Worked out directly rather than through the inverse of the view-projection matrix, which at
// the camera's height loses the last digits a tag's position is written with.
glm::vec2 ForestCamera::screenToMap(float x, float y, float width, float height) const {
    if (width <= 0 || height <= 0) return centre_;
    const float aspect = width / height;
    const float right = (2.0f * x / width - 1.0f) * size_ * aspect;
    const float up = (1.0f - 2.0f * y / height) * size_;
    const float h = glm::radians(heading_);
    const glm::vec2 upAxis{std::sin(h), std::cos(h)};
    const glm::vec2 rightAxis{upAxis.y, -upAxis.x};
    return centre_ + rightAxis * right + upAxis * up;
}

}  // namespace tervalo::forest
