#include "app/app_scene.hpp"

#include "display/models.hpp"
#include "logging/logger.hpp"
#include "ui/element_names.hpp"

namespace tervalo::app {

namespace {
// The log file sink is owned by the scene; the logger holds it through a non-owning pointer.
std::shared_ptr<logging::WriteLog> borrowed(logging::WriteLog& log) {
    return std::shared_ptr<logging::WriteLog>(&log, [](logging::WriteLog*) {});
}
}  // namespace

AppScene::AppScene(settings::SettingsStore& store, const Clock& clock_, std::string dataDir,
                   link::LinkConfig config, std::unique_ptr<link::NetworkInfo> network_)
    : clock(clock_),
      log(clock_),
      ui(store, std::move(dataDir)),
      pointcloudrender(root.addChild("pointcloudrender")),
      downSample(root.addChild("pointcloudrender_downsample")),
      lineObject(root.addChild("lineObject")),
      network(network_ ? std::move(network_)
                       : std::make_unique<platform::RouteNetworkInfo>(
                             clock_, [this] { return pointCloud.state().defaultIPString.get(); })),
      pointCloud({ui, mainThread, clock_, *network, disk, pointcloudrender, downSample},
                 std::move(config)) {
    ui.pointCloud = &pointCloud;
    pointCloud.view().lineObject = &lineObject;
    // The device figures and the pivot marker, hidden until the cameras place and show them.
    display::addDeviceFigures(root);
    display::addPivotMarker(root).active = false;
    ui.clock = &clock_;
    ui.cameras = &viewerCameras;
    ui.savedRunScene.binaryWR = &binaryWR;
    ui.savedRunScene.cutSection = &cutSection;
    ui.savedRunScene.viewerCameraPose = [this] {
        const glm::vec3 p = glm::vec3(cameras.TPVcamera.worldMatrix()[3]);
        const glm::quat& q = cameras.TPVcamera.rotation;
        return CameraPose{{p.x, p.y, p.z}, {q.x, q.y, q.z, q.w}};
    };
    ui.savedRunScene.viewerOrbit = [this] {
        const glm::vec3& p = cameras.FollowObject.position;
        return ui::ViewerOrbit{p.x, p.y, p.z, cameras.tpsmove.CameraDistence};
    };
    driver.addUpdate([this] { pointCloud.Update(); });
    driver.addUpdate([this] { ui.Update(); });
    driver.addUpdate([this] { updateCameras(); });
    driver.addAfterFrame([this] {
        if (!cutSection.isCroping) {
            cameras.afterFrame(camera);
            return;
        }
        cutSection.update(cameras.frameInput, cameras.tpsmove.overUi,
                          ui.savedRunViewer().sideBarShown());
        cutSection.show(camera);
    });
    driver.addAfterFrame([this] { ui.LateUpdate(); });
    // The eye-dome lighting follows the display tab's toggle.
    driver.addUpdate([this] {
        edl._edlOn = ui.viewerSettings().edlRenderOn;
        edl.Update();
    });
}

void AppScene::setThumbnailRenderer(files::ThumbnailRenderer& renderer, int screenHeight) {
    capture = std::make_unique<files::captureCameraScript>(ui.appDataDir(), renderer, screenHeight);
    ui.savedRunScene.capture = capture.get();
    // The end of a run: from above the centre of every point received.
    ui.runControl().captureThumbnail = [this](const std::string& name) {
        const CloudExtent e = pointCloud.streams().extent.get();
        if (!e.getAxis) return;
        if (auto error = capture->CaptureAndSaveScreenshot(name, e.minAxisX, e.maxAxisX, e.minAxisZ,
                                                           e.maxAxisZ)) {
            logging::error("[UIErr] thumbnail Error : " + *error);
        }
    };
}

AppScene::~AppScene() {
    quit();
    if (logSink_) logging::Logger::instance().removeSink(logSink_.get());
}

void AppScene::start() {
    if (log.LogStart(ui.appDataDir())) {
        logSink_ = borrowed(log);
        logging::Logger::instance().addSink(logSink_);
    }
    logging::info("[UILog]OnEnable");
    pointCloud.view().display.alpha = ui.settings().getFloat("Alpha");
    pointCloud.OnEnable();
    ui.startUp();
    // The display tab's eye-dome lighting toggle starts on, as the effect does.
    ui.elements.setChecked(ui::el::edlrender, edl._edlOn);
    pointCloud.Start();
    cameras.Start();
    cameras.show(camera);
}

void AppScene::quit() {
    if (quit_) return;
    quit_ = true;
    pointCloud.OnApplicationQuit();
    pointCloud.OnDisable();
}

void AppScene::setCameraMode(int mode) {
    const bool first = mode == camera::ViewCameras::FirstPerson;
    ui.viewerSettings().camera.mode =
        first ? camera::ViewCameras::FirstPerson : camera::ViewCameras::ThirdPerson;
    ui.viewerSettings().camera.firstPerson = ui.viewerSettings().camera.firstPersonForLive = first;
    cameras.setCameraMode(ui.viewerSettings().camera.mode);
    cameras.show(camera);
}

// The camera updates of the frame: the device figure the scanner's model selects, the cameras'
// part of a run's start and end, then the active camera. The run's start and end are seen here
// as changes of the interface's flags.
void AppScene::updateCameras() {
    if (cameras.deviceFigureName() != ui.status().deviceFigure())
        cameras.deviceFigure(ui.status().deviceFigure());
    const bool playing = ui.run.isPlaying;
    const bool follow = ui.viewerSettings().followDevice;
    if (playing && !wasPlaying_) {
        // The orbit is fitted afresh; in the third-person view the figure starts at the origin.
        cameras.tpsmove.CameraReset();
        if (ui.viewerSettings().camera.mode == camera::ViewCameras::ThirdPerson) {
            cameras.tpsmove.deviceObject->position = glm::vec3(0.0f);
        }
    }
    // A run stopped in follow mode: the roll the scanner gave the first-person view goes.
    if (!playing && wasPlaying_ && wasFollowing_ && !follow) cameras.move.ResetAngleZ();
    wasPlaying_ = playing;
    wasFollowing_ = follow;
    cameras.Update();
}

}  // namespace tervalo::app
