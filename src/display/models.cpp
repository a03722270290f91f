/*
 * Builds the small models of the live view as plain triangle lists and hangs them on scene nodes.
 * The shape helpers append to one Triangles vector, three vertices per triangle, each with
 * position, normal and colour, and make() turns the finished list into a shared constant mesh. The
 * device, pivot and sphere functions keep their mesh in a function-local static; photoModel builds
 * a new one per call, so instantiateTemplate keeps its two coloured results itself. Nodes get a
 * ModelRenderer that points at the shared mesh, so another marker adds a node but no geometry.
 */
#include "display/models.hpp"

#include <cmath>
#include <glm/geometric.hpp>
#include <numbers>
#include <vector>

namespace tervalo::display {
namespace {

using Triangles = std::vector<scene::ModelVertex>;

const glm::vec4 Graphite{0.22f, 0.23f, 0.25f, 1.0f};
const glm::vec4 Silver{0.78f, 0.80f, 0.82f, 1.0f};
const glm::vec4 Orange{1.0f, 0.55f, 0.10f, 1.0f};
const glm::vec4 Teal{0.10f, 0.70f, 0.75f, 1.0f};

// The normal comes from the corner order: a, b, c counter-clockwise as seen from the side it
// points to. The corners must not lie on one line, because the cross product is then zero and
// normalising it gives no usable normal.
void triangle(Triangles& out, glm::vec3 a, glm::vec3 b, glm::vec3 c, const glm::vec4& colour) {
    const glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
    out.push_back({a, n, colour});
    out.push_back({b, n, colour});
    out.push_back({c, n, colour});
}

// Splits along the diagonal a-c, so the corners must go round the outline in order and lie in one
// plane for both halves to share a normal.
void quad(Triangles& out, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d,
          const glm::vec4& colour) {
    triangle(out, a, b, c, colour);
    triangle(out, a, c, d, colour);
}

// An axis-aligned box between lo and hi, faces wound counter-clockwise seen from outside.
void box(Triangles& out, glm::vec3 lo, glm::vec3 hi, const glm::vec4& colour) {
    const glm::vec3 p[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z},
                            {lo.x, hi.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z},
                            {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    quad(out, p[0], p[3], p[2], p[1], colour);  // -z
    quad(out, p[4], p[5], p[6], p[7], colour);  // +z
    quad(out, p[0], p[4], p[7], p[3], colour);  // -x
    quad(out, p[1], p[2], p[6], p[5], colour);  // +x
    quad(out, p[0], p[1], p[5], p[4], colour);  // -y
    quad(out, p[3], p[7], p[6], p[2], colour);  // +y
}

// A closed vertical cylinder (y axis) of `segments` sides.
void cylinder(Triangles& out, glm::vec3 base, float radius, float height, const glm::vec4& colour,
              int segments = 24) {
    const glm::vec3 top = base + glm::vec3(0.0f, height, 0.0f);
    // Each step covers one wedge of the full turn: with 24 segments that is 15 degrees and 12
    // vertices, 288 for the whole cylinder.
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2.0f * std::numbers::pi_v<float> * float(i) / float(segments);
        const float a1 = 2.0f * std::numbers::pi_v<float> * float(i + 1) / float(segments);
        const glm::vec3 r0(radius * std::cos(a0), 0.0f, radius * std::sin(a0));
        const glm::vec3 r1(radius * std::cos(a1), 0.0f, radius * std::sin(a1));
        // The radius must be above zero, as these normals are the corner offsets scaled to length
        // one.
        const glm::vec3 n0 = glm::normalize(r0), n1 = glm::normalize(r1);
        // The side is smooth: each corner takes its own radial normal.
        out.push_back({base + r0, n0, colour});
        out.push_back({top + r1, n1, colour});
        out.push_back({base + r1, n1, colour});
        out.push_back({base + r0, n0, colour});
        out.push_back({top + r0, n0, colour});
        out.push_back({top + r1, n1, colour});
        triangle(out, top, top + r0, top + r1, colour);
        triangle(out, base, base + r1, base + r0, colour);
    }
}

// Rings run from the +y pole (ring 0) to the -y pole (ring `rings`), segments once round the y
// axis. Every cell gives six vertices, so the default 10 by 16 sphere has 960 and the 8 by 16 dome
// 768.
void sphere(Triangles& out, glm::vec3 centre, float radius, const glm::vec4& colour, int rings = 10,
            int segments = 16) {
    auto at = [&](int ring, int segment) {
        const float theta = std::numbers::pi_v<float> * float(ring) / float(rings);
        const float phi = 2.0f * std::numbers::pi_v<float> * float(segment) / float(segments);
        return glm::vec3(std::sin(theta) * std::cos(phi), std::cos(theta),
                         std::sin(theta) * std::sin(phi));
    };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const glm::vec3 n[4] = {at(r, s), at(r + 1, s), at(r + 1, s + 1), at(r, s + 1)};
            // At the poles two corners of a cell fall together, so one of its two triangles
            // shrinks to almost nothing. That does no harm here because the normals are the unit
            // directions themselves; triangle() would have to derive them from an area close to
            // zero.
            const int corners[2][3] = {{0, 2, 1}, {0, 3, 2}};
            for (const auto& tri : corners) {
                for (const int c : tri) out.push_back({centre + radius * n[c], n[c], colour});
            }
        }
    }
}

