#pragma once

#include <QImage>
#include <QSize>
#include <QSurfaceFormat>
#include <memory>
#include <optional>

#include "platform/render/scene_renderer.hpp"

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;

namespace tervalo::render {

// The context format asked for first: OpenGL 3.3 core with a depth buffer.
QSurfaceFormat preferredOffscreenFormat();

// Renders scenes into images without a window, for thumbnails and tests. Keeps its context,
// framebuffer and SceneRenderer between calls, so a scene rendered again only sends the points
// added since. GUI thread only (QOffscreenSurface needs it).
class OffscreenRenderer {
public:
    // Asks for `format`; when the platform refuses, takes the platform's default context. The
    // renderer is unusable (isValid() false, empty images) if that context lacks OpenGL 3.3 or
    // OpenGL ES 3.0.
    explicit OffscreenRenderer(const QSurfaceFormat& format = preferredOffscreenFormat());
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    bool isValid() const;
    // The format the context actually got.
    QSurfaceFormat format() const;

    // Synchronizes with the scene and renders one frame of `size` pixels, through the
    // post-process pass when one is given (see SceneRenderer::synchronize).
    QImage render(const scene::Node& root, const scene::Camera& camera, QSize size,
                  const std::optional<scene::Material>& postProcess = std::nullopt);
    // The same without reading the picture back: the frame is finished (glFinish) so that its
    // time can be measured. An empty size draws nothing but still sends the scene's changes to
    // the GPU.
    bool renderFrame(const scene::Node& root, const scene::Camera& camera, QSize size,
                     const std::optional<scene::Material>& postProcess = std::nullopt);

    const RenderStats& stats() const;

private:
    std::unique_ptr<QOffscreenSurface> surface_;
    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QOpenGLFramebufferObject> framebuffer_;
    std::unique_ptr<SceneRenderer> renderer_;
};

// One-shot render with a throw-away OffscreenRenderer. Null image when OpenGL is unavailable.
QImage renderOffscreen(const scene::Node& root, const scene::Camera& camera, QSize size);

}  // namespace tervalo::render
