/*
 * Turns a frame's events and touch records into the drag and pinch flags that the cameras act on
 * later. OnGUI sets only flags and starting positions; advancePinch measures a pinch when a camera
 * applies it.
 */
#include "camera/gestures.hpp"

#include <glm/geometric.hpp>

namespace tervalo::camera {

void TouchGestures::OnGUI(const InputEvent& event, const InputFrame& frame) {
    const int fingers = frame.touchCount();
    // Seeds the drag once per touch, so its first step does not jump from where the previous touch
    // ended.
    if ((event.type == InputEventType::Press || fingers == 1) && onetouchnow) {
        MouseEnd = frame.pointer;
        onetouchnow = false;
    }
    if (event.type == InputEventType::Drag && fingers == 1 &&
        frame.touches[0].phase == TouchPhase::Moved) {
        IsDrag = true;
    }
    if (event.type == InputEventType::Release || fingers != 1) {
        IsDrag = false;
        onetouchnow = true;
    }
    if (fingers == 2 && frame.touches[1].phase == TouchPhase::Began) {
        secondFingerBegan(frame.touches[0], frame.touches[1]);
    }
    // Both fingers must move to start a pinch; the flag then holds while they rest, until one
    // lifts.
    if (fingers == 2 && frame.touches[0].phase == TouchPhase::Moved &&
        frame.touches[1].phase == TouchPhase::Moved) {
        IsTwoTouchMoving = true;
    }
    const auto lifted = [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled;
    };
    if (fingers != 2 || lifted(frame.touches[0]) || lifted(frame.touches[1])) {
        IsTwoTouchMoving = false;
    }
}

void TouchGestures::secondFingerBegan(const Touch& finger0, const Touch& finger1) {
    endZoomMoving0 = finger0;
    endZoomMoving1 = finger1;
}

void TouchGestures::advancePinch(const InputFrame& frame) {
    // Going from 100 to 140 pixels apart leaves 100 in DoubleTouchLastDis and 140 in
    // DoubleTouchCurrDis.
    startZoomMoving0 = endZoomMoving0;
    startZoomMoving1 = endZoomMoving1;
    endZoomMoving0 = frame.touches[0];
    endZoomMoving1 = frame.touches[1];
    DoubleTouchCurrDis = glm::distance(endZoomMoving0.position, endZoomMoving1.position);
    DoubleTouchLastDis = glm::distance(startZoomMoving0.position, startZoomMoving1.position);
}

}  // namespace tervalo::camera
