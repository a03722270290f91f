/*
 * Draws a scene tree with OpenGL in two phases. synchronize() walks the tree, copies new points,
 * lines, materials and the camera into staging memory and makes no GL call; render() uploads what
 * was staged and draws from these copies, so the scene may change in between. Meshes, lines and
 * models are cached by id, and point and line data normally grow by their new tail only. A counter
 * stamped on each cached entry shows which ones the latest walk met; the others are retired and
 * freed at the next render(). With a post-process, the scene is drawn into separate targets first
 * and then brought to the framebuffer that was bound.
 */
#include "platform/render/scene_renderer.hpp"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/render/gl_objects.hpp"
#include "platform/render/shader_registry.hpp"
#include "platform/render/view_camera.hpp"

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

// Smallest buffer made for a mesh, so that a mesh fed a few points per frame does not
// reallocate on every one of its first frames.
constexpr size_t kMinCapacity = 1024;
// A staging vector larger than this is released after its upload instead of being kept for
// the next frame's tail.
constexpr size_t kKeptStagingCapacity = size_t{1} << 16;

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

// A buffer of `capacityBytes` holding the first `usedBytes` of `old`, copied GPU-side: what is
// on the GPU already is never sent by the CPU again.
GlBuffer grownCopy(QOpenGLExtraFunctions* gl, const GlBuffer& old, size_t usedBytes,
                   size_t capacityBytes) {
    // The copy targets are used so that the array-buffer binding stays as it was. `old` may be
    // empty if usedBytes is 0. Vertex arrays set up on the old buffer still refer to it, so the
    // caller has to point them at the new one.
    GlBuffer buffer = makeBuffer(gl);
    gl->glBindBuffer(GL_COPY_WRITE_BUFFER, buffer.id());
    gl->glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(capacityBytes), nullptr,
                     GL_DYNAMIC_DRAW);
    if (usedBytes > 0) {
        gl->glBindBuffer(GL_COPY_READ_BUFFER, old.id());
        gl->glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0,
                                static_cast<GLsizeiptr>(usedBytes));
        gl->glBindBuffer(GL_COPY_READ_BUFFER, 0);
    }
    gl->glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    return buffer;
}

}  // namespace

// The state shared by both phases. The synchronize() side fills the staging vectors and the item
// lists; the GL objects are created, filled and deleted on the render() side. Items refer to
// cached entries by id, not by pointer, and hold copies of matrices, colours and materials.
struct SceneRenderer::Impl {
    // One mesh: the bookkeeping synchronize() updates and the GPU objects render() owns.
    struct Mesh {
        uint64_t contentId = 0;
        size_t synced = 0;     // mesh points already staged or on the GPU
        bool replace = false;  // staged holds the whole content, not a tail
        std::vector<GpuVertex> staged;
        // The syncCount of the last walk that met this mesh. It starts at 0 while the first walk
        // is number 1, so a new entry never looks already done.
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

    // A line strip: its vertices as three floats, appended like the points.
    struct Line {
        uint64_t contentId = 0;
        size_t synced = 0;
        bool replace = false;
        std::vector<glm::vec3> staged;
        uint64_t seenInSync = 0;

        GlBuffer buffer;
        GlVertexArray vertexArray;
        size_t capacity = 0;
        size_t count = 0;
    };
    struct LineItem {
        uint64_t lineId;
        glm::vec4 colour;
        float width;
    };

    // A model: uploaded once, drawn by every node that shows it.
    struct Model {
        std::shared_ptr<const scene::ModelMesh> source;  // until uploaded
        uint64_t seenInSync = 0;
        GlBuffer buffer;
        GlVertexArray vertexArray;
        size_t count = 0;
    };
    struct ModelItem {
        uint64_t modelId;
        glm::mat4 world;
        glm::vec4 tint;
    };

