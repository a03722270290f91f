#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "net/pose_datagram.hpp"

namespace tervalo::link {

inline constexpr size_t PathFileRecordSize = 32;

// The scanner's pose in the scene frame (y up, metres): the scanner's right-handed z-up frame
// with y and z swapped, the quaternion's vector part swapped the same way and negated.
struct LivePose {
    float camPos_x = 0, camPos_y = 0, camPos_z = 0;
    float camQua_x = 0, camQua_y = 0, camQua_z = 0, camQua_w = 1;
    uint32_t t_label = 0;
    bool valid = false;  // a pose has arrived

    static LivePose fromScanner(const net::ScannerPose& p) {
        return {p.x, p.z, p.y, -p.qx, -p.qz, -p.qy, p.qw, p.label, true};
    }

    // The path record: the label, the position, then the quaternion in the order x, z, y, w.
    std::array<std::byte, PathFileRecordSize> pathRecord() const {
        std::array<std::byte, PathFileRecordSize> out{};
        const float f[7] = {camPos_x, camPos_y, camPos_z, camQua_x, camQua_z, camQua_y, camQua_w};
        std::memcpy(out.data(), &t_label, 4);
        std::memcpy(out.data() + 4, f, sizeof f);
        return out;
    }
};

}  // namespace tervalo::link
