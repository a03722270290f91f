#pragma once

#include <glm/vec2.hpp>

#include "camera/touch_input.hpp"
#include "forest/forest_camera.hpp"

namespace tervalo::forest {

// Touch on the forest map, after the frame's updates: one finger (or the left mouse button)
// pans, two fingers pan and pinch together (the mouse wheel pinches through the desktop
// pointer's two fingers). While the mark button is armed the map stays put, so that the spot
// the user is about to tap does not move under the finger; a finger that went down on an
// on-screen control moves nothing.
class ForestGestures {
public:
    void apply(const camera::InputFrame& frame, ForestCamera& camera, bool markArmed,
               const camera::PointerOverUi* overUi);

private:
    int fingers_ = 0;
    bool blocked_ = false;  // the gesture began over a control
    glm::vec2 last_[2]{};
};

}  // namespace tervalo::forest
