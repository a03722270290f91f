/*
 * Renders scenes into a framebuffer object on a context of its own, tied to an off-screen surface.
 * The constructor goes through context, version check, surface and scene renderer in that order,
 * and stops at the first failure. The scene renderer is created last, so its presence marks the
 * whole set-up as usable. renderFrame() does the drawing, and render() adds the read-back on top
 * of it.
 */
#include "platform/render/offscreen_renderer.hpp"

#include <QDebug>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <utility>

namespace tervalo::render {
namespace {

// Vertex arrays, copy between buffers and GLSL 330 / ES 300 shaders.
bool hasNeededVersion(const QSurfaceFormat& format) {
    // Pairs compare major first, then minor: 4.0 passes against 3.3, while 3.2 does not.
    const auto version = std::make_pair(format.majorVersion(), format.minorVersion());
    return format.renderableType() == QSurfaceFormat::OpenGLES ? version >= std::make_pair(3, 0)
                                                               : version >= std::make_pair(3, 3);
}

}  // namespace

QSurfaceFormat preferredOffscreenFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    return format;
}

OffscreenRenderer::OffscreenRenderer(const QSurfaceFormat& format)
    : surface_(std::make_unique<QOffscreenSurface>()),
      context_(std::make_unique<QOpenGLContext>()) {
    context_->setFormat(format);
    if (!context_->create()) {
        // The platform may refuse the requested format outright, so its default gets one try
        // before giving up.
        context_->setFormat(QSurfaceFormat::defaultFormat());
        if (!context_->create()) {
            qWarning("Off-screen rendering: no OpenGL context");
            context_.reset();
            return;
        }
    }
    // A successful create() does not promise the requested version, so the format actually
    // obtained is checked.
    if (!hasNeededVersion(context_->format())) {
        qWarning("Off-screen rendering: OpenGL %d.%d is too old", context_->format().majorVersion(),
                 context_->format().minorVersion());
        context_.reset();
        return;
    }
    // The surface takes the context's real format, not the requested one, because the two must be
    // compatible for makeCurrent() to work.
    surface_->setFormat(context_->format());
    surface_->create();
    if (!context_->makeCurrent(surface_.get())) {
        qWarning("Off-screen rendering: cannot make the OpenGL context current");
        context_.reset();
        return;
    }
    renderer_ = std::make_unique<SceneRenderer>();
    context_->doneCurrent();
}

OffscreenRenderer::~OffscreenRenderer() {
    // Set-up failed before any GL object was made, so there is nothing to free.
    if (!context_) return;
    // GL objects go while their context is current.
    context_->makeCurrent(surface_.get());
    renderer_.reset();
    framebuffer_.reset();
    context_->doneCurrent();
}

bool OffscreenRenderer::isValid() const { return renderer_ != nullptr; }

QSurfaceFormat OffscreenRenderer::format() const {
    return context_ ? context_->format() : QSurfaceFormat();
}

// Returns true with the context still current and, for a non-empty size, the framebuffer still
// bound. render() relies on this to read the picture back.
bool OffscreenRenderer::renderFrame(const scene::Node& root, const scene::Camera& camera,
                                    QSize size, const std::optional<scene::Material>& postProcess) {
    if (!isValid()) return false;
    if (!context_->makeCurrent(surface_.get())) return false;
    if (size.isEmpty()) {
        // Nothing to draw into: the scene's changes still go to the GPU.
        renderer_->synchronize(root, camera, postProcess);
        renderer_->render(QSize());
        context_->functions()->glFinish();
        return true;
    }
    // The framebuffer is kept while the size stays the same, so repeated frames do not allocate.
    if (!framebuffer_ || framebuffer_->size() != size) {
        framebuffer_ =
            std::make_unique<QOpenGLFramebufferObject>(size, QOpenGLFramebufferObject::Depth);
    }
    framebuffer_->bind();
    renderer_->synchronize(root, camera, postProcess);
    renderer_->render(size);
    context_->functions()->glFinish();
    return true;
}

QImage OffscreenRenderer::render(const scene::Node& root, const scene::Camera& camera, QSize size,
                                 const std::optional<scene::Material>& postProcess) {
    // The empty size is refused here, because renderFrame() accepts it and may leave no
    // framebuffer to read.
    if (size.isEmpty() || !renderFrame(root, camera, size, postProcess)) return {};
    QImage image = framebuffer_->toImage();
    framebuffer_->release();
    context_->doneCurrent();
    return image;
}

const RenderStats& OffscreenRenderer::stats() const {
    // A static object, so that the returned reference stays valid when there is no renderer.
    static const RenderStats none;
    return renderer_ ? renderer_->stats() : none;
}

QImage renderOffscreen(const scene::Node& root, const scene::Camera& camera, QSize size) {
    OffscreenRenderer renderer;
    return renderer.render(root, camera, size);
}

}  // namespace tervalo::render
