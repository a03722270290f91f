#pragma once

#include <cstdint>

#include "scene/camera.hpp"
#include "scene/material.hpp"
#include "scene/node.hpp"

namespace tervalo::scene {

// A fingerprint of everything a view of the scene shows: the active nodes with their transforms
// and renderers (mesh and line ids, content ids and sizes, materials, colours), and the camera.
// Equal stamps mean an equal picture, so a view draws again only when its stamp moves. The cost
// grows with the number of nodes and material parameters, never with the number of points.
class ChangeStamp {
public:
    ChangeStamp& add(const Node& root);
    ChangeStamp& add(const Camera& camera);
    ChangeStamp& add(const Material& material);
    ChangeStamp& add(uint64_t value);
    uint64_t value() const { return hash_; }

private:
    void addBytes(const void* data, size_t size);
    uint64_t hash_ = 14695981039346656037ull;  // FNV-1a offset basis
};

}  // namespace tervalo::scene
