/*
 * Keeps an off-screen framebuffer with its colour and depth textures at the size of the view.
 * Update is meant to be called with the current size before drawing: while the size stays the same
 * it only hands back the remembered completeness, and on a new size it drops the old objects,
 * allocates new ones and checks them. The OpenGL context must be current on every call.
 */
#include "platform/render/view_camera.hpp"

#include <QDebug>

namespace tervalo::render {
namespace {

GlTexture makeTarget(QOpenGLExtraFunctions* gl, QSize size, GLint internalFormat, GLenum format,
                     GLenum type) {
    GlTexture texture = makeTexture(gl);
    gl->glBindTexture(GL_TEXTURE_2D, texture.id());
    gl->glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, size.width(), size.height(), 0, format, type,
                     nullptr);
    // One texel per pixel: the pass reads them exactly, and depth cannot be filtered on GLES.
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

}  // namespace

bool ViewCamera::Update(QOpenGLExtraFunctions* gl, QSize size) {
    // The size starts at -1 x -1, so the first call builds. An incomplete result is remembered
    // too: the same size then returns false without a new attempt or a second warning.
    if (size.width() == ScreenWidth && size.height() == ScreenHeight && framebuffer) {
        return complete_;
    }
    framebuffer.reset();
    RenderTarget.reset();
    DepthTarget.reset();
    ScreenWidth = size.width();
    ScreenHeight = size.height();
    ++recreations_;

    GLint previous = 0;
    // Qt may draw into a framebuffer other than 0, so the caller's binding is read here and put
    // back after the check.
    gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    RenderTarget = makeTarget(gl, size, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    DepthTarget = makeTarget(gl, size, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    framebuffer = makeFramebuffer(gl);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.id());
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               RenderTarget.id(), 0);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, DepthTarget.id(),
                               0);
    complete_ = gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (!complete_) {
        qWarning("Eye-dome lighting: the %dx%d off-screen targets are incomplete; drawing without",
                 size.width(), size.height());
    }
    return complete_;
}

}  // namespace tervalo::render
