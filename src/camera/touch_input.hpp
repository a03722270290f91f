#pragma once

#include <glm/vec2.hpp>
#include <vector>

namespace tervalo::camera {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// The platform's per-finger state in one frame: screen position in pixels, origin bottom left,
// y up.
struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.0f};
    TouchPhase phase = TouchPhase::Began;
};

// The immediate-mode event stream: one layout event at the start of every frame, which carries no
// change of its own, then a press when the first finger (or a mouse button) goes down, a drag
// when the primary finger moves and a release when the last one lifts.
enum class InputEventType { Press, Drag, Release, Layout };

struct InputEvent {
    InputEventType type = InputEventType::Layout;
    glm::vec2 position{0.0f};
};

// What the cameras see of the input in one frame: the touch records in the order the fingers
// went down (touches[0] is finger 0), the events since the previous frame and the primary
// pointer's position.
struct InputFrame {
    std::vector<Touch> touches;
    std::vector<InputEvent> events;
    glm::vec2 pointer{0.0f};

    int touchCount() const { return static_cast<int>(touches.size()); }
};

// Whether a pointer lies over an on-screen control (panel, button, slider) rather than the 3D
// view. The toolkit's side implements it; without one nothing is over a control.
class PointerOverUi {
public:
    virtual ~PointerOverUi() = default;
    virtual bool pointerOverUi(const Touch& finger) const = 0;
};

// Collects what the platform reports between two frames and hands it over as one frame. Main
// thread only: the toolkit delivers its input events there.
class TouchInput {
public:
    void fingerDown(int fingerId, glm::vec2 position);
    void fingerMove(int fingerId, glm::vec2 position);
    void fingerUp(int fingerId, glm::vec2 position);
    void fingerCancel(int fingerId);
    // A pointer that moves with no finger down (a hovering mouse).
    void hover(glm::vec2 position) { pointer_ = position; }

    // The frame's touch records and events. A finger that lifted shows as ended (or cancelled)
    // in one frame and is gone in the next; one that went down and up between two frames shows
    // as begun, then as ended.
    InputFrame nextFrame();

    int fingersDown() const;

private:
    struct Finger {
        Touch touch;
        bool moved = false;   // since the previous frame
        bool lifted = false;  // up or cancelled since the previous frame
        bool cancelled = false;
        bool reported = false;  // has been in a frame
    };
    Finger* find(int fingerId);
    void lift(int fingerId, const glm::vec2* position, bool cancelled);
    glm::vec2 primary() const;

    std::vector<Finger> fingers_;
    std::vector<InputEvent> events_;
    std::vector<InputEvent> deferred_;  // for the frame after the next
    glm::vec2 pointer_{0.0f};
};

// Turns a desktop mouse into the touch records and events the cameras take from fingers, at the
// same rates: the left button drags one finger; the right or middle button drags two fingers
// side by side (the two-finger pan); the wheel spreads or closes two fingers about the pointer
// (the pinch), WheelSpreadPixels per notch.
class DesktopPointer {
public:
    enum class Button { Left, Right, Middle };

    // Pixels the two fingers spread apart per wheel notch (120 units of a wheel's angle delta):
    // 1.5 m of orbit distance or 3 degrees of first-person field of view.
    static constexpr float WheelSpreadPixels = 60;
    static constexpr float PanFingerGap = 100;   // pixels between the two panning fingers
    static constexpr float PinchStartGap = 200;  // pixels between the pinching fingers at start
    static constexpr float PinchSmallestGap = 20;

    explicit DesktopPointer(TouchInput& input) : input_(input) {}

    void press(Button button, glm::vec2 position);
    void move(glm::vec2 position);
    void release(Button button, glm::vec2 position);
    // notches > 0: the wheel turned away from the user, which spreads the fingers (zoom in).
    void wheel(float notches, glm::vec2 position);
    // Called once per frame before TouchInput::nextFrame: moves, begins or ends the wheel's
    // fingers.
    void frame();

    bool buttonHeld() const { return held_; }
    bool pinching() const { return pinch_ != Pinch::Idle; }

private:
    static constexpr int PanFinger0 = 0, PanFinger1 = 1, PinchFinger0 = 10, PinchFinger1 = 11;
    enum class Pinch { Idle, Began, Moving };
    void endPinch();
    void placePinch();

    TouchInput& input_;
    bool held_ = false;
    Button heldButton_ = Button::Left;
    bool twoFingers_ = false;
    glm::vec2 mouse_{0.0f};
    Pinch pinch_ = Pinch::Idle;
    glm::vec2 pinchCentre_{0.0f};
    float pinchGap_ = PinchStartGap;
    float pendingSpread_ = 0;
};

}  // namespace tervalo::camera
