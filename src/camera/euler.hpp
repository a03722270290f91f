#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <optional>

#include "scene/camera.hpp"
#include "scene/node.hpp"
#include "types/live_pose.hpp"

namespace tervalo::camera {

// Euler angles in the scene's convention, in degrees: (pitch about x, yaw about y, roll about z).
// The rotation applies roll first, then pitch, then yaw; a positive pitch tilts the view down,
// a positive yaw turns it to the right. The scene frame is left-handed with y up: a node looks
// along its +z axis, +x is its right and +y its up.
glm::quat fromEuler(const glm::vec3& degrees);
// The angles of a rotation, each in [0, 360). Over the top (|pitch| beyond 90) the same rotation
// reads back as pitch 180 - p with yaw and roll turned by 180.
glm::vec3 eulerAngles(const glm::quat& rotation);

inline glm::vec3 forwardOf(const glm::quat& q) { return q * glm::vec3(0, 0, 1); }
inline glm::vec3 rightOf(const glm::quat& q) { return q * glm::vec3(1, 0, 0); }
inline glm::vec3 upOf(const glm::quat& q) { return q * glm::vec3(0, 1, 0); }

// The scanner's live pose as a position and a unit rotation; nothing when the scanner sent
// numbers that are not finite or a rotation of no length (a zero quaternion), which would leave
// the view unusable and, once taken into the Euler angles, keep it so.
struct DevicePose {
    glm::vec3 position;
    glm::quat rotation;
};
std::optional<DevicePose> devicePose(const LivePose& pose);

// Moves a node along its own axes (right, up, forward) by the given metres.
inline void translateSelf(scene::Node& node, const glm::vec3& offset) {
    node.position += node.rotation * offset;
}

inline glm::vec3 worldPosition(const scene::Node& node) { return glm::vec3(node.worldMatrix()[3]); }

// Seats the renderer's camera at a camera node: its position, viewing direction and up.
inline void seat(scene::Camera& camera, const scene::Node& node) {
    camera.position = node.position;
    camera.target = node.position + forwardOf(node.rotation);
    camera.up = upOf(node.rotation);
}

}  // namespace tervalo::camera
