/*
 * Keeps one vertex buffer per model id and draws it once for every node that shows it. A
 * synchronize runs beginSync(), add() for each node, then retireUnseen(); the render that follows
 * runs upload() before draw(). The sync number stamped by add() decides which models stay, and the
 * item list holds the placement and tint of each node.
 */
#include "platform/render/model_cache.hpp"

#include <cstddef>
#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace tervalo::render {

void ModelCache::add(const std::shared_ptr<const scene::ModelMesh>& model, const glm::mat4& world,
                     const glm::vec4& tint, uint64_t sync) {
    auto [it, inserted] = models_.try_emplace(model->id());
    // The mesh is kept only for a model not yet known. Setting it again for a known one would make
    // uploadModel() send it a second time.
    if (inserted) it->second.source = model;
    it->second.seenInSync = sync;
    items_.push_back({model->id(), world, tint});
}

void ModelCache::retireUnseen(uint64_t sync) {
    for (auto it = models_.begin(); it != models_.end();) {
        if (it->second.seenInSync != sync) {
            // Moved aside rather than destroyed, because GlObject deletes its name only with a
            // context current and otherwise just forgets it. The moved-from entry holds id 0, so
            // erasing it frees nothing.
            retired_.push_back(std::move(it->second));
            it = models_.erase(it);
        } else {
            ++it;
        }
    }
}

void ModelCache::upload(QOpenGLExtraFunctions* gl) {
    // Freed before the uploads, so that old and new buffers do not take up memory together.
    retired_.clear();
    for (auto& [id, model] : models_) uploadModel(gl, model);
}

void ModelCache::uploadModel(QOpenGLExtraFunctions* gl, Model& model) {
    // No source means the model was uploaded by an earlier render.
    if (!model.source) return;
    const auto& triangles = model.source->triangles();
    model.buffer = makeBuffer(gl);
    model.vertexArray = makeVertexArray(gl);
    gl->glBindVertexArray(model.vertexArray.id());
    // The buffer must be bound before the attribute pointers are set, since each pointer records
    // the buffer bound at that moment.
    gl->glBindBuffer(GL_ARRAY_BUFFER, model.buffer.id());
    gl->glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(triangles.size() * sizeof(scene::ModelVertex)),
                     triangles.data(), GL_STATIC_DRAW);
    constexpr GLsizei stride = sizeof(scene::ModelVertex);
    gl->glEnableVertexAttribArray(0);
    gl->glVertexAttribPointer(
        0, 3, GL_FLOAT, GL_FALSE, stride,
        reinterpret_cast<const void*>(offsetof(scene::ModelVertex, position)));
    gl->glEnableVertexAttribArray(1);
    gl->glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(scene::ModelVertex, normal)));
    gl->glEnableVertexAttribArray(2);
    gl->glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(scene::ModelVertex, colour)));
    gl->glBindVertexArray(0);
    // Counts vertices, as glDrawArrays() expects, not triangles.
    model.count = triangles.size();
    // Marks the model as uploaded and gives up this cache's share of the mesh in main memory.
    model.source.reset();
}

size_t ModelCache::draw(QOpenGLExtraFunctions* gl, ShaderRegistry& shaders,
                        const glm::mat4& viewProjection, const scene::Camera& camera) const {
    if (items_.empty()) return 0;
    const ShaderProgram* program = shaders.exact(kModelShaderName);
    if (program == nullptr) return 0;
    gl->glUseProgram(program->id());
    gl->glUniformMatrix4fv(program->viewProjectionLocation(), 1, GL_FALSE,
                           glm::value_ptr(viewProjection));
    // A headlight a little above the viewer, so that the faces turned to it read clearly.
    const glm::vec3 light = glm::normalize(camera.position - camera.target) + camera.up * 0.5f;
    // The vector is not of unit length: viewing direction (0, 0, 1) with up (0, 1, 0) gives (0,
    // 0.5, 1), about 1.12 long.
    gl->glUniform3fv(program->location(gl, "u_lightDirection"), 1, glm::value_ptr(light));
    const GLint tint = program->location(gl, "u_tint");
    size_t draws = 0;
    for (const Item& item : items_) {
        auto it = models_.find(item.modelId);
        // A mesh without vertices is uploaded with count 0 and skipped here.
        if (it == models_.end() || it->second.count == 0) continue;
        gl->glUniformMatrix4fv(program->modelLocation(), 1, GL_FALSE, glm::value_ptr(item.world));
        gl->glUniform4fv(tint, 1, glm::value_ptr(item.tint));
        gl->glBindVertexArray(it->second.vertexArray.id());
        gl->glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(it->second.count));
        // Counted per node: three nodes showing one model make three draws.
        ++draws;
    }
    return draws;
}

}  // namespace tervalo::render
