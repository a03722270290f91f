/*
 * Backs the point mesh with a vector and takes its ids from one atomic counter, so mesh ids and
 * content ids never coincide.
 */
#include "scene/point_mesh.hpp"

#include <atomic>

namespace tervalo::scene {

uint64_t nextSceneId() {
    static std::atomic<uint64_t> counter{1};
    return counter.fetch_add(1, std::memory_order_relaxed);
}

PointMesh::PointMesh() : id_(nextSceneId()), contentId_(nextSceneId()) {}

// Leaves contentId_ alone, which marks the points already present as unchanged.
void PointMesh::append(std::span<const LivePoint> points) {
    points_.insert(points_.end(), points.begin(), points.end());
}

void PointMesh::assign(std::vector<LivePoint> points) {
    points_ = std::move(points);
    contentId_ = nextSceneId();
}

void PointMesh::clear() {
    points_.clear();
    points_.shrink_to_fit();
    contentId_ = nextSceneId();
}

}  // namespace tervalo::scene
