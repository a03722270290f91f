#include "platform/render/scene_renderer.hpp"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <algorithm>
#include <glm/gtc/type_ptr.hpp>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/render/gl_objects.hpp"
#include "platform/render/shader_registry.hpp"

namespace tervalo::render {
namespace {

// The vertex as the GPU stores it: 16 bytes instead of the scene's 28, which matters at tens of
// millions of points and for the CPU rasterizer that fetches every vertex each frame.
struct GpuVertex {
    float x, y, z;
    uint8_t r, g, b, a;
};
static_assert(sizeof(GpuVertex) == 16);

constexpr GLint kPositionAttribute = 0;
constexpr GLint kColorAttribute = 1;

// Smallest buffer made for a mesh, so that a mesh fed a few points per frame does not
// reallocate on every one of its first frames.
constexpr size_t kMinCapacity = 1024;
// A staging vector larger than this is released after its upload instead of being kept for
// the next frame's tail.
constexpr size_t kKeptStagingCapacity = size_t{1} << 16;

constexpr float kBackground[4] = {0.1f, 0.1f, 0.12f, 1.0f};

uint8_t unorm8(float v) {
    if (!(v > 0.0f)) return 0;  // also NaN
    if (v >= 1.0f) return 255;
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

void appendPacked(std::vector<GpuVertex>& out, const std::vector<LivePoint>& points, size_t from) {
    const size_t base = out.size();
    out.resize(base + (points.size() - from));
    GpuVertex* dst = out.data() + base;
    for (size_t i = from; i < points.size(); ++i, ++dst) {
        const LivePoint& p = points[i];
        *dst = {p.x, p.y, p.z, unorm8(p.r), unorm8(p.g), unorm8(p.b), unorm8(p.a)};
    }
}

}  // namespace

struct SceneRenderer::Impl {
    // One mesh: the bookkeeping synchronize() updates and the GPU objects render() owns.
    struct Mesh {
        uint64_t contentId = 0;
        size_t synced = 0;     // mesh points already staged or on the GPU
        bool replace = false;  // staged holds the whole content, not a tail
        std::vector<GpuVertex> staged;
        uint64_t seenInSync = 0;

        GlBuffer buffer;
        GlVertexArray vertexArray;
        size_t capacity = 0;  // vertices the buffer can hold
        size_t count = 0;     // vertices in the buffer
    };

    struct DrawItem {
        uint64_t meshId;
        glm::mat4 world;
        scene::Material material;
    };

    std::unordered_map<uint64_t, Mesh> meshes;
    std::vector<Mesh> retired;  // GPU state to free at the next render
    std::vector<DrawItem> drawItems;
    scene::Camera camera;
    uint64_t syncCount = 0;
    RenderStats stats;

    QOpenGLContext* context = nullptr;
    QOpenGLExtraFunctions* gl = nullptr;
    std::optional<ShaderRegistry> shaders;

    void walk(const scene::Node& node, const glm::mat4& parentWorld);
    void stage(const scene::PointMesh& mesh);

    void upload(Mesh& mesh);
    void allocate(Mesh& mesh, size_t capacity);
    void grow(Mesh& mesh, size_t capacity);
    void attach(Mesh& mesh, const GlBuffer& buffer);
    void draw(QSize viewport);
};

void SceneRenderer::Impl::walk(const scene::Node& node, const glm::mat4& parentWorld) {
    if (!node.active) return;
    const glm::mat4 world = parentWorld * node.localMatrix();
    if (node.pointRenderer && node.pointRenderer->mesh) {
        const scene::PointMesh& mesh = *node.pointRenderer->mesh;
        stage(mesh);
        drawItems.push_back({mesh.id(), world, node.pointRenderer->material});
    }
    for (const auto& child : node.children()) walk(*child, world);
}

void SceneRenderer::Impl::stage(const scene::PointMesh& source) {
    auto [it, inserted] = meshes.try_emplace(source.id());
    Mesh& mesh = it->second;
    if (mesh.seenInSync == syncCount) return;  // shared by several nodes, done already
    mesh.seenInSync = syncCount;

    const std::vector<LivePoint>& points = source.points();
    const bool whole =
        inserted || mesh.contentId != source.contentId() || points.size() < mesh.synced;
    if (whole) {
        mesh.contentId = source.contentId();
        mesh.replace = true;
        mesh.staged.clear();
    } else if (points.size() == mesh.synced) {
        return;
    }
    // Only the tail past what was staged or uploaded before; the whole content for a new mesh or
    // new content. Tails staged by several syncs before one render accumulate.
    const size_t from = whole ? 0 : mesh.synced;
    appendPacked(mesh.staged, points, from);
    stats.stagedPoints += points.size() - from;
    mesh.synced = points.size();
}

void SceneRenderer::Impl::attach(Mesh& mesh, const GlBuffer& buffer) {
    if (!mesh.vertexArray) mesh.vertexArray = makeVertexArray(gl);
    gl->glBindVertexArray(mesh.vertexArray.id());
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffer.id());
    gl->glEnableVertexAttribArray(kPositionAttribute);
    gl->glVertexAttribPointer(kPositionAttribute, 3, GL_FLOAT, GL_FALSE, sizeof(GpuVertex),
                              reinterpret_cast<const void*>(offsetof(GpuVertex, x)));
    gl->glEnableVertexAttribArray(kColorAttribute);
    gl->glVertexAttribPointer(kColorAttribute, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GpuVertex),
                              reinterpret_cast<const void*>(offsetof(GpuVertex, r)));
    gl->glBindVertexArray(0);
}

