#pragma once

#include <QOpenGLExtraFunctions>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/render/gl_objects.hpp"
#include "scene/material.hpp"

namespace tervalo::render {

// A float material parameter: the uniform of the same name gets the material's value, or the
// default when the material does not set it.
struct FloatParameter {
    std::string_view name;
    float defaultValue;
};

// A point shader as materials name it. Sources are Qt resource paths of bodies without a
// #version line.
struct ShaderDescription {
    std::string_view name;
    std::string_view vertexResource;
    std::string_view fragmentResource;
    std::span<const FloatParameter> floats;
};

inline constexpr std::string_view kDefaultShaderName = "Custom/PointCloudShader";

// Every shader the renderer can build. Adding one means writing its sources in
// src/display/shaders, listing them in the resource in CMakeLists.txt and adding a row here.
std::span<const ShaderDescription> knownShaders();
const ShaderDescription* findShader(std::string_view name);

// The line(s) put in front of every shader body: GLSL 330 core on desktop GL, GLSL ES 3.00 with
// high float precision on OpenGL ES.
std::string_view glslPrelude(bool openGLES);

// A linked program with the uniform locations the renderer sets.
class ShaderProgram {
public:
    ShaderProgram(const ShaderDescription& description, GlProgram program,
                  QOpenGLExtraFunctions* gl);

    GLuint id() const { return program_.id(); }
    const ShaderDescription& description() const { return *description_; }
    GLint modelLocation() const { return model_; }
    GLint viewProjectionLocation() const { return viewProjection_; }
    // Sets every float parameter from the material, defaults for the missing ones. The program
    // must be in use.
    void applyMaterial(QOpenGLExtraFunctions* gl, const scene::Material& material) const;
    // The value a parameter of this shader gets for the material: the material's own or the
    // default; nullopt when the shader has no such parameter.
    static std::optional<float> floatValue(const ShaderDescription& description,
                                           const scene::Material& material, std::string_view name);

private:
    const ShaderDescription* description_;
    GlProgram program_;
    GLint model_ = -1;
    GLint viewProjection_ = -1;
    std::vector<GLint> floatLocations_;  // parallel to description_->floats
};

// Programs by material shader name, built on first use on the render thread. A name with no
// shader falls back to the default one (warned once per name per process); a shader that fails to
// build is warned about once and yields nullptr from then on.
class ShaderRegistry {
public:
    explicit ShaderRegistry(QOpenGLExtraFunctions* gl);

    const ShaderProgram* program(const std::string& materialShader);

private:
    const ShaderProgram* build(const ShaderDescription& description);

    QOpenGLExtraFunctions* gl_;
    bool openGLES_;
    std::unordered_map<std::string, const ShaderProgram*> byMaterialName_;
    std::unordered_map<std::string_view, std::unique_ptr<ShaderProgram>> built_;
    std::unordered_set<std::string_view> failed_;
};

}  // namespace tervalo::render
