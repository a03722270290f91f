#include "camera/cloud_framing.hpp"

#include <algorithm>
#include <glm/geometric.hpp>

namespace tervalo::camera {

float CloudFraming::framingDistance(const glm::vec3& lo, const glm::vec3& hi) {
    // The box's bounding sphere fits the lens's 60-degree field of view at about its diagonal.
    return std::max(1.0f, 0.9f * glm::length(hi - lo));
}

bool CloudFraming::framing(const CloudExtent& e, Orbit& out) {
    if (!e.getAxis) return false;
    const glm::vec3 lo(e.minAxisX, e.minAxisY, e.minAxisZ), hi(e.maxAxisX, e.maxAxisY, e.maxAxisZ);
    // A box turned inside out (nothing admitted yet) frames nothing.
    if (!(lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z)) return false;
    out.pivot = (lo + hi) * 0.5f;
    out.distance =
        std::max(ClosestFollowDistance, FollowDistanceOverFraming * framingDistance(lo, hi));
    return true;
}

CloudFraming::Orbit CloudFraming::step(const CloudExtent& extent, const Orbit& current) const {
    Orbit target;
    if (!following_ || !framing(extent, target)) return current;
    const float k = ShareOfTheWayPerFrame;
    return {current.pivot + (target.pivot - current.pivot) * k,
            current.distance + (target.distance - current.distance) * k};
}

}  // namespace tervalo::camera
