#pragma once

#include <QQuickFramebufferObject>

#include "scene/camera.hpp"
#include "scene/node.hpp"

namespace tervalo::render {

// Shows a scene tree in Qt Quick: QML type PointCloudView in module Tervalo 1.0, made known by
// registerRenderTypes().
//
// The item renders into an OpenGL framebuffer with colour and depth, so the window must use
// Qt Quick's OpenGL backend: call
//     QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
// before the first window is created.
//
// The app hands the item its scene with setScene() and calls update() whenever the scene
// changed (each frame while scanning). At the next frame, with the main thread blocked, the
// render thread copies out what changed; then it draws on its own.
class PointCloudItem : public QQuickFramebufferObject {
    Q_OBJECT

public:
    explicit PointCloudItem(QQuickItem* parent = nullptr);

    // Main thread. Neither is owned: both must outlive the item, or be replaced (nullptr is
    // allowed and shows the empty background) before they go. Schedules a repaint.
    void setScene(scene::Node* root, scene::Camera* camera);
    scene::Node* sceneRoot() const { return root_; }
    scene::Camera* camera() const { return camera_; }

    Renderer* createRenderer() const override;

private:
    scene::Node* root_ = nullptr;
    scene::Camera* camera_ = nullptr;
};

// Registers PointCloudView in QML module Tervalo 1.0. Call once, before loading QML that
// imports it.
void registerRenderTypes();

}  // namespace tervalo::render
