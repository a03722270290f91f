#pragma once

#include <QOpenGLExtraFunctions>
#include <QSize>
#include <cstdint>

#include "platform/render/gl_objects.hpp"

namespace tervalo::render {

// The off-screen targets the view's camera renders into before the eye-dome-lighting pass: a
// colour texture (8-bit RGBA) and a depth texture (24 bits) of the view's size, attached to one
// framebuffer. Recreated whenever the size changes (a resized window, a rotated phone).
// Render thread only.
class ViewCamera {
public:
    int ScreenWidth = -1;
    int ScreenHeight = -1;
    GlTexture RenderTarget;
    GlTexture DepthTarget;
    GlFramebuffer framebuffer;

    // Makes the targets match `size`; returns whether the framebuffer is complete.
    bool Update(QOpenGLExtraFunctions* gl, QSize size);
    uint64_t recreations() const { return recreations_; }

private:
    bool complete_ = false;
    uint64_t recreations_ = 0;
};

}  // namespace tervalo::render
