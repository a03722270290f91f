#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tervalo {

inline constexpr size_t PathFileRecordSize = 32;

// The scanner's pose in the scene frame (y up, metres), as the link publishes it for the cameras
// and the path record.
struct LivePose {
    float camPos_x = 0, camPos_y = 0, camPos_z = 0;
    float camQua_x = 0, camQua_y = 0, camQua_z = 0, camQua_w = 1;
    uint32_t t_label = 0;
    bool valid = false;  // a pose has arrived

    // The path record: the label, the position, then the quaternion in the order x, z, y, w.
    std::array<std::byte, PathFileRecordSize> pathRecord() const {
        std::array<std::byte, PathFileRecordSize> out{};
        const float f[7] = {camPos_x, camPos_y, camPos_z, camQua_x, camQua_z, camQua_y, camQua_w};
        std::memcpy(out.data(), &t_label, 4);
        std::memcpy(out.data() + 4, f, sizeof f);
        return out;
    }
};

}  // namespace tervalo