    // Keyed by the id of the scene object, so several nodes that show the same one share a single
    // entry and a single buffer.
    std::unordered_map<uint64_t, Mesh> meshes;
    std::vector<Mesh> retired;  // GPU state to free at the next render
    std::vector<DrawItem> drawItems;
    std::unordered_map<uint64_t, Line> lines;
    std::vector<Line> retiredLines;
    std::vector<LineItem> lineItems;
    std::unordered_map<uint64_t, Model> models;
    std::vector<Model> retiredModels;
    std::vector<ModelItem> modelItems;
    std::optional<scene::Material> postProcess;
    ViewCamera view;
    GlVertexArray emptyVertexArray;  // core GL draws only with a vertex array bound
    GlBuffer lineCorners;            // 0, 1, 2, 3: the corners of a line segment's quad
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
    void stageModel(const std::shared_ptr<const scene::ModelMesh>& model);
    void uploadLine(Line& line);
    void uploadModel(Model& model);
    void drawLines(const glm::mat4& viewProjection, const glm::mat4& projection, QSize viewport);
    void drawModels(const glm::mat4& viewProjection);
    void postPass(QSize viewport, const ShaderProgram& program);

    void upload(Mesh& mesh);
    void allocate(Mesh& mesh, size_t capacity);
    void grow(Mesh& mesh, size_t capacity);
    void attach(Mesh& mesh, const GlBuffer& buffer);
    void draw(QSize viewport);
};

// Visits the tree depth first, stages what each node shows and records one item per use. Parents
// come before children, and this order is also the draw order within a pass.
void SceneRenderer::Impl::walk(const scene::Node& node, const glm::mat4& parentWorld) {
    // An inactive node hides its whole subtree. Data shown nowhere else is then retired, and is
    // staged in full again when the node comes back.
    if (!node.active) return;
    // The parent's matrix stands on the left, so the local transform applies first: with
    // translations of 2 here and 10 in the parent, the origin lands at 12.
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
        lineItems.push_back({r.line->id(), r.colour, r.width});
    }
    if (node.modelRenderer && node.modelRenderer->mesh) {
        stageModel(node.modelRenderer->mesh);
        modelItems.push_back({node.modelRenderer->mesh->id(), world, node.modelRenderer->tint});
    }
    for (const auto& child : node.children()) walk(*child, world);
}

// Decides how much of a mesh has to be copied: everything, the new tail or nothing. With 1000
// points synced and 1200 present under the same content id, points 1000 to 1199 are staged. Points
// changed in place are noticed only if the content id changes as well, because otherwise just the
// size is compared.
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
        // Stays set until upload(), so tails staged by later syncs simply extend the full content
        // already waiting.
        mesh.replace = true;
        // A tail still waiting here belongs to the old content and must not be uploaded ahead of
        // the new.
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

// Follows the same rules as stage(), but the vertices need no packing and are not counted in the
// statistics.
void SceneRenderer::Impl::stageLine(const scene::LineStrip& source) {
    auto [it, inserted] = lines.try_emplace(source.id());
    Line& line = it->second;
    if (line.seenInSync == syncCount) return;
    line.seenInSync = syncCount;
    const std::vector<glm::vec3>& points = source.points();
    const bool whole =
        inserted || line.contentId != source.contentId() || points.size() < line.synced;
    if (whole) {
        line.contentId = source.contentId();
        line.replace = true;
        line.staged.clear();
    } else if (points.size() == line.synced) {
        return;
    }
    const size_t from = whole ? 0 : line.synced;
    line.staged.insert(line.staged.end(), points.begin() + static_cast<long>(from), points.end());
    line.synced = points.size();
}

// Takes the source only when the id is new, so a model is uploaded once for as long as it stays in
// the scene. The shared pointer keeps the vertices alive until uploadModel() has run, even if the
// scene drops them.
void SceneRenderer::Impl::stageModel(const std::shared_ptr<const scene::ModelMesh>& source) {
    auto [it, inserted] = models.try_emplace(source->id());
    if (inserted) it->second.source = source;
    it->second.seenInSync = syncCount;
}

