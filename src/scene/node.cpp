/*
 * Builds, searches and measures a tree in which each parent owns its children and a child points
 * back through parent_. World matrices and activity are not cached: each call climbs to the root.
 */
#include "scene/node.hpp"

#include <glm/gtc/matrix_transform.hpp>

namespace tervalo::scene {

Node& Node::addChild(std::string childName) {
    auto child = std::make_unique<Node>(std::move(childName));
    child->parent_ = this;
    children_.push_back(std::move(child));
    return *children_.back();
}

// Looks at direct children only and creates the child when none matches, so a repeated call
// returns the same node.
Node& Node::childNamed(const std::string& childName) {
    for (const auto& c : children_) {
        if (c->name == childName) return *c;
    }
    return addChild(childName);
}

void Node::destroyChild(size_t index) {
    // The child's whole subtree goes with it, references to it dangle, and later siblings move
    // down one index.
    if (index < children_.size()) children_.erase(children_.begin() + static_cast<long>(index));
}

void Node::destroyChildren() { children_.clear(); }

Node* Node::find(const std::string& wanted) {
    if (name == wanted) return this;
    for (auto& child : children_) {
        if (Node* hit = child->find(wanted)) return hit;
    }
    return nullptr;
}

glm::mat4 Node::localMatrix() const {
    // Applied to a point from right to left: scale, rotate, translate. Unrotated, with scale 2 and
    // position (5, 0, 0), the point (1, 0, 0) lands at (7, 0, 0).
    glm::mat4 m = glm::translate(glm::mat4(1.0f), position);
    m *= glm::mat4_cast(rotation);
    return glm::scale(m, scale);
}

glm::mat4 Node::worldMatrix() const {
    return parent_ ? parent_->worldMatrix() * localMatrix() : localMatrix();
}

bool Node::activeInHierarchy() const {
    return active && (!parent_ || parent_->activeInHierarchy());
}

}  // namespace tervalo::scene
