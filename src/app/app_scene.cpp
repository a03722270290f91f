/*
 * Wires the scene's components together and runs their start, per-frame work and shutdown. The
 * constructor registers the updates that each tick of the driver runs in the order added. Starting
 * attaches the log file first, and quitting stops the point cloud once, whether asked for
 * explicitly or by the destructor.
 */
#include "app/app_scene.hpp"

#include "logging/logger.hpp"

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
      network(network_ ? std::move(network_) : std::make_unique<link::RouteNetworkInfo>([this] {
          // Members are built in declaration order, so pointCloud does not exist yet here. The
          // address is read only when this is called, which must be after construction.
          return pointCloud.defaultIPString.get();
      })),
      pointCloud({ui, mainThread, clock_, *network, pointcloudrender, downSample},
                 std::move(config)) {
    ui.pointCloud = &pointCloud;
    ui.clock = &clock_;
    driver.addUpdate([this] { pointCloud.Update(); });
    driver.addUpdate([this] { ui.Update(); });
    driver.addUpdate([this] { fitCamera(); });
    driver.addAfterFrame([this] { ui.LateUpdate(); });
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
    // Set before OnEnable, so the stored value is in place when the point cloud is enabled.
    pointCloud.display.alpha = ui.settings().getFloat("Alpha");
    pointCloud.OnEnable();
    ui.startUp();
    pointCloud.Start();
}

void AppScene::quit() {
    if (quit_) return;
    quit_ = true;
    pointCloud.OnApplicationQuit();
    pointCloud.OnDisable();
}

// Until the view cameras exist the view is fitted to the cloud's extent.
void AppScene::fitCamera() {
    const link::CloudExtent e = pointCloud.extent.get();
    if (!e.getAxis) return;
    const glm::vec3 lo(e.minAxisX, e.minAxisY, e.minAxisZ);
    const glm::vec3 hi(e.maxAxisX, e.maxAxisY, e.maxAxisZ);
    // Equal bounds pass, so a single point still gets fitted; a box inverted on one axis leaves
    // the camera as it was.
    if (hi.x < lo.x || hi.y < lo.y || hi.z < lo.z) return;
    camera.fitBox(lo, hi);
}

}  // namespace tervalo::app
