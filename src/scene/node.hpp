#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scene/line_strip.hpp"
#include "scene/material.hpp"
#include "scene/model_mesh.hpp"
#include "scene/point_mesh.hpp"

namespace tervalo::scene {

// A sphere around the node's origin that a ray cast from the screen can hit (tap targets such as
// tree tags); the radius is in the node's own frame, so it scales with the node.
struct SphereCollider {
    float radius = 0.5f;
};

// A text drawn at the node's origin, facing the viewer and of the same size on screen at every
// zoom. UTF-8; the renderer's font carries Chinese glyphs.
struct TextLabel {
    std::string text;
    glm::vec4 colour{1.0f};
    float pixelHeight = 20.0f;
};

// A mesh renderer with its mesh filter: what the node draws.
struct PointRenderer {
    std::shared_ptr<PointMesh> mesh;
    Material material;
};

class Node {
public:
    explicit Node(std::string name) : name(std::move(name)) {}
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    std::string name;
    std::string tag;
    bool active = true;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
    std::optional<PointRenderer> pointRenderer;
    std::optional<LineRenderer> lineRenderer;
    std::optional<ModelRenderer> modelRenderer;
    std::optional<SphereCollider> collider;
    std::optional<TextLabel> label;

    Node* parent() const { return parent_; }
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }

    Node& addChild(std::string childName);
    // The direct child of that name; one is added when there is none.
    Node& childNamed(const std::string& childName);
    void destroyChild(size_t index);
    void destroyChildren();
    // Depth-first search of this node and everything below it.
    Node* find(const std::string& wanted);

    glm::mat4 localMatrix() const;
    glm::mat4 worldMatrix() const;
    bool activeInHierarchy() const;

private:
    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
};

}  // namespace tervalo::scene
