#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "link_harness.hpp"
#include "scanner_simulator.hpp"
#include "ui/element_names.hpp"
#include "ui/ui.hpp"

namespace tervalo::ui {
namespace {

using link::testing::waitFor;

// The interface controller and a real link against the scanner simulator, bound and mapping;
// the clock moves by hand, the simulator on its own.
class SurveyEndToEnd : public ::testing::Test {
protected:
    link::testing::BasicLinkHarness<UI> h;
    UI& ui = h.host;
    ElementModel& e = ui.elements;
    std::unique_ptr<sim::ScannerSimulator> simulator;
    std::vector<std::string> alerts;

    void start(sim::SimulatorOptions options) {
        ASSERT_TRUE(h.link->OnEnable());
        const link::PointCloudRenderer::BoundPorts phone = h.link->boundPorts();
        h.scanner.close();
        options.commandPort = h.config.commandPort;
        options.pointPort = phone.point;
        options.heartbeatPort = phone.heartbeat;
        options.posePort = phone.pose;
        options.gnssPort = phone.gnss;
        options.quiet = true;
        simulator = std::make_unique<sim::ScannerSimulator>(options);
        ASSERT_FALSE(simulator->start());
        ui.onAlert = [this](const std::string& text, int) { alerts.push_back(text); };
        h.link->Start();
        // Each tick is a supervision interval: a bind that did not get through is tried again.
        ASSERT_TRUE(waitFor([&] {
            h.tick();
            return h.bound();
        }));
    }
    void startRun() {
        // Ready as the interface sees it: a heartbeat shown, with a card that takes the run.
        ASSERT_TRUE(waitFor([&] {
            frame();
            return h.link->streams().heartbeats() > 0 && ui.gates.sdCardAvil &&
                   ui.gates.deviceSensorWorkBool;
        }));
        ui.runControl().playAndStop();
        ASSERT_TRUE(ui.run.isPlaying.load()) << ui.runControl().lastRunMessage;
        ASSERT_TRUE(waitFor([&] { return simulator->mapping(); }));
    }
    void frame(int64_t ms = 16) {
        h.clock.advanceMs(ms);
        h.queue.drain();
        ui.Update();
    }
    uint64_t commands() const { return simulator->counters().commands; }
    // Waits until the simulator has read `n` commands in all.
    void commandsRead(uint64_t n) {
        ASSERT_TRUE(simulator->waitFor([n](const auto& c) { return c.commands >= n; }));
    }
    std::vector<int> appList() const {
        std::vector<int> labels;
        for (const auto& p : ui.controlPoints().list().items())
            labels.push_back(std::stoi(p.label));
        return labels;
    }
    ~SurveyEndToEnd() override {
        if (simulator) simulator->stop();
        h.link->OnApplicationQuit();
        h.link->OnDisable();
    }
};

TEST_F(SurveyEndToEnd, ControlPointsAddedDeletedAndMovedMatchTheScannersList) {
    start({});
    startRun();
    for (int i = 0; i < 3; ++i) {
        const uint64_t before = commands();
        e.raise(el::viewersetcontrolpointbtn, ElementEvent::Click);
        commandsRead(before + 1);
        // A second press within the lock sends nothing.
        e.raise(el::viewersetcontrolpointbtn, ElementEvent::Click);
        frame(5001);
    }
    ASSERT_EQ(appList(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ui.cameras->controlPointMarkers.size(), 3u);
    EXPECT_EQ(e.at(el::viewercontrolpointlistview).items.size(), 3u);

    uint64_t before = commands();
    e.userItemAction(el::viewercontrolpointlistview, 1);
    e.userItemAction(el::viewercontrolpointlistview, 7);  // no such row: nothing is sent
    e.raise(el::viewercontrolpointlistviewreorderablebtn, ElementEvent::Click);
    EXPECT_TRUE(e.at(el::viewercontrolpointlistview).reorderable);
    e.userItemMoved(el::viewercontrolpointlistview, 0, 1);
    EXPECT_FALSE(e.at(el::viewercontrolpointlistview).reorderable);  // one move per activation
    commandsRead(before + 2);

    ASSERT_EQ(appList(), (std::vector<int>{3, 1}));
    EXPECT_EQ(ui.cameras->controlPointMarkers.size(), 2u);
    ASSERT_TRUE(waitFor([&] { return simulator->controlPoints() == appList(); }));
    EXPECT_EQ(simulator->counters().commands, before + 2);

    // A tap on a row centres the orbit on that point.
    e.userItem(el::viewercontrolpointlistview, 1);
    EXPECT_EQ(ui.cameras->pivot, ui.controlPoints().list().items()[1].V3);
}

TEST_F(SurveyEndToEnd, RtkPageFilledFromTheScannerAndSavedWithItsEcho) {
    sim::SimulatorOptions options;
    options.rtkSettings = "site-wifi/wifi-secret/caster.example/2101/MP01/surveyor/caster-secret";
    options.gnss = true;
    start(options);
    // Opening the page asks the scanner for its settings.
    e.raise(el::managersidertkbtn, ElementEvent::Click);
    ASSERT_TRUE(waitFor([&] {
        frame();
        return e.at(el::managerrtkserveraddressinput).text == "caster.example";
    }));
    EXPECT_EQ(e.at(el::managerrtkwifipwdinput).text, "wifi-secret");
    EXPECT_EQ(e.at(el::managerrtkserverpasswordinput).text, "caster-secret");
    {
        std::lock_guard lock(h.log->mutex);
        for (const std::string& line : h.log->lines) {
            EXPECT_EQ(line.find("secret"), std::string::npos) << line;
        }
    }

    // The save ends in the echo's "Success".
    e.userText(el::managerrtkservermountpointinput, "MP02");
    e.raise(el::managerrtksavebtn, ElementEvent::Click);
    EXPECT_TRUE(ui.reported.isSendingRTKCFG);
    EXPECT_FALSE(e.at(el::managerrtkrefreshbtn).enabled);
    e.raise(el::managerrtksavebtn, ElementEvent::Click);  // pending: sends nothing more
    ASSERT_TRUE(waitFor([&] {
        frame();
        return !ui.reported.isSendingRTKCFG;
    }));
    EXPECT_EQ(alerts.back(), "Success");
    EXPECT_TRUE(e.at(el::managerrtkrefreshbtn).enabled);
    EXPECT_EQ(h.link->replies().unknownReplies(), 0u);
}

TEST_F(SurveyEndToEnd, ContinuousShotsAgainstAFailingCameraStop) {
    sim::SimulatorOptions options;
    options.sensor = 11;  // lidar and camera work, and a sub-camera rides on the scanner
    options.photoFails = true;
    start(options);
    ui.run.viewerSidebarSettingsContinueShot = true;
    startRun();
    ASSERT_TRUE(waitFor([&] {
        frame();
        return e.at(el::subcamrecbtn).display;
    }));
    e.raise(el::setcontrolpoint, ElementEvent::Click);
    // The scanner answers every shot at once with InsERR; frames of 100 ms for 10 s.
    // Each frame moves the clock 100 ms, so the shots keep their interval in the app's time.
    ASSERT_TRUE(waitFor([&] {
        frame(100);
        return h.link->replies().instaCTbool.load();
    }));
    const auto& markers = ui.cameras->photoMarkers;
    EXPECT_EQ(markers.size(), size_t(survey::SubCameraShutter::MaxErrors));
    EXPECT_EQ(markers.front(), "insta-0");
    EXPECT_EQ(markers.back(), "insta-" + std::to_string(markers.size() - 1));
    EXPECT_NE(std::find(alerts.begin(), alerts.end(),
                        "Sub-camera photos failed, continuous shot stopped"),
              alerts.end());
}

TEST_F(SurveyEndToEnd, CameraOptionsAreSentAndAnExternalShotLeavesAMarker) {
    sim::SimulatorOptions options;
    options.sensor = 11;
    options.sonyShot = true;  // each option is answered with a shot
    start(options);
    startRun();
    const uint64_t before = commands();
    e.userValue(el::viewercameraisooptions, 2);
    commandsRead(before + 1);
    const sim::Command iso = simulator->commandsReceived().back();
    EXPECT_EQ(iso.args, (std::vector<std::string>{"I", "2"}));
    EXPECT_EQ(e.at(el::viewersidebarsettingsisobtnlabel).text, "200");
    ASSERT_TRUE(waitFor([&] {
        frame();
        return !ui.cameras->photoMarkers.empty();
    }));
    EXPECT_EQ(ui.cameras->photoMarkers, std::vector<std::string>{"insta-0"});
    EXPECT_EQ(ui.auxiliaryCameras().controlPointPosList.size(), 1u);
}

}  // namespace
}  // namespace tervalo::ui
