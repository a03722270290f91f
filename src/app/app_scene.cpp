#include "app/app_scene.hpp"

#include "display/models.hpp"
#include "forest/forest_models.hpp"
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
      queries{network_ ? std::move(network_)
                       : std::make_unique<platform::RouteNetworkInfo>(
                             clock_, [this] { return pointCloud.state().defaultIPString.get(); }),
              {}},
      pointCloud({ui, mainThread, clock_, *queries.network, queries.disk, nodes.pointcloudrender,
                  nodes.downSample},
                 std::move(config)) {
    ui.pointCloud = &pointCloud;
    pointCloud.view().lineObject = &nodes.lineObject;
    // The device figures and the pivot marker, hidden until the cameras place and show them.
    display::addDeviceFigures(nodes.root);
    display::addPivotMarker(nodes.root).active = false;
    ui.clock = &clock_;
    ui.cameras = &view.forInterface;
    ui.savedRunScene.binaryWR = &savedRun.binaryWR;
    ui.savedRunScene.cutSection = &savedRun.cutSection;
    ui.savedRunScene.viewerCameraPose = [this] {
        const glm::vec3 p = glm::vec3(view.cameras.TPVcamera.worldMatrix()[3]);
        const glm::quat& q = view.cameras.TPVcamera.rotation;
        return CameraPose{{p.x, p.y, p.z}, {q.x, q.y, q.z, q.w}};
    };
    ui.savedRunScene.viewerOrbit = [this] {
        const glm::vec3& p = view.cameras.FollowObject.position;
        return ui::ViewerOrbit{p.x, p.y, p.z, view.cameras.tpsmove.CameraDistence};
    };
    // Forest mode draws its circles, tags and arrow under these nodes.
    nodes.forestArrow.modelRenderer = scene::ModelRenderer{forest::arrowModel()};
    ui.forest().attachScene(nodes.tagMark, &nodes.forestArrow);
    driver.addUpdate([this] { pointCloud.Update(); });
    driver.addUpdate([this] { ui.Update(); });
    driver.addUpdate([this] { updateCameras(); });
    driver.addAfterFrame([this] {
        if (!savedRun.cutSection.isCroping && ui.forest().on()) {
            // The top-down map: the forest camera takes the frame's touches and is shown.
            forestGestures_.apply(view.cameras.frameInput, ui.forest().camera,
                                  ui.forest().markArmed(), view.cameras.tpsmove.overUi);
            view.camera = ui.forest().camera.camera();
            view.camera.touch();
            return;
        }
        if (!savedRun.cutSection.isCroping) {
            view.cameras.afterFrame(view.camera);
            return;
        }
        savedRun.cutSection.update(view.cameras.frameInput, view.cameras.tpsmove.overUi,
                                   ui.savedRunViewer().sideBarShown());
        savedRun.cutSection.show(view.camera);
    });
    driver.addAfterFrame([this] { ui.LateUpdate(); });
    // The eye-dome lighting follows the display tab's toggle.
    driver.addUpdate([this] {
        view.edl._edlOn = ui.viewerSettings().edlRenderOn;
        view.edl.Update();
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
    // Must happen before the log member is destroyed, since the logger's pointer does not keep it
    // alive.
    if (logSink_) logging::Logger::instance().removeSink(logSink_.get());
}

void AppScene::start() {
    if (log.LogStart(ui.appDataDir())) {
        logSink_ = borrowed(log);
        logging::Logger::instance().addSink(logSink_);
    }
    logging::info("[UILog]OnEnable");
    pointCloud.view().display.alpha = ui.settings().getFloat("Alpha");
    // The stored state first (the open run's name, which names its record files, the recording
    // switches and the cell size) and the cells that run has recorded, then the record folders,
    // and only then the link's sockets and threads: the first datagram after a relaunch is
    // thinned and recorded as the run's.
    ui.startUp();
    ui.runControl().admitCellsOfOpenRun();
    // The display tab's eye-dome lighting toggle starts on, as the effect does.
    ui.elements.setChecked(ui::el::edlrender, view.edl._edlOn);
    pointCloud.Start();
    pointCloud.OnEnable();
    view.cameras.Start();
    view.cameras.show(view.camera);
}

void AppScene::quit() {
    if (quit_) return;
    quit_ = true;
    // A run in progress ends with its entry and thumbnail; the link's quit stops the scanner.
    ui.quitting();
    pointCloud.OnApplicationQuit();
    pointCloud.OnDisable();
}

void AppScene::setCameraMode(int mode) {
    const bool first = mode == camera::ViewCameras::FirstPerson;
    ui.viewerSettings().camera.mode =
        first ? camera::ViewCameras::FirstPerson : camera::ViewCameras::ThirdPerson;
    ui.viewerSettings().camera.firstPerson = ui.viewerSettings().camera.firstPersonForLive = first;
    view.cameras.setCameraMode(ui.viewerSettings().camera.mode);
    view.cameras.show(view.camera);
}

// The camera updates of the frame: the device figure the scanner's model selects, the cameras'
// part of a run's start and end, then the active camera. The run's start and end are seen here
// as changes of the interface's flags.
void AppScene::updateCameras() {
    if (view.cameras.deviceFigureName() != ui.status().deviceFigure())
        view.cameras.deviceFigure(ui.status().deviceFigure());
    const bool playing = ui.run.isPlaying;
    const bool follow = ui.viewerSettings().followDevice;
    if (playing && !wasPlaying_) {
        // The orbit is fitted afresh; in the third-person view the figure starts at the origin.
        view.cameras.tpsmove.CameraReset();
        if (ui.viewerSettings().camera.mode == camera::ViewCameras::ThirdPerson) {
            view.cameras.tpsmove.deviceObject->position = glm::vec3(0.0f);
        }
    }
    // A run stopped in follow mode: the roll the scanner gave the first-person view goes.
    if (!playing && wasPlaying_ && wasFollowing_ && !follow) view.cameras.move.ResetAngleZ();
    wasPlaying_ = playing;
    wasFollowing_ = follow;
    // In forest mode the orbit and first-person cameras stay idle.
    if (ui.forest().on() && view.cameras.cameraMode() != camera::ViewCameras::ForestMode) {
        view.cameras.setCameraMode(camera::ViewCameras::ForestMode);
    }
    view.cameras.Update();
}

}  // namespace tervalo::app
