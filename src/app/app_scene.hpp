#pragma once

#include <memory>
#include <string>

#include "app/frame_driver.hpp"
#include "app/ui_camera_host.hpp"
#include "app/ui_viewer_cameras.hpp"
#include "camera/cut_section_camera.hpp"
#include "camera/view_cameras.hpp"
#include "common/clock.hpp"
#include "common/main_thread_queue.hpp"
#include "display/edl_camera.hpp"
#include "files/screenshots.hpp"
#include "forest/forest_gestures.hpp"
#include "link/point_cloud_renderer.hpp"
#include "logging/write_log.hpp"
#include "platform/system/route_network_info.hpp"
#include "platform/system/statvfs_disk_space.hpp"
#include "scene/camera.hpp"
#include "scene/node.hpp"
#include "ui/crop_stack_polygon.hpp"
#include "ui/review_meshes.hpp"
#include "ui/ui.hpp"

namespace tervalo::app {

// The scene graph: the root and the live view's nodes below it, made in this order.
struct SceneNodes {
    scene::Node root{"scene"};
    scene::Node& pointcloudrender = root.addChild("pointcloudrender");
    scene::Node& downSample = root.addChild("pointcloudrender_downsample");
    scene::Node& lineObject = root.addChild("lineObject");  // the trajectory
    // Forest mode: the tag node (reference circles and tag markers) and the scanner's arrow.
    scene::Node& tagMark = root.addChild("tagMark");
    scene::Node& forestArrow = root.addChild("forestArrow");
};

// The platform's network and disk queries the link asks.
struct PlatformQueries {
    std::unique_ptr<link::NetworkInfo> network;
    platform::StatvfsDiskSpace disk;
};

// The live view's cameras: the camera the frame is drawn from with its eye-dome lighting, the
// orbit and first-person cameras that place it (`camera` shows the active one), and the
// interface controller's side of them.
struct LiveViewCameras {
    LiveViewCameras(ui::UI& ui, link::PointCloudRenderer& link, scene::Node& root)
        : host{ui}, cameras{{host, link.streams().livePose, link.streams().extent, root}} {}

    scene::Camera camera;
    display::Edl::EdlCamera edl{&camera, &camera};
    UiCameraHost host;
    camera::ViewCameras cameras;
    // The interface controller's calls into them.
    UiViewerCameras forInterface{cameras};
};

// The saved-run viewer's nodes and the crop camera; in crop mode the crop camera replaces the
// live view's cameras in the after-frame pass and in the view.
struct SavedRunNodes {
    SavedRunNodes(scene::Node& root, files::CropStack& crop)
        : binaryWR{root}, cropPolygon{crop}, cutSection{root, cropPolygon} {}

    ui::BinaryWR binaryWR;
    ui::CropStackPolygon cropPolygon;
    camera::cutSectionCameraScript cutSection;
};

// The scene: every component constructed once and wired together, and the frame they share.
class AppScene {
public:
    AppScene(settings::SettingsStore& store, const Clock& clock, std::string dataDir,
             link::LinkConfig config, std::unique_ptr<link::NetworkInfo> network = {});
    ~AppScene();

    // Enabling and start-up of every component, in the scene's order.
    void start();
    void frame() { driver.tick(); }
    // The quit path: the link's last commands, every thread joined, every file closed.
    void quit();

    const Clock& clock;
    MainThreadQueue mainThread;
    logging::WriteLog log;
    ui::UI ui;
    SceneNodes nodes;
    PlatformQueries queries;
    link::PointCloudRenderer pointCloud;
    LiveViewCameras view{ui, pointCloud, nodes.root};
    FrameDriver driver{mainThread};
    SavedRunNodes savedRun{nodes.root, ui.crop().stack()};
    // The thumbnails, once the platform gives a renderer (none: no thumbnails are taken).
    void setThumbnailRenderer(files::ThumbnailRenderer& renderer, int screenHeight);
    std::unique_ptr<files::captureCameraScript> capture;

    // The live view's camera mode (0 third-person, 1 first-person): the interface's flags and
    // the active camera.
    void setCameraMode(int mode);

private:
    void updateCameras();
    bool wasPlaying_ = false;
    bool wasFollowing_ = false;
    forest::ForestGestures forestGestures_;
    std::shared_ptr<logging::WriteLog> logSink_;
    bool quit_ = false;
};

}  // namespace tervalo::app
