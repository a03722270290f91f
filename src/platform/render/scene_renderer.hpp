#pragma once

#include <QSize>
#include <cstdint>
#include <memory>
#include <optional>

#include "scene/camera.hpp"
#include "scene/node.hpp"

namespace tervalo::render {

// Counters of what the renderer holds and moved, for the status line and for tests.
struct RenderStats {
    size_t meshes = 0;                 // meshes with GPU state
    size_t drawItems = 0;              // nodes drawn by the last render()
    uint64_t residentPoints = 0;       // points in GPU buffers after the last render()
    uint64_t stagedPoints = 0;         // points copied out of the scene by the last synchronize()
    uint64_t uploadedPoints = 0;       // points sent to the GPU by the last render()
    uint64_t bufferGrowths = 0;        // buffers enlarged by a GPU-side copy, since construction
    uint64_t totalUploadedPoints = 0;  // points sent to the GPU since construction
    bool postProcessed = false;        // the last render() ran the post-process pass
    uint64_t viewTargetRecreations =
        0;  // off-screen targets made for a new size, since construction
};

// Draws the point, line and model renderers of a scene tree with OpenGL.
//
// Lives on the render thread. synchronize() runs while the thread that owns the scene is
// blocked and copies out only what the GPU does not have yet; render() runs with the GL context
// current and needs no access to the scene.
//
// Each mesh becomes one vertex buffer with spare capacity and its own vertex array. Vertices are
// 16 bytes: position as three floats, colour packed to normalized RGBA8 while copying out of the
// scene. A mesh that keeps its content id but grows is appended to with glBufferSubData; when
// the buffer is full it is replaced by one twice as large, filled from the old one on the GPU
// (glCopyBufferSubData). A new mesh or a changed content id is sent whole. Meshes no longer
// reachable through active nodes lose their GPU buffers at the next render().
class SceneRenderer {
public:
    SceneRenderer();
    // Render thread, with the context used by render() current.
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Walks the active part of the tree from root: per node with a point renderer, its mesh id,
    // world matrix and a copy of its material; per mesh, the points the GPU lacks; likewise for
    // line strips (their new vertices) and models (once). `postProcess` is the material of the
    // full-screen pass that brings the picture into the target (eye-dome lighting or its
    // pass-through); without one the scene is drawn straight into the target.
    void synchronize(const scene::Node& root, const scene::Camera& camera,
                     const std::optional<scene::Material>& postProcess = std::nullopt);

    // Uploads what synchronize() collected, clears to the background colour and draws every
    // collected node as GL_POINTS into the currently bound framebuffer, over the viewport
    // (0, 0, size). Leaves vertex array, program, depth test, blending and program point size
    // back at their defaults.
    void render(QSize viewport);

    const RenderStats& stats() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tervalo::render
