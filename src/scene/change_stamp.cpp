/*
 * Folds scene state byte by byte into one running 64-bit hash, so the order of the calls counts as
 * much as the values. Every overload ends in addBytes and returns the stamp for chaining; the node
 * overload walks the tree depth first. No method here restarts the hash, so two stamps compare
 * only when each began fresh and was fed in the same order.
 */
#include "scene/change_stamp.hpp"

namespace tervalo::scene {

void ChangeStamp::addBytes(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash_ ^= bytes[i];
        hash_ *= 1099511628211ull;  // FNV-1a prime
    }
}

ChangeStamp& ChangeStamp::add(uint64_t value) {
    addBytes(&value, sizeof value);
    return *this;
}

ChangeStamp& ChangeStamp::add(const Material& material) {
    addBytes(material.shader().data(), material.shader().size());
    for (const auto& [name, value] : material.floats()) {
        addBytes(name.data(), name.size());
        addBytes(&value, sizeof value);
    }
    return *this;
}

ChangeStamp& ChangeStamp::add(const Camera& c) {
    // The fields are copied into a plain float array so that no padding bytes of Camera reach the
    // hash.
    const float values[] = {c.position.x,
                            c.position.y,
                            c.position.z,
                            c.target.x,
                            c.target.y,
                            c.target.z,
                            c.up.x,
                            c.up.y,
                            c.up.z,
                            c.fieldOfViewDeg,
                            c.nearPlane,
                            c.farPlane,
                            c.orthographicSize};
    addBytes(values, sizeof values);
    return add(uint64_t{c.orthographic}).add(c.revision);
}

ChangeStamp& ChangeStamp::add(const Node& node) {
    // A hidden node adds just a zero and its children are skipped, so changes below it cause no
    // redraw.
    if (!node.active) return add(uint64_t{0});
    const float transform[] = {node.position.x, node.position.y, node.position.z, node.rotation.w,
                               node.rotation.x, node.rotation.y, node.rotation.z, node.scale.x,
                               node.scale.y,    node.scale.z};
    addBytes(transform, sizeof transform);
    if (node.pointRenderer && node.pointRenderer->mesh) {
        const PointMesh& mesh = *node.pointRenderer->mesh;
        // An append shows in the size and a replaced content in the content id, so the points
        // themselves are not read.
        add(mesh.id()).add(mesh.contentId()).add(mesh.size()).add(node.pointRenderer->material);
    }
    if (node.lineRenderer && node.lineRenderer->line) {
        const LineRenderer& r = *node.lineRenderer;
        add(r.line->id()).add(r.line->contentId()).add(r.line->size());
        const float style[] = {r.colour.r,   r.colour.g,      r.colour.b,  r.colour.a,  r.width,
                               r.dashPeriod, r.minPixels,     r.outline.r, r.outline.g, r.outline.b,
                               r.outline.a,  r.outlinePixels, r.nearerBy};
        addBytes(style, sizeof style);
    }
    if (node.modelRenderer && node.modelRenderer->mesh) {
        const ModelRenderer& r = *node.modelRenderer;
        // A model's vertices are fixed once it is built, so the id alone stands for its shape.
        add(r.mesh->id());
        addBytes(&r.tint, sizeof r.tint);
    }
    if (node.label) {
        const TextLabel& l = *node.label;
        addBytes(l.text.data(), l.text.size());
        const float style[] = {l.colour.r, l.colour.g, l.colour.b, l.colour.a, l.pixelHeight};
        addBytes(style, sizeof style);
        add(l.text.size());
    }
    // The count keeps tree shapes apart: siblings A and B under this node give counts 2, 0, 0,
    // while B under A gives 1, 1, 0.
    add(node.children().size());
    for (const auto& child : node.children()) add(*child);
    return *this;
}

}  // namespace tervalo::scene
