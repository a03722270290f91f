#pragma once

#include <glm/vec2.hpp>

namespace tervalo::camera {

// What the view cameras read from and tell the interface controller: the run and follow flags,
// the option panel's two sticks and the field-of-view control. The interface side implements
// it, so the cameras never depend on the interface.
class CameraHost {
public:
    virtual ~CameraHost() = default;

    // A mapping run is in progress.
    virtual bool isPlaying() const = 0;
    // The live cloud is what the orbit camera shows (no saved run is open in its place).
    virtual bool liveViewShown() const = 0;
    // Follow mode: the orbit pivot stays on the scanner, the first-person view takes its
    // heading.
    virtual bool followDevice() const = 0;
    // Follow mode off, the follow button showing "icon/freemove".
    virtual void leaveFollowMode() = 0;
    // The zoom stick's value; 5 at rest.
    virtual float zoomStick() const = 0;
    // The pan stick is held, and where the pointer went down on it (pixels, origin bottom left).
    virtual bool panStickHeld() const = 0;
    virtual glm::vec2 panStickPointerDown() const = 0;
    // The pan stick's knob springs back: its scroll offset becomes (0, 0).
    virtual void panStickRecentre() = 0;
    // A pinch changed the first-person field of view: the side bar's field-of-view slider takes
    // the value and its field-of-view control is brought up.
    virtual void fieldOfViewPinched(float degrees) = 0;
};

}  // namespace tervalo::camera