void SceneRenderer::Impl::allocate(Mesh& mesh, size_t capacity) {
    GlBuffer buffer = makeBuffer(gl);
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffer.id());
    gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity * sizeof(GpuVertex)),
                     nullptr, GL_DYNAMIC_DRAW);
    attach(mesh, buffer);
    mesh.buffer = std::move(buffer);
    mesh.capacity = capacity;
}

void SceneRenderer::Impl::grow(Mesh& mesh, size_t capacity) {
    if (!mesh.buffer || mesh.count == 0) {
        allocate(mesh, capacity);
        return;
    }
    // The points already on the GPU move to the new buffer GPU-side; the CPU never sends them
    // again.
    GlBuffer buffer = makeBuffer(gl);
    gl->glBindBuffer(GL_COPY_WRITE_BUFFER, buffer.id());
    gl->glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(capacity * sizeof(GpuVertex)),
                     nullptr, GL_DYNAMIC_DRAW);
    gl->glBindBuffer(GL_COPY_READ_BUFFER, mesh.buffer.id());
    gl->glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0,
                            static_cast<GLsizeiptr>(mesh.count * sizeof(GpuVertex)));
    gl->glBindBuffer(GL_COPY_READ_BUFFER, 0);
    gl->glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    attach(mesh, buffer);
    mesh.buffer = std::move(buffer);  // frees the old buffer
    mesh.capacity = capacity;
    ++stats.bufferGrowths;
}

void SceneRenderer::Impl::upload(Mesh& mesh) {
    if (!mesh.replace && mesh.staged.empty()) return;
    const size_t incoming = mesh.staged.size();
    if (mesh.replace) {
        mesh.count = 0;
        if (incoming == 0) {
            mesh.vertexArray.reset();
            mesh.buffer.reset();
            mesh.capacity = 0;
        } else if (!mesh.buffer || incoming > mesh.capacity || incoming < mesh.capacity / 4) {
            // Reuse the buffer when the new content fits without wasting most of it.
            allocate(mesh, std::max(incoming, kMinCapacity));
        }
    } else if (mesh.count + incoming > mesh.capacity) {
        grow(mesh, std::max({mesh.capacity * 2, mesh.count + incoming, kMinCapacity}));
    }
    if (incoming > 0) {
        gl->glBindBuffer(GL_ARRAY_BUFFER, mesh.buffer.id());
        gl->glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(mesh.count * sizeof(GpuVertex)),
                            static_cast<GLsizeiptr>(incoming * sizeof(GpuVertex)),
                            mesh.staged.data());
    }
    mesh.count += incoming;
    mesh.replace = false;
    stats.uploadedPoints += incoming;
    if (mesh.staged.capacity() > kKeptStagingCapacity) {
        std::vector<GpuVertex>().swap(mesh.staged);
    } else {
        mesh.staged.clear();
    }
}

