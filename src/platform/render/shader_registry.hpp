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

#include "display/display_parameters.hpp"
#include "platform/render/gl_objects.hpp"
#include "scene/material.hpp"

namespace tervalo::render {

// A float material parameter and its default; the table lives with the display state.
using FloatParameter = display::FloatParameter;

// A shader as materials name it. Sources are Qt resource paths of bodies without a #version
// line; `defines` goes between the #version line and the body. `floats` are the float
// parameters it reads from a material (defaults for missing ones); `vectorArrays` the vec4 array
// parameters.
struct ShaderDescription {
    std::string_view name;
    std::string_view vertexResource;
    std::string_view fragmentResource;
    std::string_view defines;
    std::span<const FloatParameter> floats;
    std::span<const std::string_view> vectorArrays = {};
};

inline constexpr std::string_view kDefaultShaderName = "Custom/PointCloudShader";
// The renderer's own programs, which no material names.
inline constexpr std::string_view kLineShaderName = "internal/line";
inline constexpr std::string_view kModelShaderName = "internal/model";
inline constexpr std::string_view kLabelShaderName = "internal/label";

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
    // The location of any other uniform (looked up each call: for a few uniforms per frame).
    GLint location(QOpenGLExtraFunctions* gl, const char* uniform) const {
        return gl->glGetUniformLocation(program_.id(), uniform);
    }
    // Sets every float parameter from the material, defaults for the missing ones, and the vector
    // arrays the material has. The program must be in use.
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
    std::vector<GLint> floatLocations_;   // parallel to description_->floats
    std::vector<GLint> vectorLocations_;  // parallel to description_->vectorArrays
};

// Programs by material shader name, built on first use on the render thread. A name with no
// shader falls back to the default one (warned once per name per process); a shader that fails to
// build is warned about once and yields nullptr from then on.
class ShaderRegistry {
public:
    explicit ShaderRegistry(QOpenGLExtraFunctions* gl);

    const ShaderProgram* program(const std::string& materialShader);
    // The program of a shader by its exact name, without the fallback; nullptr when unknown or
    // when it does not build.
    const ShaderProgram* exact(std::string_view name);

private:
    const ShaderProgram* build(const ShaderDescription& description);

    QOpenGLExtraFunctions* gl_;
    bool openGLES_;
    std::unordered_map<std::string, const ShaderProgram*> byMaterialName_;
    std::unordered_map<std::string_view, std::unique_ptr<ShaderProgram>> built_;
    std::unordered_set<std::string_view> failed_;
};

}  // namespace tervalo::render
