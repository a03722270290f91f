#include "platform/render/scene_renderer.hpp"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <algorithm>
#include <glm/gtc/type_ptr.hpp>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/render/gl_objects.hpp"
#include "platform/render/growing_vertex_buffer.hpp"
#include "platform/render/label_pass.hpp"
#include "platform/render/model_cache.hpp"
#include "platform/render/post_process_pass.hpp"
#include "platform/render/shader_registry.hpp"

namespace tervalo::render {
namespace {

// The vertex as the GPU stores it: 16 bytes instead of the scene's 28, which matters at tens of
// millions of points and for the CPU rasterizer that fetches every vertex each frame.
struct GpuVertex {
    // Three floats and four bytes fill 16 bytes without padding. attach() takes its offsets from
    // this layout, and the buffer sizes are counted in it.
    float x, y, z;
    uint8_t r, g, b, a;
};
static_assert(sizeof(GpuVertex) == 16);

// attach() feeds the packed position and colour to these two attributes, so a point shader has to
// read them there.
constexpr GLint kPositionAttribute = 0;
constexpr GLint kColorAttribute = 1;

// Smallest buffers made for a mesh and for a line, so that one fed a few vertices per frame does
// not reallocate on every one of its first frames.
constexpr size_t kMinMeshCapacity = 1024;
constexpr size_t kMinLineCapacity = 256;

constexpr float kBackground[4] = {0.1f, 0.1f, 0.12f, 1.0f};

// Maps 0..1 to 0..255 with rounding: 0.5 gives 127.5 + 0.5 = 128. Values outside the range are
// clamped first, since converting a float that does not fit the byte is undefined.
uint8_t unorm8(float v) {
    if (!(v > 0.0f)) return 0;  // also NaN
    if (v >= 1.0f) return 255;
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

// Packs points[from..] behind what `out` already holds. `from` must not exceed points.size(), or
// the unsigned subtraction would wrap. The vector is resized once and then filled through a
// pointer, which avoids a capacity check for each point.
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
    // A point mesh's vertices on the GPU.
    using Mesh = GrowingVertexBuffer<GpuVertex>;
    // A line strip's vertices as three floats, appended like the points.
    using Line = GrowingVertexBuffer<glm::vec3>;

    struct DrawItem {
        uint64_t meshId;
        glm::mat4 world;
        scene::Material material;
    };
    struct LineItem {
        uint64_t lineId;
        scene::LineRenderer look;  // its strip is not used here
    };

    std::unordered_map<uint64_t, Mesh> meshes;
    std::vector<Mesh> retired;  // GPU state to free at the next render
    std::vector<DrawItem> drawItems;
    std::unordered_map<uint64_t, Line> lines;
    std::vector<Line> retiredLines;
    std::vector<LineItem> lineItems;
    ModelCache models;
    LabelPass labels;
    std::optional<scene::Material> postProcess;
    PostProcessPass postPass;
    GlBuffer lineCorners;  // 0, 1, 2, 3: the corners of a line segment's quad
    scene::Camera camera;
    uint64_t syncCount = 0;
    RenderStats stats;

    // Set by the first render() and fixed from then on, because the cached GL names belong to that
    // context.
    QOpenGLContext* context = nullptr;
    QOpenGLExtraFunctions* gl = nullptr;
    // Optional because it needs the GL functions, which are not known before the first render().
    std::optional<ShaderRegistry> shaders;

    void walk(const scene::Node& node, const glm::mat4& parentWorld);
    void stage(const scene::PointMesh& mesh);
    void stageLine(const scene::LineStrip& line);
    void upload(Mesh& mesh);
    void uploadLine(Line& line);
    void describeMesh(const GlBuffer& buffer);
    void describeLine(const GlBuffer& buffer);
    void drawLines(const glm::mat4& viewProjection, const glm::mat4& projection, QSize viewport);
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
    // Lines are in world space: the node's transform does not move them.
    if (node.lineRenderer && node.lineRenderer->line) {
        const scene::LineRenderer& r = *node.lineRenderer;
        stageLine(*r.line);
        scene::LineRenderer look = r;
        look.line.reset();
        lineItems.push_back({r.line->id(), std::move(look)});
    }
    if (node.label) {
        labels.add(
            {glm::vec3(world[3]), node.label->text, node.label->colour, node.label->pixelHeight});
    }
    if (node.modelRenderer && node.modelRenderer->mesh) {
        models.add(node.modelRenderer->mesh, world, node.modelRenderer->tint, syncCount);
    }
    for (const auto& child : node.children()) walk(*child, world);
}

void SceneRenderer::Impl::stage(const scene::PointMesh& source) {
    Mesh& mesh = meshes[source.id()];
    if (!mesh.markSeen(syncCount)) return;  // shared by several nodes, done already
    const std::vector<LivePoint>& points = source.points();
    stats.stagedPoints += mesh.stage(
        source.contentId(), points.size(),
        [&](std::vector<GpuVertex>& out, size_t from) { appendPacked(out, points, from); });
}

void SceneRenderer::Impl::stageLine(const scene::LineStrip& source) {
    Line& line = lines[source.id()];
    if (!line.markSeen(syncCount)) return;
    const std::vector<glm::vec3>& points = source.points();
    line.stage(source.contentId(), points.size(), [&](std::vector<glm::vec3>& out, size_t from) {
        out.insert(out.end(), points.begin() + static_cast<long>(from), points.end());
    });
}

void SceneRenderer::Impl::upload(Mesh& mesh) {
    const Mesh::Upload done =
        mesh.upload(gl, kMinMeshCapacity, [&](const GlBuffer& buffer) { describeMesh(buffer); });
    stats.uploadedPoints += done.vertices;
    stats.bufferGrowths += done.grownOnGpu;
}

void SceneRenderer::Impl::uploadLine(Line& line) {
    line.upload(gl, kMinLineCapacity, [&](const GlBuffer& buffer) { describeLine(buffer); });
}

void SceneRenderer::Impl::describeMesh(const GlBuffer& buffer) {
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffer.id());
    gl->glEnableVertexAttribArray(kPositionAttribute);
    gl->glVertexAttribPointer(kPositionAttribute, 3, GL_FLOAT, GL_FALSE, sizeof(GpuVertex),
                              reinterpret_cast<const void*>(offsetof(GpuVertex, x)));
    gl->glEnableVertexAttribArray(kColorAttribute);
    gl->glVertexAttribPointer(kColorAttribute, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GpuVertex),
                              reinterpret_cast<const void*>(offsetof(GpuVertex, r)));
}