void SceneRenderer::Impl::draw(QSize viewport) {
    gl->glViewport(0, 0, viewport.width(), viewport.height());
    gl->glDisable(GL_SCISSOR_TEST);
    gl->glDisable(GL_STENCIL_TEST);
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl->glDepthMask(GL_TRUE);
    gl->glClearColor(kBackground[0], kBackground[1], kBackground[2], kBackground[3]);
    gl->glClearDepthf(1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (viewport.isEmpty()) return;

    const bool openGLES = context->isOpenGLES();
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDepthFunc(GL_LESS);
    // Desktop core GL takes gl_PointSize only with this enabled; GLSL ES always does.
    if (!openGLES) gl->glEnable(GL_PROGRAM_POINT_SIZE);
    // The target keeps the opaque background alpha, so that composing the picture elsewhere
    // never shows through it.
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    const float aspect = float(viewport.width()) / float(viewport.height());
    const glm::mat4 viewProjection = camera.projection(aspect) * camera.view();

    struct Pending {
        const DrawItem* item;
        const ShaderProgram* program;
        const Mesh* mesh;
        bool translucent;
    };
    std::vector<Pending> pending;
    pending.reserve(drawItems.size());
    for (const DrawItem& item : drawItems) {
        const ShaderProgram* program = shaders->program(item.material.shader());
        auto it = meshes.find(item.meshId);
        if (program == nullptr || it == meshes.end() || it->second.count == 0) continue;
        // Blending only for shaders with an alpha parameter set below one.
        const std::optional<float> alpha =
            ShaderProgram::floatValue(program->description(), item.material, "_Alpha");
        pending.push_back({&item, program, &it->second, alpha.value_or(1.0f) < 1.0f});
    }

    // Opaque nodes first, then translucent ones blended over them without writing depth.
    for (const bool translucentPass : {false, true}) {
        if (translucentPass) {
            gl->glEnable(GL_BLEND);
            gl->glDepthMask(GL_FALSE);
        }
        for (const Pending& p : pending) {
            if (p.translucent != translucentPass) continue;
            gl->glUseProgram(p.program->id());
            gl->glUniformMatrix4fv(p.program->modelLocation(), 1, GL_FALSE,
                                   glm::value_ptr(p.item->world));
            gl->glUniformMatrix4fv(p.program->viewProjectionLocation(), 1, GL_FALSE,
                                   glm::value_ptr(viewProjection));
            p.program->applyMaterial(gl, p.item->material);
            gl->glBindVertexArray(p.mesh->vertexArray.id());
            gl->glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(p.mesh->count));
            ++stats.drawItems;
        }
    }

    gl->glBindVertexArray(0);
    gl->glUseProgram(0);
    gl->glDisable(GL_BLEND);
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDepthMask(GL_TRUE);
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (!openGLES) gl->glDisable(GL_PROGRAM_POINT_SIZE);
}

SceneRenderer::SceneRenderer() : impl_(std::make_unique<Impl>()) {}

SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::synchronize(const scene::Node& root, const scene::Camera& camera) {
    Impl& d = *impl_;
    ++d.syncCount;
    d.stats.stagedPoints = 0;
    d.drawItems.clear();
    d.camera = camera;

    const scene::Node* parent = root.parent();
    if (!parent || parent->activeInHierarchy()) {
        d.walk(root, parent ? parent->worldMatrix() : glm::mat4(1.0f));
    }

    for (auto it = d.meshes.begin(); it != d.meshes.end();) {
        if (it->second.seenInSync != d.syncCount) {
            d.retired.push_back(std::move(it->second));
            it = d.meshes.erase(it);
        } else {
            ++it;
        }
    }
}

void SceneRenderer::render(QSize viewport) {
    Impl& d = *impl_;
    QOpenGLContext* context = QOpenGLContext::currentContext();
    Q_ASSERT(context != nullptr);
    if (d.context == nullptr) {
        d.context = context;
        d.gl = context->extraFunctions();
        d.shaders.emplace(d.gl);
    }
    Q_ASSERT(d.context == context);

    d.retired.clear();
    d.stats.uploadedPoints = 0;
    d.stats.drawItems = 0;
    d.stats.residentPoints = 0;
    for (auto& [id, mesh] : d.meshes) {
        d.upload(mesh);
        d.stats.residentPoints += mesh.count;
    }
    d.gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    d.stats.meshes = d.meshes.size();

    d.draw(viewport);
}

const RenderStats& SceneRenderer::stats() const { return impl_->stats; }

}  // namespace tervalo::render