// Appends the staged vertices to the line's buffer, or overwrites it from the start after a
// replacement. Unlike upload(), it never shrinks the buffer.
void SceneRenderer::Impl::uploadLine(Line& line) {
    if (!line.replace && line.staged.empty()) return;
    constexpr size_t stride = sizeof(glm::vec3);
    // With the count at 0, a reallocation below copies no old vertices, and the new ones are
    // written from offset 0.
    if (line.replace) line.count = 0;
    const size_t needed = line.count + line.staged.size();
    if (needed > line.capacity || !line.buffer) {
        // Doubling keeps reallocations rare. With room for 256 vertices, 250 in use and 10 more
        // staged, 260 are needed and the new capacity is 512.
        const size_t capacity = std::max({line.capacity * 2, needed, size_t{256}});
        // The copy is finished before the assignment deletes the old buffer.
        line.buffer = grownCopy(gl, line.buffer, line.count * stride, capacity * stride);
        line.capacity = capacity;
        if (!line.vertexArray) line.vertexArray = makeVertexArray(gl);
        // The quad's corners, per vertex, at attribute 0: a compatibility context (Qt Quick's
        // on the desktop) draws nothing unless attribute 0 advances per vertex.
        if (!lineCorners) {
            constexpr float corners[4] = {0, 1, 2, 3};
            lineCorners = makeBuffer(gl);
            gl->glBindBuffer(GL_ARRAY_BUFFER, lineCorners.id());
            gl->glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
        }
        // The vertex array records the buffer bound at each pointer call, so it has to be set up
        // again whenever the buffer is replaced.
        gl->glBindVertexArray(line.vertexArray.id());
        gl->glBindBuffer(GL_ARRAY_BUFFER, lineCorners.id());
        gl->glEnableVertexAttribArray(0);
        gl->glVertexAttribPointer(0, 1, GL_FLOAT, GL_FALSE, sizeof(float), nullptr);
        // Instance i draws the segment from vertex i to vertex i + 1.
        gl->glBindBuffer(GL_ARRAY_BUFFER, line.buffer.id());
        // Both attributes read the same buffer, attribute 1 from byte 0 and attribute 2 from byte
        // 12, one vertex later. The divisor of 1 advances them once per instance, so instance 0
        // gets vertices 0 and 1, instance 1 gets vertices 1 and 2.
        for (GLuint attribute : {1u, 2u}) {
            gl->glEnableVertexAttribArray(attribute);
            gl->glVertexAttribPointer(attribute, 3, GL_FLOAT, GL_FALSE, stride,
                                      reinterpret_cast<const void*>((attribute - 1) * stride));
            gl->glVertexAttribDivisor(attribute, 1);
        }
        gl->glBindVertexArray(0);
    }
    if (!line.staged.empty()) {
        gl->glBindBuffer(GL_ARRAY_BUFFER, line.buffer.id());
        gl->glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(line.count * stride),
                            static_cast<GLsizeiptr>(line.staged.size() * stride),
                            line.staged.data());
    }
    // Set after the write, because the old count is the offset at which the tail goes in.
    line.count = needed;
    line.replace = false;
    line.staged.clear();
}

void SceneRenderer::Impl::uploadModel(Model& model) {
    // The source is dropped after the upload, so later frames return here.
    if (!model.source) return;
    const auto& triangles = model.source->triangles();
    model.buffer = makeBuffer(gl);
    model.vertexArray = makeVertexArray(gl);
    gl->glBindVertexArray(model.vertexArray.id());
    gl->glBindBuffer(GL_ARRAY_BUFFER, model.buffer.id());
    gl->glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(triangles.size() * sizeof(scene::ModelVertex)),
                     triangles.data(), GL_STATIC_DRAW);
    constexpr GLsizei stride = sizeof(scene::ModelVertex);
    gl->glEnableVertexAttribArray(0);
    gl->glVertexAttribPointer(
        0, 3, GL_FLOAT, GL_FALSE, stride,
        reinterpret_cast<const void*>(offsetof(scene::ModelVertex, position)));
    gl->glEnableVertexAttribArray(1);
    gl->glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(scene::ModelVertex, normal)));
    gl->glEnableVertexAttribArray(2);
    gl->glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(scene::ModelVertex, colour)));
    gl->glBindVertexArray(0);
    // The count has to be read before the source is released, since `triangles` refers into it.
    model.count = triangles.size();
    model.source.reset();
}

