#pragma once

#include <QtQml/qqmlregistration.h>

#include <QQuickFramebufferObject>
#include <optional>

#include "display/edl_camera.hpp"
#include "scene/camera.hpp"
#include "scene/node.hpp"

namespace tervalo::render {

// Shows a scene tree in Qt Quick: QML type PointCloudView in module Tervalo.Render 1.0.
//
// The item renders into an OpenGL framebuffer with colour and depth, so the window must use
// Qt Quick's OpenGL backend: call
//     QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
// before the first window is created.
//
// The app hands the item its scene with setScene() and, after each frame of its own, calls
// updateIfChanged(): the item draws again only when the scene, a material, the camera or the
// eye-dome lighting changed (a resize redraws by itself). At the next frame, with the main
// thread blocked, the render thread copies out what changed; then it draws on its own.
class PointCloudItem : public QQuickFramebufferObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(PointCloudView)

public:
    explicit PointCloudItem(QQuickItem* parent = nullptr);

    // Main thread. Neither is owned: both must outlive the item, or be replaced (nullptr is
    // allowed and shows the empty background) before they go. Schedules a repaint.
    void setScene(scene::Node* root, scene::Camera* camera);
    scene::Node* sceneRoot() const { return root_; }
    scene::Camera* camera() const { return camera_; }

    // Main thread. The eye-dome lighting of the view (not owned; nullptr draws the points
    // straight into the item). Schedules a repaint.
    void setEdl(display::Edl::EdlCamera* edl);
    // Main thread: schedules a repaint when what the view shows changed since the last one.
    // Returns whether it did.
    bool updateIfChanged();
    // The post-process material of the last scheduled repaint, for the render thread's sync.
    const std::optional<scene::Material>& postProcess() const { return postProcess_; }

    Renderer* createRenderer() const override;

private:
    uint64_t stamp();

    scene::Node* root_ = nullptr;
    scene::Camera* camera_ = nullptr;
    display::Edl::EdlCamera* edl_ = nullptr;
    std::optional<scene::Material> postProcess_;
    uint64_t lastStamp_ = 0;
};

}  // namespace tervalo::render
