#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <vector>

namespace tervalo::scene {

// One corner of a triangle of a model: position and normal in the model's frame, colour in 0..1.
struct ModelVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec4 colour;
};

// A small triangle model (device figures, markers). Built once and shared by every node that
// shows it; the renderer uploads it once per id.
class ModelMesh {
public:
    explicit ModelMesh(std::vector<ModelVertex> triangles);

    const std::vector<ModelVertex>& triangles() const { return triangles_; }
    uint64_t id() const { return id_; }

private:
    uint64_t id_;
    std::vector<ModelVertex> triangles_;  // three per triangle
};

// A model renderer: the shared model, tinted (multiplied) by `tint`.
struct ModelRenderer {
    std::shared_ptr<const ModelMesh> mesh;
    glm::vec4 tint{1.0f};
};

}  // namespace tervalo::scene
