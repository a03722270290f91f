#include "camera/euler.hpp"

#include <cmath>
#include <glm/gtc/constants.hpp>
#include <glm/mat3x3.hpp>

namespace tervalo::camera {

namespace {
float wrap360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0) d += 360.0f;
    // fmod of a tiny negative number plus 360 rounds to 360 itself.
    return d >= 360.0f ? 0.0f : d;
}
}  // namespace

glm::quat fromEuler(const glm::vec3& degrees) {
    const glm::vec3 r = glm::radians(degrees);
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

glm::vec3 eulerAngles(const glm::quat& rotation) {
    // The rotation matrix is Ry * Rx * Rz; m[column][row].
    const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
    const float sinPitch = glm::clamp(-m[2][1], -1.0f, 1.0f);
    float pitch = std::asin(sinPitch);
    float yaw = 0, roll = 0;
    if (std::abs(sinPitch) < 0.99999f) {
        yaw = std::atan2(m[2][0], m[2][2]);
        roll = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: yaw and roll turn about the same axis; all of it is yaw.
        yaw = std::atan2(-m[0][2], m[0][0]);
        pitch = sinPitch > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
    }
    return {wrap360(glm::degrees(pitch)), wrap360(glm::degrees(yaw)), wrap360(glm::degrees(roll))};
}

std::optional<DevicePose> devicePose(const LivePose& p) {
    const glm::vec3 position(p.camPos_x, p.camPos_y, p.camPos_z);
    const glm::quat rotation(p.camQua_w, p.camQua_x, p.camQua_y, p.camQua_z);
    const float length = glm::length(rotation);
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z) ||
        !std::isfinite(length) || length < 1e-6f) {
        return std::nullopt;
    }
    return DevicePose{position, rotation / length};
}

}  // namespace tervalo::camera
