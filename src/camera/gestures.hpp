#pragma once

#include <glm/vec2.hpp>

#include "camera/touch_input.hpp"

namespace tervalo::camera {

// Gesture recognition shared by the orbit and the first-person camera: each immediate-mode
// event of the frame updates the gesture flags from the frame's touch records. What a gesture
// does is the camera's own.
class TouchGestures {
public:
    virtual ~TouchGestures() = default;

    // One event with the frame's touch records.
    void OnGUI(const InputEvent& event, const InputFrame& frame);
    // Every event of the frame, in order.
    void recognise(const InputFrame& frame) {
        for (const InputEvent& e : frame.events) OnGUI(e, frame);
    }

    glm::vec2 MouseStart{0.0f}, MouseEnd{0.0f};
    bool IsDrag = false;
    bool IsTwoTouchMoving = false;
    bool onetouchnow = true;
    float DoubleTouchCurrDis = 0, DoubleTouchLastDis = 0;
    Touch endZoomMoving0, endZoomMoving1, startZoomMoving0, startZoomMoving1;

protected:
    // The second finger has just begun: the camera stores both as its current records.
    virtual void secondFingerBegan(const Touch& finger0, const Touch& finger1);
    // The finger-0 test of gesture application: no finger down, or finger 0 over a control.
    static bool gesturesBlocked(const InputFrame& frame, const PointerOverUi* overUi) {
        return frame.touches.empty() || (overUi && overUi->pointerOverUi(frame.touches[0]));
    }
    // Previous pinch records = current ones, current ones = fingers 0 and 1 now; the two
    // distances between the fingers in pixels.
    void advancePinch(const InputFrame& frame);
};

}  // namespace tervalo::camera
