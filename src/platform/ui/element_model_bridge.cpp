/*
 * Hands out one ElementObject per element name, keeps those objects current through an observer on
 * the model, and passes window input to whichever callbacks are set. An object is made on the
 * first request for its name and reads the model's state then, so earlier changes to that name can
 * be dropped. setInstance() must have run before the QML engine calls create().
 */
#include "platform/ui/element_model_bridge.hpp"

#include <QKeyEvent>
#include <QQmlEngine>

namespace tervalo::platform {

ElementModelBridge::ElementModelBridge(ui::ElementModel& model, QObject* parent)
    : QObject(parent), model_(model) {
    // The lambda holds its own share of the flag, so the test still works once the bridge's
    // members are gone.
    model_.observe([this, alive = alive_](const ui::Element& e) {
        if (!*alive) return;
        const auto it = objects_.constFind(QString::fromStdString(e.name));
        if (it != objects_.constEnd()) (*it)->refresh(e);
    });
}

ElementObject* ElementModelBridge::element(const QString& name) {
    auto it = objects_.find(name);
    if (it == objects_.end()) {
        auto* object = new ElementObject(model_, name.toStdString(), this);
        // objects_ holds raw pointers, so QML's garbage collector must not delete the object; the
        // bridge does, as its parent.
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
        it = objects_.insert(name, object);
    }
    return *it;
}

void ElementModelBridge::claim(const QString& name, const QString& kind) {
    claims_[name.toStdString()].push_back(kind.toStdString());
}

void ElementModelBridge::registerView(QQuickItem* view) {
    view_ = view;
    if (onView) onView(view);
}

void ElementModelBridge::pointerPress(qreal x, qreal y, bool overInterface) {
    if (onPointerDown) onPointerDown(static_cast<float>(x), static_cast<float>(y), overInterface);
}

void ElementModelBridge::pointerRelease(qreal x, qreal y) {
    if (onPointerUp) onPointerUp(static_cast<float>(x), static_cast<float>(y));
}

bool ElementModelBridge::keyPress(int key) {
    bool up = false;
    switch (key) {
        case Qt::Key_VolumeUp:
        case Qt::Key_PageUp:
            up = true;
            break;
        case Qt::Key_VolumeDown:
        case Qt::Key_PageDown:
            up = false;
            break;
        default:
            return false;
    }
    if (onVolumeKey) onVolumeKey(up);
    return true;
}

bool ElementModelBridge::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Auto-repeats are not handled here and travel on, so a held key counts once.
        if (!key->isAutoRepeat() && keyPress(key->key())) return true;
    }
    return QObject::eventFilter(watched, event);
}

bool ElementModelBridge::locate(const std::string& name, QPointF* centre, bool* visible) {
    ElementObject* object = element(QString::fromStdString(name));
    // Clearing the old answer first makes located() true only if a handler reported during this
    // very request.
    object->forgetLocation();
    object->requestLocation();
    if (!object->located()) return false;
    *centre = object->locatedCentre();
    *visible = object->locatedVisible();
    return true;
}

ElementModelBridge* ElementModelBridge::create(QQmlEngine*, QJSEngine*) {
    Q_ASSERT(instance_);
    QJSEngine::setObjectOwnership(instance_, QJSEngine::CppOwnership);
    return instance_;
}

}  // namespace tervalo::platform
