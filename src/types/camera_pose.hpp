#pragma once

namespace tervalo {

struct CameraPosition {
    float x = 0, y = 0, z = 0;
    bool operator==(const CameraPosition&) const = default;
};

// A unit quaternion once set; a list entry that names none reads as all zero.
struct CameraRotation {
    float x = 0, y = 0, z = 0, w = 0;
    bool operator==(const CameraRotation&) const = default;
};

// A camera's place and orientation in the scene, as a run's list entry and a crop keep it.
struct CameraPose {
    CameraPosition position;
    CameraRotation rotation;
    bool operator==(const CameraPose&) const = default;
};

}  // namespace tervalo
