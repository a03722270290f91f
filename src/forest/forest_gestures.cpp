#include "forest/forest_gestures.hpp"

#include <glm/geometric.hpp>

namespace tervalo::forest {

void ForestGestures::apply(const camera::InputFrame& frame, ForestCamera& camera, bool markArmed,
                           const camera::PointerOverUi* overUi) {
    int down = 0;
    glm::vec2 now[2]{};
    for (const camera::Touch& t : frame.touches) {
        if (t.phase == camera::TouchPhase::Ended || t.phase == camera::TouchPhase::Cancelled)
            continue;
        if (down < 2) now[down] = t.position;
        ++down;
    }
    // A new finger count starts a new gesture from where the fingers are now.
    if (down != fingers_) {
        fingers_ = down;
        blocked_ = down > 0 && overUi && overUi->pointerOverUi(frame.touches.front());
        last_[0] = now[0];
        last_[1] = now[1];
        return;
    }
    if (down == 0 || blocked_ || markArmed || down > 2) {
        last_[0] = now[0];
        last_[1] = now[1];
        return;
    }
    // Touch positions have y up; the camera pans by pixels with y down.
    auto pixels = [](glm::vec2 delta) { return glm::vec2(delta.x, -delta.y); };
    if (down == 1) {
        camera.pan(pixels(now[0] - last_[0]));
    } else {
        camera.pan(pixels((now[0] - last_[0]) + (now[1] - last_[1])));
        camera.pinch(glm::length(last_[0] - last_[1]), glm::length(now[0] - now[1]));
    }
    last_[0] = now[0];
    last_[1] = now[1];
}

}  // namespace tervalo::forest
