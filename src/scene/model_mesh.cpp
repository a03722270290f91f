/*
 * Takes over the triangle list and draws the mesh's id once, at construction.
 */
#include "scene/model_mesh.hpp"

#include "scene/point_mesh.hpp"

namespace tervalo::scene {

ModelMesh::ModelMesh(std::vector<ModelVertex> triangles)
    : id_(nextSceneId()), triangles_(std::move(triangles)) {}

}  // namespace tervalo::scene
