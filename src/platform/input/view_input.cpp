/*
 * Turns the Qt events of one Quick item into calls on the shared touch and desktop-pointer inputs.
 * attach() installs this object as event filter on the item and on its window, so eventFilter() is
 * the entry for both. A window event only updates the hover position and travels on; an item event
 * goes by type to mouse(), wheel() or touch() and is consumed there. All four paths convert
 * positions through pixels(), so every input shares one coordinate system. The ids of the fingers
 * now down are kept between events, because a cancelled sequence has to be closed finger by
 * finger.
 */
#include "platform/input/view_input.hpp"

#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTouchEvent>
#include <QWheelEvent>
#include <algorithm>
#include <optional>

namespace tervalo::platform {

// Both inputs are held by reference and must outlive this object.
ViewInput::ViewInput(camera::TouchInput& input, camera::DesktopPointer& desktop, QObject* parent)
    : QObject(parent), input_(input), desktop_(desktop) {}

// The item must not be null. Its window is filtered only if it has one at this moment, so call
// this once the item is in a window if hover tracking is wanted.
void ViewInput::attach(QQuickItem* item) {
    item->setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton | Qt::MiddleButton);
    item->setAcceptTouchEvents(true);
    item->installEventFilter(this);
    item_ = item;
    if (item->window()) item->window()->installEventFilter(this);
}

// Reports the first point of a press, move, release or touch event as the hover position. It works
// from scene coordinates, since the event was addressed to the window and its local positions do
// not belong to the item. The result may lie outside the item when the pointer is elsewhere in the
// window.
void ViewInput::followPointer(QEvent* event) {
    if (!item_) return;
    QPointF scenePosition;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd: {
            const auto* pointer = static_cast<const QPointerEvent*>(event);
            // front() on an empty list of points would be undefined.
            if (pointer->pointCount() == 0) return;
            scenePosition = pointer->points().front().scenePosition();
            break;
        }
        default:
            return;
    }
    input_.hover(pixels(item_->mapFromScene(scenePosition), *item_));
}

// Scales logical units to device pixels and flips y, because Qt counts down from the top. With a
// height of 400 and a ratio of 2, the local point (10, 100) becomes (20, 600). An item without a
// window counts as ratio 1.
glm::vec2 ViewInput::pixels(const QPointF& local, const QQuickItem& item) {
    const qreal ratio = item.window() ? item.window()->effectiveDevicePixelRatio() : 1.0;
    return {static_cast<float>(local.x() * ratio),
            static_cast<float>((item.height() - local.y()) * ratio)};
}

namespace {
// Buttons without a counterpart give nullopt, and mouse() then passes neither their press nor
// their release on.
std::optional<camera::DesktopPointer::Button> buttonOf(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return camera::DesktopPointer::Button::Left;
        case Qt::RightButton:
            return camera::DesktopPointer::Button::Right;
        case Qt::MiddleButton:
            return camera::DesktopPointer::Button::Middle;
        default:
            return std::nullopt;
    }
}
}  // namespace

void ViewInput::mouse(QMouseEvent* event, const QQuickItem& item) {
    // A mouse event made from a touch: the touch itself has been taken as fingers.
    if (event->device() && event->device()->type() == QInputDevice::DeviceType::TouchScreen) {
        return;
    }
    const glm::vec2 at = pixels(event->position(), item);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (auto b = buttonOf(event->button())) desktop_.press(*b, at);
            break;
        case QEvent::MouseMove:
            desktop_.move(at);
            break;
        case QEvent::MouseButtonRelease:
            if (auto b = buttonOf(event->button())) desktop_.release(*b, at);
            break;
        default:
            return;
    }
    event->setAccepted(true);  // every point, so the item keeps the grab
}

void ViewInput::wheel(QWheelEvent* event, const QQuickItem& item) {
    // 120 units of angle delta are one notch of a common wheel.
    const float notches = static_cast<float>(event->angleDelta().y()) / 120.0f;
    desktop_.wheel(notches, pixels(event->position(), item));
    event->setAccepted(true);  // every point, so the item keeps the grab
}

void ViewInput::touch(QTouchEvent* event, const QQuickItem& item) {
    // A cancel is settled from the recorded ids and not from the points of the event, so each
    // finger reported down gets its end.
    if (event->type() == QEvent::TouchCancel) {
        for (int id : touchIds_) input_.fingerCancel(id);
        touchIds_.clear();
        event->setAccepted(true);  // every point, so the item keeps the grab
        return;
    }
    for (const QEventPoint& p : event->points()) {
        const glm::vec2 at = pixels(p.position(), item);
        switch (p.state()) {
            case QEventPoint::Pressed:
                input_.fingerDown(p.id(), at);
                touchIds_.push_back(p.id());
                break;
            case QEventPoint::Updated:
                input_.fingerMove(p.id(), at);
                break;
            case QEventPoint::Released:
                input_.fingerUp(p.id(), at);
                std::erase(touchIds_, p.id());
                break;
            // A stationary point has nothing new to report, but stays in touchIds_.
            default:
                break;
        }
    }
    event->setAccepted(true);  // every point, so the item keeps the grab
}

// Returning true keeps the item's own handlers from seeing the event; returning false lets it
// continue. A press in the view therefore passes here twice: first for the window, where it sets
// the hover, then for the item, where it acts.
bool ViewInput::eventFilter(QObject* watched, QEvent* event) {
    if (item_ && watched == item_->window()) {
        // Seen by the window before any item: the pointer wherever it is; the event goes on.
        followPointer(event);
        return false;
    }
    auto* item = qobject_cast<QQuickItem*>(watched);
    if (!item) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            mouse(static_cast<QMouseEvent*>(event), *item);
            return true;
        case QEvent::Wheel:
            wheel(static_cast<QWheelEvent*>(event), *item);
            return true;
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
            touch(static_cast<QTouchEvent*>(event), *item);
            return true;
        default:
            return false;
    }
}

}  // namespace tervalo::platform
