#pragma once

#include <glm/vec3.hpp>

#include "types/cloud_extent.hpp"

namespace tervalo::camera {

// Keeps a growing cloud in the orbit camera's view. While it follows, each frame moves the pivot
// and the orbit distance a share of the way towards the framing of the cloud's box (its centre,
// and the distance at which the whole box is in view), so that the view glides as the box grows
// instead of jumping with every datagram. A hand move (orbit, pan, zoom, a chosen point) gives
// the camera to the user until the next reset. It reads only the box the point stream keeps, so
// a frame costs the same however many points there are.
class CloudFraming {
public:
    struct Orbit {
        glm::vec3 pivot{0.0f};
        float distance = 0;
    };

    // The share of the remaining way one frame moves, and the closest a framing comes (the
    // first scans of a run make a small box that would otherwise fill the view with a few
    // points).
    static constexpr float ShareOfTheWayPerFrame = 0.15f;
    static constexpr float ClosestFollowDistance = 8;
    // The live view stands back a little farther than a review's framing: its near end, which
    // the perspective draws largest, stays clear of the buttons along the bottom.
    static constexpr float FollowDistanceOverFraming = 1.2f;

    // The distance at which a box of corners lo and hi is in view at the home angle: about its
    // diagonal, at least 1 m.
    static float framingDistance(const glm::vec3& lo, const glm::vec3& hi);
    // The orbit that frames the cloud's box; false while the box is unknown.
    static bool framing(const CloudExtent& extent, Orbit& out);

    // Following again: a reset of the camera.
    void follow() { following_ = true; }
    // The user moved the camera by hand: it stays where they put it.
    void handMoved() { following_ = false; }
    bool following() const { return following_; }

    // The frame's step from `current`: unchanged when not following or with no box yet.
    Orbit step(const CloudExtent& extent, const Orbit& current) const;

private:
    bool following_ = true;
};

}  // namespace tervalo::camera
