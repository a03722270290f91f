#pragma once

#include <QPointF>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/ui/element_model_bridge.hpp"

namespace tervalo::platform {

// Drives the app's window from a file of steps, one a line, as a user would: clicks are mouse
// presses and releases at the element's place in the window, keys are key presses. For the
// screenshot script, the demo and end-to-end tests. Steps (blank lines and "#" comments are
// skipped):
//   wait SECONDS             let the app run
//   wait-bound [SECONDS]     until the app is bound to the scanner (default limit 30 s)
//   wait-points N [SECONDS]  until the live view holds at least N points
//   wait-shown NAME [S]      until the element NAME can be seen
//   wait-hidden NAME [S]     until it cannot
//   wait-settled NAME [S]    until it stays in one place for ten frames (a slide has ended)
//   wait-enabled NAME [S]    until the element is enabled (default limit 30 s; a crop disables
//                            its controls while it runs)
//   click NAME               a click at the element's centre; it must be visible
//   tap X Y                  a click at fractions of the window's width and height from its
//                            top-left corner (a tap on the 3D view, say); the next step runs
//                            two frames later, once the tap has ended
//   key KEY                  VolumeUp, VolumeDown, PageUp or PageDown
//   wheel X Y NOTCHES        the mouse wheel turned NOTCHES (up positive) at fractions X, Y of
//                            the window (the map zooms by it)
//   type TEXT                the characters of TEXT as key presses, to the focused field
//   expect-text NAME TEXT    the element's text becomes TEXT (blanks at its ends aside)
//   expect-icon NAME KEY     the element comes to show the icon KEY ("icon/stopMapping");
//   expect-match NAME RE     the element's text comes to match the regular expression RE
//                            (a run's name with its start time); all three wait up to 10 s
//   resize WIDTH HEIGHT      the window's size
//   screenshot FILE          the window as a PNG
//   quit                     the app quits (without it the app runs on after the last step)
// A step that fails (a time-out, an element that cannot be seen) ends the run with a message
// on stderr and exit status 4.
class Automation {
public:
    struct Probe {
        std::function<bool()> bound;
        std::function<int()> pointCount;
    };

    // Reads the steps; an error text when the file cannot be read or a step is unknown.
    static std::optional<QString> load(const QString& path, QStringList& steps);

    Automation(QQuickWindow& window, ElementModelBridge& bridge, QStringList steps, Probe probe);

    // Once per frame, after the frame's updates: runs the steps that are due. Returns false
    // once the steps are done ("quit" or the end of the file) or one failed; `failed` tells
    // which.
    bool tick(int64_t nowMs);
    bool failed() const { return failed_; }
    bool quitRequested() const { return quit_; }

private:
    bool step(const QStringList& words, int64_t nowMs, bool* done);
    bool fail(const QString& why);
    bool clickElement(const QString& name);
    void clickAt(QPointF point);
    bool elementSeen(const QString& name);

    QQuickWindow& window_;
    ElementModelBridge& bridge_;
    QStringList steps_;
    Probe probe_;
    int next_ = 0;
    int64_t stepStartMs_ = -1;
    QPointF lastCentre_;
    int framesStill_ = 0;
    int framesToSkip_ = 0;
    bool failed_ = false;
    bool finished_ = false;
    bool quit_ = false;
};

}  // namespace tervalo::platform