// A pyramid with its apex at `apex`, opening along +z to a rectangle of half-sizes w, h at
// distance `depth`: the field of view of a camera.
void frustum(Triangles& out, glm::vec3 apex, float w, float h, float depth,
             const glm::vec4& colour) {
    const glm::vec3 a = apex + glm::vec3(-w, -h, depth), b = apex + glm::vec3(w, -h, depth);
    const glm::vec3 c = apex + glm::vec3(w, h, depth), d = apex + glm::vec3(-w, h, depth);
    triangle(out, apex, b, a, colour);
    triangle(out, apex, c, b, colour);
    triangle(out, apex, d, c, colour);
    triangle(out, apex, a, d, colour);
    // The far face is darkened to 60 % so that it stands out from the four sides; the factor 1 for
    // alpha keeps the opacity.
    quad(out, a, b, c, d, colour * glm::vec4(0.6f, 0.6f, 0.6f, 1.0f));
}

std::shared_ptr<const scene::ModelMesh> make(Triangles triangles) {
    return std::make_shared<const scene::ModelMesh>(std::move(triangles));
}

}  // namespace

std::shared_ptr<const scene::ModelMesh> orbiskModel() {
    // The lambda runs on the first call only, and C++ makes that initialisation thread-safe. Later
    // calls return the same pointer, and the mesh is const because all its users share it.
    static const auto model = [] {
        Triangles t;
        // The parts stack without gaps along y: grip -0.20 to -0.07, body to 0.01, ring to 0.025,
        // head to 0.08. Changing one height means moving the parts above it.
        cylinder(t, {0.0f, -0.20f, 0.0f}, 0.022f, 0.13f, Graphite);         // grip
        box(t, {-0.045f, -0.07f, -0.05f}, {0.045f, 0.01f, 0.06f}, Silver);  // body
        box(t, {-0.03f, -0.05f, 0.06f}, {0.03f, -0.01f, 0.075f}, Orange);   // front mark
        cylinder(t, {0.0f, 0.01f, 0.0f}, 0.045f, 0.015f, Orange);           // ring
        cylinder(t, {0.0f, 0.025f, 0.0f}, 0.04f, 0.055f, Graphite);         // rotating head
        return make(std::move(t));
    }();
    return model;
}

