/*
 * Keeps parameters in vectors searched by name from the front; setting a known name overwrites it
 * in place, so each name occurs once and keeps its position.
 */
#include "scene/material.hpp"

namespace tervalo::scene {

void Material::setFloat(const std::string& name, float value) {
    for (auto& [key, v] : floats_) {
        if (key == name) {
            v = value;
            return;
        }
    }
    floats_.emplace_back(name, value);
}

std::optional<float> Material::getFloat(const std::string& name) const {
    for (const auto& [key, v] : floats_) {
        if (key == name) return v;
    }
    // An empty result tells a parameter that was never set from one set to 0.
    return std::nullopt;
}

void Material::setVectorArray(const std::string& name, std::vector<glm::vec4> values) {
    for (auto& [key, v] : vectorArrays_) {
        if (key == name) {
            v = std::move(values);
            return;
        }
    }
    vectorArrays_.emplace_back(name, std::move(values));
}

const std::vector<glm::vec4>* Material::getVectorArray(const std::string& name) const {
    for (const auto& [key, v] : vectorArrays_) {
        // The pointer looks into vectorArrays_: adding another name can move the entries and leave
        // it dangling.
        if (key == name) return &v;
    }
    return nullptr;
}

}  // namespace tervalo::scene
