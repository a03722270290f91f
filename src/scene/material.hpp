#pragma once

#include <glm/vec4.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tervalo::scene {

// A shader found by name plus named parameters. Each renderer holds its own copy. Parameters keep
// the order in which they were first set, so the order of the display parameters can be checked.
class Material {
public:
    Material() = default;
    explicit Material(std::string shader) : shader_(std::move(shader)) {}

    const std::string& shader() const { return shader_; }

    void setFloat(const std::string& name, float value);
    std::optional<float> getFloat(const std::string& name) const;
    const std::vector<std::pair<std::string, float>>& floats() const { return floats_; }

    void setVectorArray(const std::string& name, std::vector<glm::vec4> values);
    const std::vector<glm::vec4>* getVectorArray(const std::string& name) const;

private:
    std::string shader_;
    std::vector<std::pair<std::string, float>> floats_;
    std::vector<std::pair<std::string, std::vector<glm::vec4>>> vectorArrays_;
};

}  // namespace tervalo::scene
