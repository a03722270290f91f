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
    scene::Node root{"scene"};
    scene::Node& pointcloudrender;
    scene::Node& downSample;
    scene::Node& lineObject;  // the trajectory
    scene::Camera camera;
    display::Edl::EdlCamera edl{&camera, &camera};
    std::unique_ptr<link::NetworkInfo> network;
    platform::StatvfsDiskSpace disk;
    link::PointCloudRenderer pointCloud;
    UiCameraHost cameraHost{ui};
    // The orbit and first-person cameras; `camera` shows the active one.
    camera::ViewCameras cameras{
        {cameraHost, pointCloud.streams().livePose, pointCloud.streams().extent, root}};
    // The interface controller's calls into them.
    UiViewerCameras viewerCameras{cameras};
    FrameDriver driver{mainThread};
    // The saved-run viewer's nodes and the crop camera; in crop mode the crop camera replaces
    // the live view's cameras in the after-frame pass and in the view.
    ui::BinaryWR binaryWR{root};
    ui::CropStackPolygon cropPolygon{ui.crop().stack()};
    camera::cutSectionCameraScript cutSection{root, cropPolygon};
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
    std::shared_ptr<logging::WriteLog> logSink_;
    bool quit_ = false;
};

}  // namespace tervalo::app
