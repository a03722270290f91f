#pragma once

#include <QOpenGLExtraFunctions>
#include <cstddef>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/render/gl_objects.hpp"
#include "platform/render/shader_registry.hpp"
#include "scene/camera.hpp"
#include "scene/model_mesh.hpp"

namespace tervalo::render {

// The models of the scene on the GPU: each uploaded once, whole, and drawn by every node that
// shows it, with that node's transform and tint. Models no node showed at the last
// synchronize() lose their GPU buffers at the next render.
class ModelCache {
public:
    // synchronize(): forgets the last sync's nodes.
    void beginSync() { items_.clear(); }
    // synchronize(): a node showing `model`, as synchronize number `sync` found it.
    void add(const std::shared_ptr<const scene::ModelMesh>& model, const glm::mat4& world,
             const glm::vec4& tint, uint64_t sync);
    // synchronize(): sets aside the models no node showed in synchronize number `sync`.
    void retireUnseen(uint64_t sync);

    // Render thread: frees what retireUnseen() set aside and uploads the models new since the
    // last render.
    void upload(QOpenGLExtraFunctions* gl);
    // Render thread: draws every node's model lit from the camera; returns the draws made.
    size_t draw(QOpenGLExtraFunctions* gl, ShaderRegistry& shaders, const glm::mat4& viewProjection,
                const scene::Camera& camera) const;

private:
    struct Model {
        std::shared_ptr<const scene::ModelMesh> source;  // until uploaded
        uint64_t seenInSync = 0;
        GlBuffer buffer;
        GlVertexArray vertexArray;
        size_t count = 0;
    };
    struct Item {
        uint64_t modelId;
        glm::mat4 world;
        glm::vec4 tint;
    };

    static void uploadModel(QOpenGLExtraFunctions* gl, Model& model);

    std::unordered_map<uint64_t, Model> models_;
    std::vector<Model> retired_;  // GPU state to free at the next render
    std::vector<Item> items_;
};

}  // namespace tervalo::render
