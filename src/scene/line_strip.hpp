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

// A line renderer: a ribbon of `width` metres along the strip, drawn in one colour and never
// thinner than `minPixels`. The renderer never culls it, however far its vertices reach. With a
// dash period the ribbon is drawn for the first half of every `dashPeriod` metres along the strip
// and left out for the second half; 0 draws it solid. An outline colour with alpha above 0 draws
// a border of `outlinePixels` on each side in it, so that a light line reads on light points.
// `nearerBy` metres of depth are taken off the ribbon in the depth test: points less than that
// in front of it (a ceiling over a walk, the floor around it) do not hide it.
struct LineRenderer {
    std::shared_ptr<LineStrip> line;
    glm::vec4 colour{1.0f};
    float width = 0.05f;
    float dashPeriod = 0.0f;
    float minPixels = 2.0f;
    glm::vec4 outline{0.0f};
    float outlinePixels = 0.0f;
    float nearerBy = 0.0f;
};

// The scanner's trajectory as the live view and the review draw it: white, 0.05 m wide, at least
// three pixels with a dark border, and over the points within 3 m in front of it.
inline LineRenderer trajectoryLine(std::shared_ptr<LineStrip> line) {
    LineRenderer r{std::move(line), glm::vec4(1.0f), 0.05f};
    r.minPixels = 3.0f;
    r.outline = glm::vec4(0.05f, 0.05f, 0.07f, 1.0f);
    r.outlinePixels = 1.5f;
    r.nearerBy = 3.0f;
    return r;
}

}  // namespace tervalo::scene
