#include <gtest/gtest.h>

#include <filesystem>
#include <glm/geometric.hpp>

#include "app/app_options.hpp"
#include "app/app_scene.hpp"
#include "camera/euler.hpp"
#include "link_harness.hpp"
#include "refusing_port.hpp"
#include "settings/settings_store.hpp"
#include "temp_dir.hpp"

namespace tervalo::app {
namespace {

// The composed scene: the cameras run in the frame after the interface and drive the shown
// camera; the interface's flags choose the figure and mark a run's start and end.
class AppCamerasTest : public ::testing::Test {
protected:
    AppCamerasTest()
        : scene(store, clock, dir.string(), config(scanner.port()),
                std::make_unique<link::testing::LoopbackNetwork>()) {}
    ~AppCamerasTest() override { scene.quit(); }
    static link::LinkConfig config(uint16_t commandPort) {
        link::LinkConfig c;
        c.scannerAddress = "127.0.0.2";
        c.commandPort = commandPort;  // nothing listens: the link stays unbound
        c.heartbeatPort = c.pointPort = c.posePort = c.gnssPort = 0;
        return c;
    }
    void setPose(float x, float y, float z, const glm::quat& q = glm::quat(1, 0, 0, 0)) {
        LivePose p;
        p.camPos_x = x, p.camPos_y = y, p.camPos_z = z;
        p.camQua_x = q.x, p.camQua_y = q.y, p.camQua_z = q.z, p.camQua_w = q.w;
        p.valid = true;
        scene.pointCloud.streams().livePose.set(p);
    }

    support::TempDir dir{"tervalo-cameras"};
    support::RefusingPort scanner;
    settings::MemorySettingsStore store;
    ManualClock clock;
    AppScene scene;
};

TEST_F(AppCamerasTest, TheShownCameraFollowsTheActiveViewCamera) {
    scene.start();
    // The orbit camera at start: 20 m behind the pivot at the origin.
    EXPECT_NEAR(glm::length(scene.view.camera.position), 20, 1e-3);

    // The scanner reports its model; a run starts: the figure takes the scanner's pose.
    scene.ui.deviceFigure("kestra");
    scene.ui.run.isPlaying = true;
    setPose(4, 1, 2);
    scene.frame();
    scene::Node& figure = *scene.nodes.root.find("kestra");
    EXPECT_EQ(scene.view.cameras.tpsmove.deviceObject, &figure);
    EXPECT_TRUE(figure.active);
    scene.frame();
    EXPECT_EQ(figure.position, glm::vec3(4, 1, 2));

    // A drag of the mouse turns the orbit; the shown camera moves with it.
    const glm::vec3 before = scene.view.camera.position;
    scene.view.cameras.desktop.press(camera::DesktopPointer::Button::Left, {100, 100});
    scene.frame();
    scene.view.cameras.desktop.move({240, 100});  // 20 degrees to the right
    scene.frame();
    EXPECT_GT(glm::distance(scene.view.camera.position, before), 1.0f);
    scene.view.cameras.desktop.release(camera::DesktopPointer::Button::Left, {240, 100});

    // First-person view in follow mode: at the scanner, looking along its forward (x) axis.
    scene.setCameraMode(1);
    EXPECT_EQ(scene.ui.viewerSettings().camera.mode, 1);
    EXPECT_TRUE(scene.ui.viewerSettings().camera.firstPerson);
    scene.ui.viewerSettings().followDevice = true;
    setPose(4, 1, 2, camera::fromEuler({20, 0, 0}));  // the scanner rolled about its x axis
    scene.frame();
    EXPECT_FALSE(figure.active);  // hidden in the first-person view during a run
    EXPECT_EQ(scene.view.camera.position, glm::vec3(4, 1, 2));
    const glm::vec3 look = glm::normalize(scene.view.camera.target - scene.view.camera.position);
    EXPECT_NEAR(look.x, 1, 1e-3);
    EXPECT_NEAR(camera::eulerAngles(scene.view.cameras.FPVcamera.rotation).z, 20, 1e-2);

    // Stopping in follow mode takes the roll off the first-person view.
    scene.ui.viewerSettings().followDevice = false;
    scene.ui.run.isPlaying = false;
    scene.frame();
    EXPECT_NEAR(camera::eulerAngles(scene.view.cameras.FPVcamera.rotation).z, 0, 1e-3);
}

TEST(AppOptions, CameraModeChoosesTheFirstCamera) {
    const struct {
        const char* value;
        int mode;
        bool ok;
    } cases[] = {{"third", 0, true}, {"first", 1, true}, {"fpv", 0, false}, {"", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        AppOptions options;
        const auto error = parseAppOptions({"--camera-mode", c.value}, options);
        EXPECT_EQ(!error, c.ok);
        EXPECT_EQ(options.cameraMode, c.mode);
    }
}

// The port options replace the stored ports for one launch; the offset is added to every port,
// and only a receiver given for the launch may be 0 (the kernel picks it).
TEST(AppOptions, PortOptionsReplaceTheStoredPortsForTheLaunch) {
    const struct {
        std::vector<std::string> args;
        std::string error;            // part of the message; empty: accepted
        std::vector<uint16_t> ports;  // command, heartbeat, point, pose, GNSS
    } cases[] = {
        {{}, "", {8001, 30021, 8000, 9000, 9002}},
        {{"--point-port", "0", "--heartbeat-port", "0", "--pose-port", "0", "--gnss-port", "0"},
         "",
         {8001, 0, 0, 0, 0}},
        {{"--port-offset", "100", "--command-port", "7000"}, "", {7100, 30121, 8100, 9100, 9102}},
        {{"--command-port", "0"}, "port commandPort = 0 is out of range", {}},
        {{"--port-offset", "40000"}, "port heartbeatPort = 70021 is out of range", {}},
        {{"--point-port", "70000"}, "bad --point-port 70000", {}},
        {{"--gnss-port", "x"}, "bad --gnss-port x", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "defaults" : c.args[0] + " " + c.args[1]);
        settings::MemorySettingsStore store;
        settings::StoredSettings settings(store);
        AppOptions options;
        options.scanner = "127.0.0.2";
        link::LinkConfig config;
        std::optional<std::string> error = parseAppOptions(c.args, options);
        if (!error) error = linkConfigFrom(settings, options, config);
        EXPECT_EQ(error.value_or(""), c.error);
        if (error) continue;
        EXPECT_EQ((std::vector<uint16_t>{config.commandPort, config.heartbeatPort, config.pointPort,
                                         config.posePort, config.gnssPort}),
                  c.ports);
    }
    AppOptions options;
    EXPECT_FALSE(parseAppOptions({"--ports-file", "app.ports"}, options));
    EXPECT_EQ(options.ports.file, "app.ports");
}

}  // namespace
}  // namespace tervalo::app