// Describes the packed vertex layout to the mesh's vertex array, creating that on first use. It
// must run again for each new buffer, because the array keeps referring to the buffer bound during
// the pointer calls.
void SceneRenderer::Impl::attach(Mesh& mesh, const GlBuffer& buffer) {
    if (!mesh.vertexArray) mesh.vertexArray = makeVertexArray(gl);
    gl->glBindVertexArray(mesh.vertexArray.id());
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffer.id());
    gl->glEnableVertexAttribArray(kPositionAttribute);
    gl->glVertexAttribPointer(kPositionAttribute, 3, GL_FLOAT, GL_FALSE, sizeof(GpuVertex),
                              reinterpret_cast<const void*>(offsetof(GpuVertex, x)));
    gl->glEnableVertexAttribArray(kColorAttribute);
    // GL_TRUE normalises the bytes, so the shader receives 255 as 1.0 and undoes what unorm8()
    // did.
    gl->glVertexAttribPointer(kColorAttribute, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GpuVertex),
                              reinterpret_cast<const void*>(offsetof(GpuVertex, r)));
    gl->glBindVertexArray(0);
}

// Gives the mesh a new buffer with undefined content. mesh.count is left alone, so the caller must
// have set it to 0 or have nothing worth keeping.
void SceneRenderer::Impl::allocate(Mesh& mesh, size_t capacity) {
    GlBuffer buffer = makeBuffer(gl);
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffer.id());
    gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity * sizeof(GpuVertex)),
                     nullptr, GL_DYNAMIC_DRAW);
    attach(mesh, buffer);
    // Moving the owner does not change the GL name, so the vertex array set up just before stays
    // correct. The assignment deletes the previous buffer.
    mesh.buffer = std::move(buffer);
    mesh.capacity = capacity;
}

// Enlarges the buffer and keeps its vertices. With nothing to keep it falls back to allocate(), so
// bufferGrowths counts only the enlargements that copied data.
void SceneRenderer::Impl::grow(Mesh& mesh, size_t capacity) {
    if (!mesh.buffer || mesh.count == 0) {
        allocate(mesh, capacity);
        return;
    }
    GlBuffer buffer =
        grownCopy(gl, mesh.buffer, mesh.count * sizeof(GpuVertex), capacity * sizeof(GpuVertex));
    attach(mesh, buffer);
    mesh.buffer = std::move(buffer);  // frees the old buffer
    mesh.capacity = capacity;
    ++stats.bufferGrowths;
}

// Brings the staged vertices to the GPU, either as new content from the start of the buffer or as
// a tail behind the existing vertices. Afterwards the staging vector is empty and `replace` is
// off, so a frame without changes costs just the first check.
void SceneRenderer::Impl::upload(Mesh& mesh) {
    if (!mesh.replace && mesh.staged.empty()) return;
    const size_t incoming = mesh.staged.size();
    // New content may reuse the buffer: with a capacity of 8192, 3000 incoming points stay in it,
    // while 2000 are below a quarter (2048) and get a smaller one. Empty content gives up the GPU
    // memory altogether.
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
        // At least doubling keeps the number of copies small for a cloud that grows steadily. With
        // a capacity of 1024 and 1000 points held, 100 more lead to 2048, and 5000 more to exactly
        // 6000.
        grow(mesh, std::max({mesh.capacity * 2, mesh.count + incoming, kMinCapacity}));
    }
    if (incoming > 0) {
        // The write begins behind the vertices already held: at a count of 1000, that is byte
        // 16000. After a replacement the count is 0 and the write starts at the front.
        gl->glBindBuffer(GL_ARRAY_BUFFER, mesh.buffer.id());
        gl->glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(mesh.count * sizeof(GpuVertex)),
                            static_cast<GLsizeiptr>(incoming * sizeof(GpuVertex)),
                            mesh.staged.data());
    }
    mesh.count += incoming;
    mesh.replace = false;
    stats.uploadedPoints += incoming;
    if (mesh.staged.capacity() > kKeptStagingCapacity) {
        // clear() would keep the memory; swapping with an empty vector releases it. The limit of
        // 65536 vertices amounts to 1 MiB.
        std::vector<GpuVertex>().swap(mesh.staged);
    } else {
        mesh.staged.clear();
    }
}

