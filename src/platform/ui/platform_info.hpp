#pragma once

#include <QObject>

namespace tervalo::platform {

// What the platform offers the layout: QML singleton Platform in module Tervalo 1.0.
class PlatformInfo : public QObject {
    Q_OBJECT
    // A media backend is there to play the start screen's clip. Without one Qt Multimedia
    // aborts the process as soon as a player is made, so the layout makes none and shows the
    // still frame.
    Q_PROPERTY(bool mediaPlayback READ mediaPlayback CONSTANT)

public:
    explicit PlatformInfo(bool mediaPlayback, QObject* parent = nullptr)
        : QObject(parent), mediaPlayback_(mediaPlayback) {}
    bool mediaPlayback() const { return mediaPlayback_; }

private:
    bool mediaPlayback_;
};

// Whether a Qt Multimedia backend loads here (the one QT_MEDIA_BACKEND names, if set).
bool mediaBackendAvailable();

// Registers the singleton Platform (the given object). Call once, before loading the layout.
void registerPlatformInfo(PlatformInfo* info);

}  // namespace tervalo::platform
