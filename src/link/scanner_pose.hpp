#pragma once

#include "net/pose_datagram.hpp"
#include "types/live_pose.hpp"

namespace tervalo::link {

// The scanner's pose in the scene frame: the scanner's right-handed z-up frame with y and z
// swapped, the quaternion's vector part swapped the same way and negated.
inline LivePose livePoseFromScanner(const net::ScannerPose& p) {
    return {p.x, p.z, p.y, -p.qx, -p.qz, -p.qy, p.qw, p.label, true};
}

}  // namespace tervalo::link
