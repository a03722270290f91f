#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/live_point.hpp"

namespace tervalo::scene {

// A process-wide unique id for meshes, lines and their contents; never 0.
uint64_t nextSceneId();

// A point-topology mesh: one vertex per point, index i for vertex i. Growing by append lets the
// renderer send only the new tail to the GPU; assign and clear replace the content, which the
// renderer sees as a new content id and uploads whole.
class PointMesh {
public:
    PointMesh();

    void append(std::span<const LivePoint> points);
    void assign(std::vector<LivePoint> points);
    void clear();
    // Room for this many points, so that growing to it never moves the points.
    void reserve(size_t points) { points_.reserve(points); }

    const std::vector<LivePoint>& points() const { return points_; }
    size_t size() const { return points_.size(); }
    uint64_t id() const { return id_; }
    uint64_t contentId() const { return contentId_; }

private:
    uint64_t id_;
    uint64_t contentId_;
    std::vector<LivePoint> points_;
};

}  // namespace tervalo::scene
