#pragma once

#include <functional>
#include <string>

#include "common/main_thread_queue.hpp"
#include "files/file_data.hpp"
#include "files/project_list.hpp"
#include "ui/screen_context.hpp"

namespace tervalo::link {
class PointCloudRenderer;
}
namespace tervalo::camera {
class cutSectionCameraScript;
}
namespace tervalo::files {
class captureCameraScript;
}

namespace tervalo::ui {

class BinaryWR;

// The orbit camera's pivot and distance, which the crop camera starts from.
struct ViewerOrbit {
    float x = 0, y = 0, z = 0;
    float distance = 20;
};

// The scene side of the saved runs, set when the scene is composed. Each may stay null: without
// a scene nothing is drawn, without a crop camera no polygon is drawn, without a capture no
// thumbnail is taken.
struct SavedRunsScene {
    BinaryWR* binaryWR = nullptr;
    camera::cutSectionCameraScript* cutSection = nullptr;
    files::captureCameraScript* capture = nullptr;
    // The third-person camera's world pose, and its pivot and orbit distance.
    std::function<CameraPose()> viewerCameraPose;
    std::function<ViewerOrbit()> viewerOrbit;
};

// What the album, the saved-run viewer and the crop take from the controller: what every screen
// works with, and what the saved runs share. Main thread only.
struct SavedRunsContext {
    const ScreenContext& screen;
    const std::string& appDataDir;
    // The project list ("/Json/data.json"): durations, cameras and thumbnails of the phone's runs.
    files::ProjectList& projectList;
    // The device link, set when the scene is composed; null: nothing goes to the scanner.
    link::PointCloudRenderer* const& link;
    const SavedRunsScene& scene;
    // Reads and crops run on threads of their own and hand their results over through this
    // queue, which the controller drains at its next frame update.
    MainThreadQueue& handOver;
    // The run last chosen in the album: the one the viewer opens and renames, a crop saves, the
    // file-information panel shows, and the upload buttons name.
    std::string& chosenRun;
    // The alert box, hidden after the given seconds.
    std::function<void(const std::string& en, const std::string& zh, int seconds)> alert;
};

}  // namespace tervalo::ui