// Clears the bound framebuffer and draws the points, models and lines into it. It sets the GL
// state it depends on itself, because the context may be shared with code that leaves other
// settings behind.
void SceneRenderer::Impl::draw(QSize viewport) {
    gl->glViewport(0, 0, viewport.width(), viewport.height());
    gl->glDisable(GL_SCISSOR_TEST);
    gl->glDisable(GL_STENCIL_TEST);
    // Lines and models are drawn from both sides; Qt Quick may leave culling on.
    gl->glDisable(GL_CULL_FACE);
    // glClear obeys the colour and depth masks as well as the scissor test, so all of them are
    // opened before clearing.
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl->glDepthMask(GL_TRUE);
    gl->glClearColor(kBackground[0], kBackground[1], kBackground[2], kBackground[3]);
    gl->glClearDepthf(1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Also protects the aspect ratio below from a division by zero.
    if (viewport.isEmpty()) return;

    const bool openGLES = context->isOpenGLES();
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDepthFunc(GL_LESS);
    // Desktop core GL takes gl_PointSize only with this enabled; GLSL ES always does.
    if (!openGLES) gl->glEnable(GL_PROGRAM_POINT_SIZE);
    // The target keeps the opaque background alpha, so that composing the picture elsewhere
    // never shows through it.
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    // An alpha of 0.25 gives a quarter of the new colour plus three quarters of what is there. The
    // alpha factors have no visible effect here, as the colour mask blocks alpha writes.
    gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    const float aspect = float(viewport.width()) / float(viewport.height());
    const glm::mat4 projection = camera.projection(aspect);
    const glm::mat4 viewProjection = projection * camera.view();

    // A draw item with its lookups already done, so that both passes can use them. The pointers
    // stay valid because neither the item list nor the mesh map changes during draw().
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
        // Without a program or any vertices there is nothing to draw; the item is left out and
        // does not count in the statistics.
        if (program == nullptr || it == meshes.end() || it->second.count == 0) continue;
        // Blending only for shaders with an alpha parameter set below one.
        const std::optional<float> alpha =
            ShaderProgram::floatValue(program->description(), item.material, "_Alpha");
        pending.push_back({&item, program, &it->second, alpha.value_or(1.0f) < 1.0f});
    }

    // Opaque nodes first, then translucent ones blended over them without writing depth.
    for (const bool translucentPass : {false, true}) {
        // Models and lines are drawn between the two passes, when the opaque points have already
        // filled the depth buffer and before blending starts.
        if (translucentPass) {
            // The opaque rest of the scene, before anything is blended over it.
            drawModels(viewProjection);
            drawLines(viewProjection, projection, viewport);
            gl->glEnable(GL_BLEND);
            // Translucent points are still tested against the opaque depth, but do not hide each
            // other. They are blended in scene order, without sorting by distance.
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

    // Puts back the state changed above, so that what runs next on this context does not inherit
    // blending, a closed depth mask or a masked alpha channel.
    gl->glBindVertexArray(0);
    gl->glUseProgram(0);
    gl->glDisable(GL_BLEND);
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDepthMask(GL_TRUE);
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (!openGLES) gl->glDisable(GL_PROGRAM_POINT_SIZE);
}

// Draws the models with the depth test and masks that draw() has set up, so it has to be called
// from there. If the model shader is not available, the models are left out and the rest of the
// scene still appears.
void SceneRenderer::Impl::drawModels(const glm::mat4& viewProjection) {
    if (modelItems.empty()) return;
    const ShaderProgram* program = shaders->exact(kModelShaderName);
    if (program == nullptr) return;
    gl->glUseProgram(program->id());
    gl->glUniformMatrix4fv(program->viewProjectionLocation(), 1, GL_FALSE,
                           glm::value_ptr(viewProjection));
    // A headlight a little above the viewer, so that the faces turned to it read clearly.
    const glm::vec3 light = glm::normalize(camera.position - camera.target) + camera.up * 0.5f;
    gl->glUniform3fv(program->location(gl, "u_lightDirection"), 1, glm::value_ptr(light));
    const GLint tint = program->location(gl, "u_tint");
    for (const ModelItem& item : modelItems) {
        auto it = models.find(item.modelId);
        if (it == models.end() || it->second.count == 0) continue;
        gl->glUniformMatrix4fv(program->modelLocation(), 1, GL_FALSE, glm::value_ptr(item.world));
        gl->glUniform4fv(tint, 1, glm::value_ptr(item.tint));
        gl->glBindVertexArray(it->second.vertexArray.id());
        // The count is in vertices, three to a triangle.
        gl->glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(it->second.count));
        ++stats.drawItems;
    }
}

// Draws each line strip as one screen-facing quad per segment, by instancing. Like drawModels(),
// it relies on the state set by draw() and draws nothing if its shader is not available.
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
    // The scale from metres to pixels, before any perspective division. For an orthographic view
    // showing 10 m of height, projection[1][1] is 0.2, so a viewport 1000 pixels high gives 0.2 *
    // 1000 * 0.5 = 100 pixels per metre.
    gl->glUniform1f(program->location(gl, "u_pixelsPerMetre"),
                    projection[1][1] * float(viewport.height()) * 0.5f);
    // Never thinner than this, however far: a trajectory seen from afar stays a visible line.
    gl->glUniform1f(program->location(gl, "u_minPixels"), 2.0f);
    const GLint width = program->location(gl, "u_width");
    const GLint colour = program->location(gl, "u_colour");
    for (const LineItem& item : lineItems) {
        auto it = lines.find(item.lineId);
        // A single vertex makes no segment, and with a count of 0 the unsigned `count - 1` below
        // would wrap.
        if (it == lines.end() || it->second.count < 2) continue;
        gl->glUniform1f(width, item.width);
        gl->glUniform4fv(colour, 1, glm::value_ptr(item.colour));
        gl->glBindVertexArray(it->second.vertexArray.id());
        // Four corners per instance and one instance per segment: 5 vertices give 4 quads.
        gl->glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4,
                                  static_cast<GLsizei>(it->second.count - 1));
        ++stats.drawItems;
    }
}

