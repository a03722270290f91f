#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>

class QQmlEngine;
class QJSEngine;

namespace tervalo::platform {

// What the platform offers the layout: QML singleton Platform in module Tervalo 1.0, the object
// given to setInstance().
class PlatformInfo : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Platform)
    QML_SINGLETON
    // A media backend is there to play the start screen's clip. Without one Qt Multimedia
    // aborts the process as soon as a player is made, so the layout makes none and shows the
    // still frame.
    Q_PROPERTY(bool mediaPlayback READ mediaPlayback CONSTANT)

public:
    explicit PlatformInfo(bool mediaPlayback, QObject* parent = nullptr)
        : QObject(parent), mediaPlayback_(mediaPlayback) {}
    bool mediaPlayback() const { return mediaPlayback_; }

    // The object the layout's engine is given as Platform; set it before the layout loads.
    static void setInstance(PlatformInfo* info) { instance_ = info; }
    // The engine's factory of the singleton: the instance set above, owned by the app.
    static PlatformInfo* create(QQmlEngine*, QJSEngine*);

private:
    bool mediaPlayback_;
    static inline PlatformInfo* instance_ = nullptr;
};

// Whether a Qt Multimedia backend loads here (the one QT_MEDIA_BACKEND names, if set).
bool mediaBackendAvailable();

}  // namespace tervalo::platform
