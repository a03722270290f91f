/*
 * Collects finger calls between frames and hands them out as one snapshot per frame, with mouse
 * input translated into the same finger calls. TouchInput keeps a record for each finger until
 * nextFrame has reported both its beginning and its end. DesktopPointer feeds it: the left button
 * acts as one finger, other buttons as two at a fixed gap, and the wheel as a pinch that frame
 * advances one step per call. A held button and a wheel pinch exclude each other.
 */
#include "camera/touch_input.hpp"

#include <algorithm>

namespace tervalo::camera {

TouchInput::Finger* TouchInput::find(int fingerId) {
    for (auto& f : fingers_) {
        // Lifted fingers are skipped, so an id used again at once gets a new record while the old
        // one still waits to be reported.
        if (f.touch.fingerId == fingerId && !f.lifted) return &f;
    }
    return nullptr;
}

int TouchInput::fingersDown() const {
    return static_cast<int>(
        std::count_if(fingers_.begin(), fingers_.end(), [](const Finger& f) { return !f.lifted; }));
}

glm::vec2 TouchInput::primary() const {
    // The finger that has been down longest leads. With all of them lifted the oldest record still
    // counts, and with no records the last known pointer stays.
    for (const auto& f : fingers_) {
        if (!f.lifted) return f.touch.position;
    }
    return fingers_.empty() ? pointer_ : fingers_.front().touch.position;
}

void TouchInput::fingerDown(int fingerId, glm::vec2 position) {
    // A second down for a finger already down counts as a move, so no id has two active records.
    if (find(fingerId)) {
        fingerMove(fingerId, position);
        return;
    }
    const bool first = fingersDown() == 0;
    Finger f;
    f.touch = {fingerId, position, TouchPhase::Began};
    fingers_.push_back(f);
    pointer_ = primary();
    if (first) events_.push_back({InputEventType::Press, position});
}

void TouchInput::fingerMove(int fingerId, glm::vec2 position) {
    Finger* f = find(fingerId);
    if (!f) return;
    // A repeated position does not set the moved flag, so the finger reads as stationary.
    if (f->touch.position == position) return;
    f->touch.position = position;
    f->moved = true;
    // The search cannot come up empty, since the finger being moved is itself down.
    const auto firstDown =
        std::find_if(fingers_.begin(), fingers_.end(), [](const Finger& g) { return !g.lifted; });
    const bool isPrimary = &*firstDown == f;
    pointer_ = primary();
    if (isPrimary) events_.push_back({InputEventType::Drag, position});
}

void TouchInput::lift(int fingerId, const glm::vec2* position, bool cancelled) {
    Finger* f = find(fingerId);
    if (!f) return;
    if (position) f->touch.position = *position;
    // The record is only marked here; nextFrame removes it once the lift has been reported.
    f->lifted = true;
    f->cancelled = cancelled;
    // Only the last finger to lift causes a release. A tap that goes down and up between two
    // frames shows as Began with a press in the first and as Ended with a release in the second.
    if (fingersDown() == 0) {
        pointer_ = f->touch.position;
        // A finger shows as ended one frame after it began at the earliest; so does its
        // release.
        (f->reported ? events_ : deferred_).push_back({InputEventType::Release, f->touch.position});
    } else {
        pointer_ = primary();
    }
}

void TouchInput::fingerUp(int fingerId, glm::vec2 position) { lift(fingerId, &position, false); }

void TouchInput::fingerCancel(int fingerId) { lift(fingerId, nullptr, true); }

InputFrame TouchInput::nextFrame() {
    InputFrame frame;
    frame.pointer = primary();
    for (auto& f : fingers_) {
        Touch t = f.touch;
        // Not yet reported wins over lifted and moved, so the first phase of every finger is
        // Began.
        if (!f.reported) {
            t.phase = TouchPhase::Began;
        } else if (f.lifted) {
            t.phase = f.cancelled ? TouchPhase::Cancelled : TouchPhase::Ended;
        } else {
            t.phase = f.moved ? TouchPhase::Moved : TouchPhase::Stationary;
        }
        frame.touches.push_back(t);
        f.moved = false;
    }
    // Fingers reported as lifted leave; the others have now been seen.
    std::erase_if(fingers_, [](const Finger& f) { return f.reported && f.lifted; });
    // Set after the removal above; the other way round, a finger that came and went within one
    // frame would vanish without its ending being shown.
    for (auto& f : fingers_) f.reported = true;
    pointer_ = frame.pointer;
    frame.events.reserve(events_.size() + 1);
    // Each frame carries at least this event, so event-driven code also runs when nothing was
    // pressed or moved.
    frame.events.push_back({InputEventType::Layout, frame.pointer});
    frame.events.insert(frame.events.end(), events_.begin(), events_.end());
    // Releases held back for one frame become the next frame's events.
    events_ = std::move(deferred_);
    deferred_.clear();
    return frame;
}

void DesktopPointer::press(Button button, glm::vec2 position) {
    mouse_ = position;
    if (held_) return;  // a second button while one drags changes nothing
    // The pinch fingers lift before the button's fingers go down, so the two sets are not down
    // together.
    if (pinch_ != Pinch::Idle) endPinch();
    pendingSpread_ = 0;
    held_ = true;
    heldButton_ = button;
    // Both fingers keep the same gap while dragging, so the distance between them does not change
    // and the gesture pans without zooming.
    twoFingers_ = button != Button::Left;
    if (twoFingers_) {
        const glm::vec2 half(PanFingerGap / 2, 0);
        input_.fingerDown(PanFinger0, position - half);
        input_.fingerDown(PanFinger1, position + half);
    } else {
        input_.fingerDown(PanFinger0, position);
    }
}

void DesktopPointer::move(glm::vec2 position) {
    mouse_ = position;
    if (!held_) {
        // During a wheel pinch the mouse does not move the pointer, which belongs to the pinch
        // fingers.
        if (pinch_ == Pinch::Idle) input_.hover(position);
        return;
    }
    if (twoFingers_) {
        const glm::vec2 half(PanFingerGap / 2, 0);
        input_.fingerMove(PanFinger0, position - half);
        input_.fingerMove(PanFinger1, position + half);
    } else {
        input_.fingerMove(PanFinger0, position);
    }
}

void DesktopPointer::release(Button button, glm::vec2 position) {
    if (!held_ || button != heldButton_) return;
    // Brings the fingers to the final position first, so the last stretch of the drag is reported
    // as movement too.
    move(position);
    held_ = false;
    if (twoFingers_) {
        const glm::vec2 half(PanFingerGap / 2, 0);
        input_.fingerUp(PanFinger0, position - half);
        input_.fingerUp(PanFinger1, position + half);
    } else {
        input_.fingerUp(PanFinger0, position);
    }
}

void DesktopPointer::wheel(float notches, glm::vec2 position) {
    if (held_ || notches == 0) return;
    // The centre is fixed when a pinch is about to start; further notches during the pinch add
    // spread but do not shift it.
    if (pinch_ == Pinch::Idle) pinchCentre_ = position;
    pendingSpread_ += notches * WheelSpreadPixels;
}

void DesktopPointer::placePinch() {
    const glm::vec2 half(pinchGap_ / 2, 0);
    input_.fingerMove(PinchFinger0, pinchCentre_ - half);
    input_.fingerMove(PinchFinger1, pinchCentre_ + half);
}

void DesktopPointer::endPinch() {
    const glm::vec2 half(pinchGap_ / 2, 0);
    input_.fingerUp(PinchFinger0, pinchCentre_ - half);
    input_.fingerUp(PinchFinger1, pinchCentre_ + half);
    pinch_ = Pinch::Idle;
}

// One burst of the wheel takes three calls: the fingers go down, move by the gathered spread, and
// lift when nothing is left.
void DesktopPointer::frame() {
    if (held_) return;
    switch (pinch_) {
        case Pinch::Idle:
            if (pendingSpread_ == 0) return;
            // The fingers go down in one frame and move from the next, as real ones do.
            pinchGap_ = PinchStartGap;
            input_.fingerDown(PinchFinger0, pinchCentre_ - glm::vec2(pinchGap_ / 2, 0));
            input_.fingerDown(PinchFinger1, pinchCentre_ + glm::vec2(pinchGap_ / 2, 0));
            pinch_ = Pinch::Began;
            return;
        case Pinch::Began:
        case Pinch::Moving:
            if (pendingSpread_ == 0 || (pendingSpread_ < 0 && pinchGap_ <= PinchSmallestGap)) {
                // Done, or the fingers have met: lift them; a new pinch takes the rest.
                endPinch();
                return;
            }
            {
                const float gap = pinchGap_ + pendingSpread_;
                if (gap < PinchSmallestGap) {
                    // The part that does not fit is kept, still negative. If the smallest gap were
                    // 40, a gap of 100 with -80 pending would stop at 40 and leave -20 for the
                    // next pinch.
                    pendingSpread_ = gap - PinchSmallestGap;
                    pinchGap_ = PinchSmallestGap;
                } else {
                    pendingSpread_ = 0;
                    pinchGap_ = gap;
                }
            }
            placePinch();
            pinch_ = Pinch::Moving;
            return;
    }
}

}  // namespace tervalo::camera