// Draws the view's colour and depth textures through the post-process shader into the bound
// framebuffer. render() must have drawn the scene into those textures and bound the destination
// again before this runs.
void SceneRenderer::Impl::postPass(QSize viewport, const ShaderProgram& program) {
    // Binding another framebuffer does not change the viewport, so it is set explicitly for the
    // destination.
    gl->glViewport(0, 0, viewport.width(), viewport.height());
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_BLEND);
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl->glUseProgram(program.id());
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, view.RenderTarget.id());
    gl->glActiveTexture(GL_TEXTURE1);
    gl->glBindTexture(GL_TEXTURE_2D, view.DepthTarget.id());
    // Samplers take the number of a texture unit, not a texture name; 0 and 1 match the two
    // bindings above.
    gl->glUniform1i(program.location(gl, "_MainTex"), 0);
    gl->glUniform1i(program.location(gl, "_DepthTexture"), 1);
    program.applyMaterial(gl, *postProcess);
    // The step from one pixel to the next in texture coordinates: 1/1000 for a width of 1000.
    gl->glUniform2f(program.location(gl, "u_texelSize"), 1.0f / float(viewport.width()),
                    1.0f / float(viewport.height()));
    gl->glUniform1f(program.location(gl, "u_near"), camera.nearPlane);
    gl->glUniform1f(program.location(gl, "u_far"), camera.farPlane);
    gl->glUniform1i(program.location(gl, "u_orthographic"), camera.orthographic ? 1 : 0);
    if (!emptyVertexArray) emptyVertexArray = makeVertexArray(gl);
    gl->glBindVertexArray(emptyVertexArray.id());
    // No attributes are enabled, so the vertex shader has to derive the three corners from the
    // vertex index.
    gl->glDrawArrays(GL_TRIANGLES, 0, 3);
    gl->glBindVertexArray(0);
    // Unit 1 is still active here. It is unbound first, so that the pass ends with unit 0 active,
    // the usual default.
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    gl->glUseProgram(0);
}

SceneRenderer::SceneRenderer() : impl_(std::make_unique<Impl>()) {}

SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::synchronize(const scene::Node& root, const scene::Camera& camera,
                                const std::optional<scene::Material>& postProcess) {
    Impl& d = *impl_;
    // Advanced before the walk, so that the marks of all earlier walks are out of date and each
    // entry met now can be told from the rest.
    ++d.syncCount;
    d.stats.stagedPoints = 0;
    d.drawItems.clear();
    d.lineItems.clear();
    d.modelItems.clear();
    // The camera and the post-process are copied, so render() does not touch the caller's objects.
    d.camera = camera;
    d.postProcess = postProcess;

    const scene::Node* parent = root.parent();
    // The root may be a node inside a larger tree. It then appears where its ancestors place it,
    // and not at all if one of them is inactive.
    if (!parent || parent->activeInHierarchy()) {
        d.walk(root, parent ? parent->worldMatrix() : glm::mat4(1.0f));
    }

    // Moves the entries that this walk did not meet out of the live map. They are not destroyed
    // here, because deleting their GL objects needs the context, which is certain to be current
    // only in render().
    const auto retire = [&](auto& live, auto& retired) {
        for (auto it = live.begin(); it != live.end();) {
            if (it->second.seenInSync != d.syncCount) {
                retired.push_back(std::move(it->second));
                it = live.erase(it);
            } else {
                ++it;
            }
        }
    };
    retire(d.meshes, d.retired);
    retire(d.lines, d.retiredLines);
    retire(d.models, d.retiredModels);
}

// Needs a current context, the same one on each call, with the destination framebuffer bound.
// Uploads come first and happen even for an empty viewport, so the GPU data keeps up with the
// scene when nothing is visible.
void SceneRenderer::render(QSize viewport) {
    Impl& d = *impl_;
    QOpenGLContext* context = QOpenGLContext::currentContext();
    Q_ASSERT(context != nullptr);
    // GL set-up waits until here because the constructor does not require a current context.
    if (d.context == nullptr) {
        d.context = context;
        d.gl = context->extraFunctions();
        d.shaders.emplace(d.gl);
    }
    Q_ASSERT(d.context == context);

    // Retired objects are freed before the uploads, so their memory can be reused for the new
    // data.
    d.retired.clear();
    d.retiredLines.clear();
    d.retiredModels.clear();
    d.stats.uploadedPoints = 0;
    d.stats.drawItems = 0;
    d.stats.residentPoints = 0;
    // Every live mesh is visited, not just the changed ones, because residentPoints is summed anew
    // each frame; upload() returns at once for a mesh without changes.
    for (auto& [id, mesh] : d.meshes) {
        d.upload(mesh);
        d.stats.residentPoints += mesh.count;
    }
    d.stats.totalUploadedPoints += d.stats.uploadedPoints;
    for (auto& [id, line] : d.lines) d.uploadLine(line);
    for (auto& [id, model] : d.models) d.uploadModel(model);
    d.gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    d.stats.meshes = d.meshes.size();

    // With a post-process the scene goes to the view's own colour and depth targets and one
    // full-screen pass brings it into the bound framebuffer; without one (or when its shader or
    // targets are not available) the scene is drawn straight into it.
    const ShaderProgram* post =
        d.postProcess && !viewport.isEmpty() ? d.shaders->exact(d.postProcess->shader()) : nullptr;
    d.stats.postProcessed = false;
    if (post != nullptr && d.view.Update(d.gl, viewport)) {
        // The destination is asked for instead of assumed to be 0, since a caller such as Qt Quick
        // or the off-screen renderer binds a framebuffer object of its own.
        GLint target = 0;
        d.gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
        d.gl->glBindFramebuffer(GL_FRAMEBUFFER, d.view.framebuffer.id());
        d.draw(viewport);
        d.gl->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
        d.postPass(viewport, *post);
        d.stats.postProcessed = true;
    } else {
        d.draw(viewport);
    }
    d.stats.viewTargetRecreations = d.view.recreations();
}

// The reference shows live values that the next synchronize() or render() changes; copy them to
// compare frames.
const RenderStats& SceneRenderer::stats() const { return impl_->stats; }

}  // namespace tervalo::render
