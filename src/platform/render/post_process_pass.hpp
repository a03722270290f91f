#pragma once

#include <QOpenGLExtraFunctions>
#include <QSize>
#include <cstdint>

#include "platform/render/gl_objects.hpp"
#include "platform/render/shader_registry.hpp"
#include "platform/render/view_camera.hpp"
#include "scene/camera.hpp"
#include "scene/material.hpp"

namespace tervalo::render {

// The full-screen pass that brings the picture into the target (eye-dome lighting or its
// pass-through): the scene is drawn into the view's own colour and depth targets, then one
// triangle over the whole viewport reads them into the framebuffer that was bound before.
// Render thread only.
class PostProcessPass {
public:
    // Makes the view's targets match `viewport` and binds them for drawing the scene; returns
    // false, binding nothing, when they cannot be made.
    bool begin(QOpenGLExtraFunctions* gl, QSize viewport);
    // Binds the framebuffer that was bound at begin() again and draws the targets into it
    // through `program` with `material`.
    void finish(QOpenGLExtraFunctions* gl, QSize viewport, const ShaderProgram& program,
                const scene::Material& material, const scene::Camera& camera);
    // Off-screen targets made for a new size, since construction.
    uint64_t recreations() const { return view_.recreations(); }

private:
    ViewCamera view_;
    GlVertexArray emptyVertexArray_;  // core GL draws only with a vertex array bound
    GLint target_ = 0;                // the framebuffer bound at begin()
};

}  // namespace tervalo::render
