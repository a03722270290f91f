#pragma once

#include <QtQml/qqmlregistration.h>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QWindow>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/element_object.hpp"
#include "ui/element_model.hpp"

class QQmlEngine;
class QJSEngine;

namespace tervalo::platform {

// The element model as the layout document sees it: QML singleton Elements in module
// Tervalo 1.0, the bridge given to setInstance(). The layout pulls each element's state through
// element(name) and forwards what the user does; the bridge passes input that belongs to no
// element (presses on the window, keys, the 3D view) to the app through the callbacks below.
// C++ never looks into the layout's objects: the layout tells the bridge what it shows
// (claim, registerView) and where (ElementObject::reportLocation).
class ElementModelBridge : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Elements)
    QML_SINGLETON

public:
    explicit ElementModelBridge(ui::ElementModel& model, QObject* parent = nullptr);
    // The model keeps its observers; a bridge that is gone is no longer told.
    ~ElementModelBridge() override { *alive_ = false; }

    // The bridge the layout's engine is given as Elements; set it before the layout loads.
    static void setInstance(ElementModelBridge* bridge) { instance_ = bridge; }
    // The engine's factory of the singleton: the instance set above, owned by the app.
    static ElementModelBridge* create(QQmlEngine*, QJSEngine*);

    // The element of that name; the same object for every call. A name the model does not have
    // gives an object whose `exists` is false.
    Q_INVOKABLE tervalo::platform::ElementObject* element(const QString& name);

    // The resource address of an icon key, e.g. "icon/WIFI".
    Q_INVOKABLE QUrl iconUrl(const QString& key) const {
        return ElementObject::iconUrl(key.toStdString());
    }

    // The layout declares each item that shows an element, with the kind it shows it as.
    Q_INVOKABLE void claim(const QString& name, const QString& kind);
    // The layout hands over its 3D view once it is made.
    Q_INVOKABLE void registerView(QQuickItem* view);

    // Window input outside the element events: a press or release anywhere, at fractions of the
    // window's width and height measured from its bottom-left corner, and whether the press was
    // taken by an interface element (false: it reached the 3D view).
    Q_INVOKABLE void pointerPress(qreal x, qreal y, bool overInterface);
    Q_INVOKABLE void pointerRelease(qreal x, qreal y);
    // A key press; true when the app uses it (the volume keys and Page Up / Page Down).
    bool keyPress(int key);
    // Takes those keys from the window's key presses, whichever item has the focus (a phone's
    // volume keys act wherever the user is).
    void watchKeys(QWindow* window) { window->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override;

    // What the layout claimed: name -> the kinds of every item that claimed it.
    const std::map<std::string, std::vector<std::string>>& claims() const { return claims_; }
    QQuickItem* view() const { return view_; }

    // Asks the layout where the element is; false when no item shows it. Answers synchronously
    // (the layout's handler runs inside the request).
    bool locate(const std::string& name, QPointF* centre, bool* visible);

    std::function<void(float x, float y, bool overInterface)> onPointerDown;
    std::function<void(float x, float y)> onPointerUp;
    std::function<void(bool up)> onVolumeKey;
    std::function<void(QQuickItem*)> onView;

private:
    ui::ElementModel& model_;
    QHash<QString, ElementObject*> objects_;
    std::map<std::string, std::vector<std::string>> claims_;
    QPointer<QQuickItem> view_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    static inline ElementModelBridge* instance_ = nullptr;
};

}  // namespace tervalo::platform