void SceneRenderer::Impl::describeLine(const GlBuffer& buffer) {
    constexpr size_t stride = sizeof(glm::vec3);
    // The quad's corners, per vertex, at attribute 0: a compatibility context (Qt Quick's on the
    // desktop) draws nothing unless attribute 0 advances per vertex.
    if (!lineCorners) {
        constexpr float corners[4] = {0, 1, 2, 3};
        lineCorners = makeBuffer(gl);
        gl->glBindBuffer(GL_ARRAY_BUFFER, lineCorners.id());
        gl->glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    }
    gl->glBindBuffer(GL_ARRAY_BUFFER, lineCorners.id());
    gl->glEnableVertexAttribArray(0);
    gl->glVertexAttribPointer(0, 1, GL_FLOAT, GL_FALSE, sizeof(float), nullptr);
    // Instance i draws the segment from vertex i to vertex i + 1.
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffer.id());
    for (GLuint attribute : {1u, 2u}) {
        gl->glEnableVertexAttribArray(attribute);
        gl->glVertexAttribPointer(attribute, 3, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>((attribute - 1) * stride));
        gl->glVertexAttribDivisor(attribute, 1);
    }
}

void SceneRenderer::Impl::draw(QSize viewport) {
    gl->glViewport(0, 0, viewport.width(), viewport.height());
    gl->glDisable(GL_SCISSOR_TEST);
    gl->glDisable(GL_STENCIL_TEST);
    // Lines and models are drawn from both sides; Qt Quick may leave culling on.
    gl->glDisable(GL_CULL_FACE);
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
    const glm::mat4 projection = camera.projection(aspect);
    const glm::mat4 viewProjection = projection * camera.view();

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
        if (program == nullptr || it == meshes.end() || it->second.count() == 0) continue;
        // Blending only for shaders with an alpha parameter set below one.
        const std::optional<float> alpha =
            ShaderProgram::floatValue(program->description(), item.material, "_Alpha");
        pending.push_back({&item, program, &it->second, alpha.value_or(1.0f) < 1.0f});
    }

    // Opaque nodes first, then translucent ones blended over them without writing depth.
    for (const bool translucentPass : {false, true}) {
        if (translucentPass) {
            // The opaque rest of the scene, before anything is blended over it.
            stats.drawItems += models.draw(gl, *shaders, viewProjection, camera);
            drawLines(viewProjection, projection, viewport);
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
            gl->glBindVertexArray(p.mesh->vertexArray());
            gl->glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(p.mesh->count()));
            ++stats.drawItems;
        }
    }

    // The labels last, over everything.
    stats.drawItems += labels.draw(gl, *shaders, viewProjection, viewport);
    gl->glBindVertexArray(0);
    gl->glUseProgram(0);
    gl->glDisable(GL_BLEND);
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDepthMask(GL_TRUE);
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (!openGLES) gl->glDisable(GL_PROGRAM_POINT_SIZE);
}

