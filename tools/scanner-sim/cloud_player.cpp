/*
 * Sorts a cloud into walking order and then hands it out in consecutive bands. orderAlongWalk must
 * have run on the points before a CloudPlayer gets them, since next only copies from where it last
 * stopped. Each band also moves the pose to its centroid, so pose describes the latest call to
 * next.
 */
#include "cloud_player.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <limits>

#include "random.hpp"

namespace tervalo::sim {

void orderAlongWalk(std::vector<net::ScannerPoint>& points, uint64_t seed) {
    if (points.size() < 2) return;
    float lo[2] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    float hi[2] = {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
    for (const net::ScannerPoint& p : points) {
        lo[0] = std::min(lo[0], p.x);
        hi[0] = std::max(hi[0], p.x);
        lo[1] = std::min(lo[1], p.y);
        hi[1] = std::max(hi[1], p.y);
    }
    const bool alongX = hi[0] - lo[0] >= hi[1] - lo[1];
    const float extent = alongX ? hi[0] - lo[0] : hi[1] - lo[1];
    // The blur is a twentieth of the extent, capped at 1: an extent of 10 gives 0.5, and 20 or
    // more gives 1.
    const float blur = std::min(1.0f, 0.05f * extent);

    struct Key {
        float distance;
        uint32_t index;
    };
    std::vector<Key> keys(points.size());
    Random random(seed);
    for (size_t i = 0; i < points.size(); ++i) {
        const float along = alongX ? points[i].x - lo[0] : points[i].y - lo[1];
        keys[i] = {along + blur * random.unit(), static_cast<uint32_t>(i)};
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Key& a, const Key& b) { return a.distance < b.distance; });
    std::vector<net::ScannerPoint> ordered(points.size());
    for (size_t i = 0; i < keys.size(); ++i) ordered[i] = points[keys[i].index];
    points = std::move(ordered);
}

size_t CloudPlayer::next(std::span<net::ScannerPoint> out) {
    const size_t n = std::min(out.size(), points_->size() - position_);
    std::copy_n(points_->begin() + static_cast<std::ptrdiff_t>(position_), n, out.begin());
    position_ += n;
    // An empty band would divide by zero below; the pose keeps its last value.
    if (n == 0) return 0;
    glm::vec3 sum(0);
    for (size_t i = 0; i < n; ++i) sum += glm::vec3(out[i].x, out[i].y, out[i].z);
    const glm::vec3 centre = sum / static_cast<float>(n);
    const glm::vec3 way = centre - pose_.position;
    // The first band has no earlier centre to head from, and a tiny horizontal step would give
    // atan2 only noise.
    if (position_ > n && glm::length(glm::vec2(way)) > 1e-3f)
        pose_.heading = std::atan2(way.y, way.x);
    pose_.position = centre;
    return n;
}

}  // namespace tervalo::sim
