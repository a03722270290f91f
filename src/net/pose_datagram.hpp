#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

namespace tervalo::net {

// Pose datagram, little-endian, at least 60 bytes: position x, y, z (scanner frame, z up) and
// the orientation quaternion x, y, z, w as floats at 0..27, a word the app does not read at 28,
// the pose label at 32, six floats the app does not read at 36..59.
inline constexpr size_t PoseDatagramSize = 60;

struct ScannerPose {
    float x = 0, y = 0, z = 0;
    float qx = 0, qy = 0, qz = 0, qw = 1;
    uint32_t label = 0;
};

// Nothing when the datagram is shorter than a pose.
inline std::optional<ScannerPose> decodePoseDatagram(std::span<const std::byte> datagram) {
    if (datagram.size() < PoseDatagramSize) return std::nullopt;
    ScannerPose pose;
    float f[7];
    std::memcpy(f, datagram.data(), sizeof f);
    pose.x = f[0], pose.y = f[1], pose.z = f[2];
    pose.qx = f[3], pose.qy = f[4], pose.qz = f[5], pose.qw = f[6];
    std::memcpy(&pose.label, datagram.data() + 32, 4);
    return pose;
}

inline std::array<std::byte, PoseDatagramSize> encodePoseDatagram(const ScannerPose& pose) {
    std::array<std::byte, PoseDatagramSize> out{};
    const float f[7] = {pose.x, pose.y, pose.z, pose.qx, pose.qy, pose.qz, pose.qw};
    std::memcpy(out.data(), f, sizeof f);
    std::memcpy(out.data() + 32, &pose.label, 4);
    return out;
}

}  // namespace tervalo::net
