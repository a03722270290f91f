/*
 * Gives a strip one id for life and a fresh content id whenever its points are replaced or
 * cleared.
 */
#include "scene/line_strip.hpp"

#include "scene/point_mesh.hpp"

namespace tervalo::scene {

LineStrip::LineStrip() : id_(nextSceneId()), contentId_(nextSceneId()) {}

void LineStrip::assign(std::vector<glm::vec3> points) {
    points_ = std::move(points);
    contentId_ = nextSceneId();
}

void LineStrip::clear() {
    points_.clear();
    // clear() alone keeps the capacity; this asks for the memory back.
    points_.shrink_to_fit();
    contentId_ = nextSceneId();
}

}  // namespace tervalo::scene
