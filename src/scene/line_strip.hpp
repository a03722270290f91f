#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <vector>

namespace tervalo::scene {

// The vertices of a polyline in world space. Growing by append lets the renderer send only the
// new tail to the GPU; clear and assign give it a new content id, which it uploads whole.
class LineStrip {
public:
    LineStrip();

    void append(const glm::vec3& point) { points_.push_back(point); }
    void assign(std::vector<glm::vec3> points);
    void clear();

    const std::vector<glm::vec3>& points() const { return points_; }
    size_t size() const { return points_.size(); }
    uint64_t id() const { return id_; }
    uint64_t contentId() const { return contentId_; }

private:
    uint64_t id_;
    uint64_t contentId_;
    std::vector<glm::vec3> points_;
};

// A line renderer: a ribbon of `width` metres along the strip, drawn in one colour. The renderer
// never culls it, however far its vertices reach. With a dash period the ribbon is drawn for the
// first half of every `dashPeriod` metres along the strip and left out for the second half;
// 0 draws it solid.
struct LineRenderer {
    std::shared_ptr<LineStrip> line;
    glm::vec4 colour{1.0f};
    float width = 0.05f;
    float dashPeriod = 0.0f;
};

}  // namespace tervalo::scene
