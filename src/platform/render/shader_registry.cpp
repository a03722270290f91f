/*
 * Turns shader names into linked GL programs, starting from a fixed table of descriptions. A
 * lookup in the registry finds the description, reads its GLSL from the Qt resources, compiles and
 * links it at first use, and remembers success and failure alike. Point meshes ask through
 * program(), which falls back to the default shader, while the other passes ask through exact(),
 * which does not. The resulting ShaderProgram then carries a material's values to the uniforms
 * before a draw. All GL work needs the registry's context current.
 */
#include "platform/render/shader_registry.hpp"

#include <QDebug>
#include <QFile>
#include <QOpenGLContext>
#include <algorithm>
#include <array>
#include <mutex>
#include <set>

#include "display/edl_camera.hpp"

namespace tervalo::render {
namespace {

constexpr std::string_view kPointVertex = ":/tervalo/shaders/point_cloud.vert";
constexpr std::string_view kPointFragment = ":/tervalo/shaders/point_cloud.frag";
constexpr std::string_view kFullScreen = ":/tervalo/shaders/fullscreen.vert";
constexpr std::array<std::string_view, 1> kEdlVectors{display::Edl::NeighbourAddress};

// The four point shaders share both source files and differ in the COLOR_MODE line that compile()
// puts before the body, and in their parameters. ShaderProgram and findShader() hand around
// pointers into this table, which stay valid because it is constant and lives as long as the
// process.
const std::array kShaders{
    ShaderDescription{display::ModeShaders[0], kPointVertex, kPointFragment,
                      "#define COLOR_MODE 0\n",
                      display::pointShaderParameters(display::ModeShaders[0])},
    ShaderDescription{display::ModeShaders[1], kPointVertex, kPointFragment,
                      "#define COLOR_MODE 1\n",
                      display::pointShaderParameters(display::ModeShaders[1])},
    ShaderDescription{display::ModeShaders[2], kPointVertex, kPointFragment,
                      "#define COLOR_MODE 2\n",
                      display::pointShaderParameters(display::ModeShaders[2])},
    ShaderDescription{display::ModeShaders[3], kPointVertex, kPointFragment,
                      "#define COLOR_MODE 3\n",
                      display::pointShaderParameters(display::ModeShaders[3])},
    ShaderDescription{display::Edl::EdlShader, kFullScreen, ":/tervalo/shaders/edl.frag", "",
                      display::Edl::EdlParameters, kEdlVectors},
    ShaderDescription{
        display::Edl::EdlOffShader, kFullScreen, ":/tervalo/shaders/edl_off.frag", "", {}},
    ShaderDescription{
        kLineShaderName, ":/tervalo/shaders/line.vert", ":/tervalo/shaders/line.frag", "", {}},
    ShaderDescription{
        kModelShaderName, ":/tervalo/shaders/model.vert", ":/tervalo/shaders/model.frag", "", {}},
    ShaderDescription{
        kLabelShaderName, ":/tervalo/shaders/label.vert", ":/tervalo/shaders/label.frag", "", {}},
};

// A resource that cannot be opened gives the same empty array as an empty one; build() takes
// either as missing.
QByteArray readResource(std::string_view path) {
    QFile file(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Hands GL three strings that it reads as one source. The prelude must come first, because
// #version has to precede everything but comments and white space. Lengths are passed explicitly,
// since a string_view need not end in a zero byte. On failure the driver's log is printed and an
// empty GlShader returned, which build() tests for.
GlShader compile(QOpenGLExtraFunctions* gl, GLenum stage, std::string_view prelude,
                 std::string_view defines, const QByteArray& body, std::string_view what) {
    GlShader shader(gl, gl->glCreateShader(stage));
    std::array<const char*, 3> parts{prelude.data(), defines.data(), body.constData()};
    const std::array<GLint, 3> lengths{static_cast<GLint>(prelude.size()),
                                       static_cast<GLint>(defines.size()),
                                       static_cast<GLint>(body.size())};
    gl->glShaderSource(shader.id(), 3, parts.data(), lengths.data());
    gl->glCompileShader(shader.id());
    GLint ok = GL_FALSE;
    gl->glGetShaderiv(shader.id(), GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        gl->glGetShaderiv(shader.id(), GL_INFO_LOG_LENGTH, &length);
        // A driver without a log may report length 0; the one zero byte then prints as an empty
        // string.
        QByteArray log(std::max(length, 1), '\0');
        gl->glGetShaderInfoLog(shader.id(), length, nullptr, log.data());
        qWarning("Shader %.*s: %s stage does not compile: %s", int(what.size()), what.data(),
                 stage == GL_VERTEX_SHADER ? "vertex" : "fragment", log.constData());
        return {};
    }
    return shader;
}

// Once per name for the whole process, however many renderers run into it.
void warnUnknownOnce(const std::string& name) {
    // Renderers may run on different threads, and they share this set.
    static std::mutex mutex;
    static std::set<std::string> warned;
    std::lock_guard lock(mutex);
    if (!warned.insert(name).second) return;
    qWarning("Material shader \"%s\" is unknown; drawing with %.*s", name.c_str(),
             int(kDefaultShaderName.size()), kDefaultShaderName.data());
}

}  // namespace

std::span<const ShaderDescription> knownShaders() { return kShaders; }

// Matches the whole name, case included. Null means the table has no such shader.
const ShaderDescription* findShader(std::string_view name) {
    for (const auto& shader : kShaders) {
        if (shader.name == name) return &shader;
    }
    return nullptr;
}

// GLSL ES gives fragment shaders no default float precision, so the ES prelude has to set one;
// desktop GLSL needs none.
std::string_view glslPrelude(bool openGLES) {
    return openGLES ? std::string_view("#version 300 es\nprecision highp float;\n")
                    : std::string_view("#version 330 core\n");
}

// Looks the uniforms up once, after linking. The location lists run parallel to the description's
// lists, so a uniform absent from the program keeps its place as -1 instead of shifting the ones
// after it.
ShaderProgram::ShaderProgram(const ShaderDescription& description, GlProgram program,
                             QOpenGLExtraFunctions* gl)
    : description_(&description), program_(std::move(program)) {
    model_ = gl->glGetUniformLocation(program_.id(), "u_model");
    viewProjection_ = gl->glGetUniformLocation(program_.id(), "u_viewProjection");
    floatLocations_.reserve(description.floats.size());
    for (const auto& parameter : description.floats) {
        const std::string name(parameter.name);
        floatLocations_.push_back(gl->glGetUniformLocation(program_.id(), name.c_str()));
    }
    for (const auto& parameter : description.vectorArrays) {
        const std::string name(parameter);
        vectorLocations_.push_back(gl->glGetUniformLocation(program_.id(), name.c_str()));
    }
}

// The program must be in use already, because glUniform calls act on the current one. Uniforms
// keep their values between draws, so a float that the material does not set is sent as its
// default; otherwise the previous material's value would show.
void ShaderProgram::applyMaterial(QOpenGLExtraFunctions* gl,
                                  const scene::Material& material) const {
    for (size_t i = 0; i < floatLocations_.size(); ++i) {
        if (floatLocations_[i] < 0) continue;  // optimized out of this program
        const auto& parameter = description_->floats[i];
        const float value =
            material.getFloat(std::string(parameter.name)).value_or(parameter.defaultValue);
        gl->glUniform1f(floatLocations_[i], value);
    }
    for (size_t i = 0; i < vectorLocations_.size(); ++i) {
        const auto* values = material.getVectorArray(std::string(description_->vectorArrays[i]));
        if (vectorLocations_[i] < 0 || values == nullptr || values->empty()) continue;
        // The count is in vectors, not floats: 8 entries pass 8, and GL reads 32 floats starting
        // at the first x.
        gl->glUniform4fv(vectorLocations_[i], static_cast<GLsizei>(values->size()),
                         &(*values)[0].x);
    }
}

// Nullopt means that the shader has no such parameter, while one that the material leaves unset
// gives its default. SceneRenderer's draw() relies on this for "_Alpha": a shader without it
// counts as 1 and is drawn opaque, while a value of 0.5 puts the node in the blended pass.
std::optional<float> ShaderProgram::floatValue(const ShaderDescription& description,
                                               const scene::Material& material,
                                               std::string_view name) {
    for (const auto& parameter : description.floats) {
        if (parameter.name == name) {
            return material.getFloat(std::string(name)).value_or(parameter.defaultValue);
        }
    }
    return std::nullopt;
}

// Reads the current context without a check, so one must be current; SceneRenderer::render()
// therefore creates the registry in its first call.
ShaderRegistry::ShaderRegistry(QOpenGLExtraFunctions* gl)
    : gl_(gl), openGLES_(QOpenGLContext::currentContext()->isOpenGLES()) {}

// Remembers the answer under the material's own name, even a null one when the build failed. Two
// different unknown names thus make two entries here, but both point to the one default program
// that build() keeps.
const ShaderProgram* ShaderRegistry::program(const std::string& materialShader) {
    if (auto it = byMaterialName_.find(materialShader); it != byMaterialName_.end()) {
        return it->second;
    }
    const ShaderDescription* description = findShader(materialShader);
    // Only point shaders draw point meshes.
    if (description != nullptr && description->vertexResource != kPointVertex) {
        // From here a line, label or full-screen shader named by a point material is treated like
        // an unknown name.
        description = nullptr;
    }
    if (description == nullptr) {
        warnUnknownOnce(materialShader);
        description = findShader(kDefaultShaderName);
    }
    const ShaderProgram* result = build(*description);
    byMaterialName_.emplace(materialShader, result);
    return result;
}

// Substitutes nothing: null for an unknown name or a failed build. The caller decides what happens
// then; drawLines() draws no lines, and render() draws the scene without the post-process pass.
const ShaderProgram* ShaderRegistry::exact(std::string_view name) {
    const ShaderDescription* description = findShader(name);
    return description ? build(*description) : nullptr;
}

// Builds each description at most once per registry. Failures are kept by name too, so a broken
// shader is not compiled and logged again on every frame.
const ShaderProgram* ShaderRegistry::build(const ShaderDescription& description) {
    if (auto it = built_.find(description.name); it != built_.end()) return it->second.get();
    if (failed_.contains(description.name)) return nullptr;

    const std::string_view prelude = glslPrelude(openGLES_);
    const QByteArray vertexBody = readResource(description.vertexResource);
    const QByteArray fragmentBody = readResource(description.fragmentResource);
    // Both stay empty when a source is missing, so the test below covers that case and a failed
    // compile together. The fragment stage is compiled even after the vertex stage failed, which
    // puts both logs out in one run.
    GlShader vertex, fragment;
    if (vertexBody.isEmpty() || fragmentBody.isEmpty()) {
        qWarning("Shader %.*s: sources missing from the resources", int(description.name.size()),
                 description.name.data());
    } else {
        vertex = compile(gl_, GL_VERTEX_SHADER, prelude, description.defines, vertexBody,
                         description.name);
        fragment = compile(gl_, GL_FRAGMENT_SHADER, prelude, description.defines, fragmentBody,
                           description.name);
    }
    if (!vertex || !fragment) {
        failed_.insert(description.name);
        return nullptr;
    }

    GlProgram program(gl_, gl_->glCreateProgram());
    gl_->glAttachShader(program.id(), vertex.id());
    gl_->glAttachShader(program.id(), fragment.id());
    gl_->glLinkProgram(program.id());
    // The linked program keeps its code; the shader objects can go once detached.
    gl_->glDetachShader(program.id(), vertex.id());
    gl_->glDetachShader(program.id(), fragment.id());
    GLint ok = GL_FALSE;
    gl_->glGetProgramiv(program.id(), GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        gl_->glGetProgramiv(program.id(), GL_INFO_LOG_LENGTH, &length);
        QByteArray log(std::max(length, 1), '\0');
        gl_->glGetProgramInfoLog(program.id(), length, nullptr, log.data());
        qWarning("Shader %.*s does not link: %s", int(description.name.size()),
                 description.name.data(), log.constData());
        failed_.insert(description.name);
        return nullptr;
    }
    // Held through a unique_ptr so that the program keeps its address while built_ grows:
    // byMaterialName_ and the callers hold plain pointers to it, valid as long as the registry
    // lives.
    auto built = std::make_unique<ShaderProgram>(description, std::move(program), gl_);
    const ShaderProgram* result = built.get();
    built_.emplace(description.name, std::move(built));
    return result;
}

}  // namespace tervalo::render
