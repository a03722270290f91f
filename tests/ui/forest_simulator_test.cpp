// Forest runs against the scanner simulator on loopback, through the interface controller and
// the real link: what the scanner receives at a run's stop, and a second run in the same launch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "link_harness.hpp"
#include "scanner_simulator.hpp"
#include "ui/element_names.hpp"
#include "ui/ui.hpp"

namespace tervalo::link {
namespace {
using testing::waitFor;
namespace el = ui::el;

class ForestSimulatorTest : public ::testing::Test {
protected:
    testing::BasicLinkHarness<ui::UI> h;
    ui::UI& ui = h.host;
    ui::ElementModel& e = h.host.elements;
    std::optional<sim::ScannerSimulator> simulator;

    void SetUp() override {
        ASSERT_TRUE(h.link->OnEnable());
        const PointCloudRenderer::BoundPorts phone = h.link->boundPorts();
        h.scanner.close();  // the simulator takes the command port
        sim::SimulatorOptions options;
        options.commandPort = h.config.commandPort;
        options.pointPort = phone.point;
        options.heartbeatPort = phone.heartbeat;
        options.posePort = phone.pose;
        options.gnssPort = phone.gnss;
        options.quiet = std::getenv("FOREST_SIM_LOG") == nullptr;
        options.rate = 200000;
        simulator.emplace(options);
        ASSERT_FALSE(simulator->start());
        h.link->Start();
        // Bound, and the heartbeat has told the interface that the card and the sensors can
        // take a run.
        ASSERT_TRUE(waitFor([&] {
            frame();
            return h.link->state().deviceBind == 1 && h.link->streams().heartbeats() > 1 &&
                   ui.gates.sdCardAvil && ui.gates.deviceSensorWorkBool;
        }));
        ui.forest().setViewSize(800, 800);
        ui.forest().camera.setSize(10);
        h.clock.setLocalTime({2024, 1, 31, 15, 45, 0});
    }
    void TearDown() override {
        h.link->OnApplicationQuit();
        h.link->OnDisable();
        simulator->stop();
    }
    void frame() {
        h.clock.advanceMs(1600);
        h.queue.drain();
        h.link->Update();
        ui.Update();
        ui.LateUpdate();
    }
    // A run started from the interface, with points from the simulator arriving.
    void startRun() {
        const uint64_t before = h.link->streams().pointCounters().pointsReceived;
        ui.runControl().playAndStop();
        ASSERT_TRUE(ui.run.isPlaying) << ui.runControl().lastRunMessage;
        ASSERT_TRUE(waitFor([&] {
            h.queue.drain();
            return h.link->streams().pointCounters().pointsReceived > before + 3000;
        }));
        frame();
    }
    void stopRun() {
        ui.runControl().playAndStop();
        ASSERT_FALSE(ui.run.isPlaying);
        ASSERT_TRUE(waitFor([&] {
            for (const sim::Command& c : simulator->commandsReceived())
                if (c.kind == sim::Command::Kind::KillProc) ++kills;
            return kills > killsBefore;
        }));
        killsBefore = kills;
        kills = 0;
        // The scanner closes its run; a user waits for the saving message to go, which a
        // heartbeat after the save brings.
        ASSERT_TRUE(waitFor([&] { return !simulator->saving(); }));
        const uint64_t heartbeats = h.link->streams().heartbeats();
        ASSERT_TRUE(waitFor([&] {
            frame();
            return h.link->streams().heartbeats() > heartbeats + 1 &&
                   h.link->streams().status.get().pcdIsSave == "PCDOK";
        }));
    }
    void tag(const std::string& name, float x, float z) {
        e.raise(el::forestmodeoptionmarkbtn, ui::ElementEvent::Click);
        ui.pointerEvent({true, (400 + 40 * x) / 800, (400 + 40 * z) / 800, false});
        ui.pointerEvent({false, 0, 0, true});
        frame();
        ASSERT_TRUE(ui.forest().panel().shown());
        e.userText(el::forestmodetagmarkinput, name);
        e.raise(el::forestmodetagmarkconfirmbtn, ui::ElementEvent::Click);
    }
    std::vector<std::string> forestMarks() const {
        std::vector<std::string> out;
        for (const sim::Command& c : simulator->commandsReceived())
            if (c.kind == sim::Command::Kind::ForestMarks) out.push_back(c.args[0]);
        return out;
    }
    int kills = 0, killsBefore = 0;
};

TEST_F(ForestSimulatorTest, TwoTagsReachTheScannerAtTheStopAndASecondRunRecordsItsPoints) {
    e.userChecked(el::viewersidebardisplayforestmodetoggle, true);
    startRun();
    const std::string first = ui.runControl().mobileSaveName;
    h.link->view().returnZPlat(1.3f);
    h.clock.setLocalTime({2024, 1, 31, 15, 45, 12});
    tag("Pine", 1.5f, -2.25f);
    h.clock.setLocalTime({2024, 1, 31, 15, 45, 30});
    tag("Oak", 3, 4);
    stopRun();
    ASSERT_EQ(forestMarks().size(), 1u);
    EXPECT_EQ(forestMarks()[0], "20240131154512,Pine,1.5,1.3,-2.25,20240131154530,Oak,3,1.3,4,");

    // The second run in the same launch: the scanner starts again at the origin, over the
    // same place; its record holds its own points and it sends none of the first run's tags.
    h.clock.setLocalTime({2024, 1, 31, 16, 0, 0});
    const auto recordOf = [&](const std::string& name) {
        std::error_code error;
        const auto size = std::filesystem::file_size(h.dir / "record" / name, error);
        return error ? 0 : size;
    };
    const uint64_t firstPoints = h.link->streams().pointCounters().pointsReceived;
    const auto firstRecord = recordOf(first);
    ASSERT_GT(firstRecord, 0u);
    startRun();
    const std::string second = ui.runControl().mobileSaveName;
    ASSERT_NE(first, second);
    // As many points as the first run got, the same ones: its record is as large (a run that
    // kept the first run's cells would record only what lies beyond them).
    ASSERT_TRUE(waitFor(
        [&] { return h.link->streams().pointCounters().pointsReceived >= 2 * firstPoints; }));
    stopRun();
    EXPECT_TRUE(waitFor([&] { return recordOf(second) * 10 >= firstRecord * 9; }))
        << recordOf(second) << " bytes against " << firstRecord;
    ASSERT_EQ(forestMarks().size(), 2u);
    EXPECT_EQ(forestMarks()[1], "");
}

}  // namespace
}  // namespace tervalo::link