void SceneRenderer::Impl::drawLines(const glm::mat4& viewProjection, const glm::mat4& projection,
                                    QSize viewport) {
    if (lineItems.empty()) return;
    const ShaderProgram* program = shaders->exact(kLineShaderName);
    if (program == nullptr) return;
    gl->glUseProgram(program->id());
    gl->glUniformMatrix4fv(program->viewProjectionLocation(), 1, GL_FALSE,
                           glm::value_ptr(viewProjection));
    gl->glUniform2f(program->location(gl, "u_viewport"), float(viewport.width()),
                    float(viewport.height()));
    gl->glUniform1f(program->location(gl, "u_pixelsPerMetre"),
                    projection[1][1] * float(viewport.height()) * 0.5f);
    // The projection's depth terms, to move a ribbon's depth nearer (see LineRenderer).
    gl->glUniform3f(program->location(gl, "u_depthTerms"), projection[2][2], projection[3][2],
                    projection[2][3]);
    const GLint minPixels = program->location(gl, "u_minPixels");
    const GLint extraPixels = program->location(gl, "u_extraPixels");
    const GLint nearerBy = program->location(gl, "u_nearerBy");
    const GLint width = program->location(gl, "u_width");
    const GLint colour = program->location(gl, "u_colour");
    const GLint dash = program->location(gl, "u_dashPeriod");
    for (const LineItem& item : lineItems) {
        auto it = lines.find(item.lineId);
        if (it == lines.end() || it->second.count() < 2) continue;
        const scene::LineRenderer& r = item.look;
        gl->glUniform1f(width, r.width);
        gl->glUniform1f(dash, r.dashPeriod);
        gl->glUniform1f(minPixels, r.minPixels);
        gl->glUniform1f(nearerBy, r.nearerBy);
        gl->glBindVertexArray(it->second.vertexArray());
        const auto strip = [&](const glm::vec4& c, float extra) {
            gl->glUniform4fv(colour, 1, glm::value_ptr(c));
            gl->glUniform1f(extraPixels, extra);
            gl->glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4,
                                      static_cast<GLsizei>(it->second.count() - 1));
            ++stats.drawItems;
        };
        if (r.outline.a > 0 && r.outlinePixels > 0) {
            // The border first, wider, writing no depth: the line itself then covers its middle
            // at every bend, and the border never hides a point drawn later.
            gl->glDepthMask(GL_FALSE);
            strip(r.outline, 2 * r.outlinePixels);
            gl->glDepthMask(GL_TRUE);
        }
        strip(r.colour, 0);
    }
}

SceneRenderer::SceneRenderer() : impl_(std::make_unique<Impl>()) {}

SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::synchronize(const scene::Node& root, const scene::Camera& camera,
                                const std::optional<scene::Material>& postProcess) {
    Impl& d = *impl_;
    ++d.syncCount;
    d.stats.stagedPoints = 0;
    d.drawItems.clear();
    d.lineItems.clear();
    d.labels.clear();
    d.models.beginSync();
    d.camera = camera;
    d.postProcess = postProcess;

    const scene::Node* parent = root.parent();
    if (!parent || parent->activeInHierarchy()) {
        d.walk(root, parent ? parent->worldMatrix() : glm::mat4(1.0f));
    }

    const auto retire = [&](auto& live, auto& retired) {
        for (auto it = live.begin(); it != live.end();) {
            if (!it->second.seenIn(d.syncCount)) {
                retired.push_back(std::move(it->second));
                it = live.erase(it);
            } else {
                ++it;
            }
        }
    };
    retire(d.meshes, d.retired);
    retire(d.lines, d.retiredLines);
    d.models.retireUnseen(d.syncCount);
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
    d.retiredLines.clear();
    d.stats.uploadedPoints = 0;
    d.stats.drawItems = 0;
    d.stats.residentPoints = 0;
    for (auto& [id, mesh] : d.meshes) {
        d.upload(mesh);
        d.stats.residentPoints += mesh.count();
    }
    d.stats.totalUploadedPoints += d.stats.uploadedPoints;
    for (auto& [id, line] : d.lines) d.uploadLine(line);
    d.models.upload(d.gl);
    d.gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    d.stats.meshes = d.meshes.size();

    // With a post-process the scene goes to the view's own colour and depth targets and one
    // full-screen pass brings it into the bound framebuffer; without one (or when its shader or
    // targets are not available) the scene is drawn straight into it.
    const ShaderProgram* post =
        d.postProcess && !viewport.isEmpty() ? d.shaders->exact(d.postProcess->shader()) : nullptr;
    d.stats.postProcessed = false;
    if (post != nullptr && d.postPass.begin(d.gl, viewport)) {
        d.draw(viewport);
        d.postPass.finish(d.gl, viewport, *post, *d.postProcess, d.camera);
        d.stats.postProcessed = true;
    } else {
        d.draw(viewport);
    }
    d.stats.viewTargetRecreations = d.postPass.recreations();
}

// The reference shows live values that the next synchronize() or render() changes; copy them to
// compare frames.
const RenderStats& SceneRenderer::stats() const { return impl_->stats; }

}  // namespace tervalo::render
