#pragma once

#include <string>

#include "types/camera_pose.hpp"

namespace tervalo::files {

// One entry of the project list: a run and the camera that its saved-run viewer opens with.
struct FileData {
    std::string fileName;      // the run name, also the file name below "/record/"
    std::string fileDuration;  // the mapping timer's text at the stop, "00:12:07"
    CameraPosition fileCameraPos;
    CameraRotation fileCameraRot;
    bool operator==(const FileData&) const = default;
};

// The camera that looks straight down (90 degrees about x) on the x-z extent of a run's points,
// from the height at which a 60 degree field of view spans the extent's diagonal.
CameraPose topDownCameraPose(float minX, float maxX, float minZ, float maxZ);

}  // namespace tervalo::files
