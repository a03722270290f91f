#pragma once

#include <QObject>
#include <QPointF>
#include <vector>

#include "camera/touch_input.hpp"

class QQuickItem;
class QMouseEvent;
class QTouchEvent;
class QWheelEvent;

namespace tervalo::platform {

// Feeds the cameras' input from the 3D view item: touch points as fingers, and the mouse as
// fingers too (left drag one finger, right or middle drag the two-finger pan, the wheel the
// pinch). Positions become pixels with the origin at the item's bottom left. Main thread.
//
// attach() is all a view needs: it lets the item take mouse buttons and touches and watches
// its events, and follows the pointer over the whole window, so that the cameras know where it
// is while an on-screen control (the pan stick) holds it. An item that handles its own events
// may instead pass them to mouse(), wheel() and touch().
class ViewInput : public QObject {
public:
    ViewInput(camera::TouchInput& input, camera::DesktopPointer& desktop,
              QObject* parent = nullptr);

    void attach(QQuickItem* item);

    void mouse(QMouseEvent* event, const QQuickItem& item);
    void wheel(QWheelEvent* event, const QQuickItem& item);
    void touch(QTouchEvent* event, const QQuickItem& item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static glm::vec2 pixels(const QPointF& local, const QQuickItem& item);
    void followPointer(QEvent* event);

    camera::TouchInput& input_;
    camera::DesktopPointer& desktop_;
    std::vector<int> touchIds_;  // the touch points now down, for a cancelled sequence
    QQuickItem* item_ = nullptr;
};

}  // namespace tervalo::platform