std::shared_ptr<const scene::ModelMesh> kestraModel() {
    static const auto model = [] {
        Triangles t;
        box(t, {-0.02f, -0.24f, -0.025f}, {0.02f, -0.08f, 0.025f}, Graphite);  // handle
        box(t, {-0.06f, -0.08f, -0.07f}, {0.06f, 0.0f, 0.08f}, Silver);        // body
        box(t, {-0.04f, -0.06f, 0.08f}, {0.04f, -0.02f, 0.095f}, Teal);        // front mark
        cylinder(t, {0.0f, 0.0f, -0.01f}, 0.05f, 0.04f, Graphite);             // sensor
        // The dome's centre is 0.02 above the sensor's top at 0.04, and its radius is 0.035, so it
        // sinks 0.015 into the sensor and shows no gap.
        sphere(t, {0.0f, 0.06f, -0.01f}, 0.035f, Teal, 8, 16);                 // dome
        return make(std::move(t));
    }();
    return model;
}

std::shared_ptr<const scene::ModelMesh> pivotModel() {
    static const auto model = [] {
        Triangles t;
        sphere(t, {0.0f, 0.0f, 0.0f}, 0.05f, Orange);
        return make(std::move(t));
    }();
    return model;
}

// The markers are drawn at 10 times their distance from the orbit camera (20 times when the
// camera is within 2 m of the device) so that they keep their size on the screen: built at this
// fraction of a metre, a control-point sphere covers about 1.5 degrees of the view.
constexpr float MarkerUnit = 1.0f / 30;

std::shared_ptr<const scene::ModelMesh> sphereModel() {
    static const auto model = [] {
        Triangles t;
        // The radius comes to 0.08 / 30, about 0.0027, before the marker is scaled up.
        sphere(t, {0.0f, 0.0f, 0.0f}, 0.08f * MarkerUnit, {0.95f, 0.25f, 0.45f, 1.0f});
        return make(std::move(t));
    }();
    return model;
}

std::shared_ptr<const scene::ModelMesh> photoModel(const glm::vec4& colour) {
    Triangles t;
    const float u = MarkerUnit;
    // The camera body ends at z = 0, where the frustum has its apex, so the view opens from the
    // front of the body and the node's origin is the viewpoint.
    box(t, {-0.04f * u, -0.03f * u, -0.05f * u}, {0.04f * u, 0.03f * u, 0.0f}, colour);
    frustum(t, {0.0f, 0.0f, 0.0f}, 0.05f * u, 0.035f * u, 0.06f * u, colour);
    return make(std::move(t));
}

void addDeviceFigures(scene::Node& parent) {
    scene::Node& orbisk = parent.childNamed("Orbisk");
    orbisk.modelRenderer = scene::ModelRenderer{orbiskModel()};
    orbisk.active = false;
    scene::Node& kestra = parent.childNamed("kestra");
    kestra.modelRenderer = scene::ModelRenderer{kestraModel()};
    kestra.active = false;
    // Gets no renderer, so it draws nothing even when active.
    parent.childNamed("nullObject").active = false;
}

scene::Node& addPivotMarker(scene::Node& parent) {
    scene::Node& marker = parent.childNamed("FollowObject").childNamed("FollowObjectMarker");
    marker.modelRenderer = scene::ModelRenderer{pivotModel()};
    return marker;
}

// These keys must match the ones instantiateTemplate handles; a new template has to be added in
// both places.
bool isMarkerTemplate(std::string_view key) {
    return key == "instaView" || key == "hiResCamView" || key == "sphereView";
}

scene::Node* instantiateTemplate(scene::Node& parent, std::string_view key, std::string name) {
    static const auto insta = photoModel(Teal);
    static const auto hiRes = photoModel({0.98f, 0.80f, 0.15f, 1.0f});
    std::shared_ptr<const scene::ModelMesh> mesh;
    if (key == "instaView") mesh = insta;
    if (key == "hiResCamView") mesh = hiRes;
    if (key == "sphereView") mesh = sphereModel();
    // Checked before addChild, so an unknown key leaves the parent unchanged.
    if (!mesh) return nullptr;
    scene::Node& node = parent.addChild(std::move(name));
    node.modelRenderer = scene::ModelRenderer{std::move(mesh)};
    return &node;
}

}  // namespace tervalo::display
