#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "files/run_files.hpp"
#include "link_harness.hpp"
#include "net/point_datagram.hpp"
#include "ui/ui.hpp"

namespace tervalo::link {
namespace {
using namespace net;
using testing::waitFor;

using testing::readSome;

// The interface controller's run control against a fake scanner: bound, heartbeats and points
// sent by the test, the clock moved by hand.
class RunControlTest : public testing::BasicFakeScannerTest<testing::BasicLinkHarness<ui::UI>> {
protected:
    ui::UI& ui = h.host;

    void SetUp() override {
        BasicFakeScannerTest::SetUp();
        h.clock.setLocalTime({2024, 3, 15, 14, 25, 1});
        bind();
    }
    void points() { sendPoints(); }
    // One frame without the supervision interval.
    void frame(int64_t ms = 16) {
        h.clock.advanceMs(ms);
        h.queue.drain();
        h.link->Update();
        ui.Update();
    }
    void ready() {
        heartbeat("5/1/45/64/10/1/PCDOK");
        frame();
    }
};

TEST_F(RunControlTest, StartPreconditions) {
    const struct {
        const char* heartbeat;
        const char* refusal;  // nullptr: the run starts
    } cases[] = {
        {"5/1/45/64/10/0/PCDOK", "the scanner's card cannot take a run"},
        {"5/1/45/64/10/2/PCDOK", "the scanner's card cannot take a run"},
        {"3/1/45/64/10/1/PCDOK", "the scanner's sensors are not working"},
        {"5/1/45/64/10/1/PCDOK", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heartbeat);
        heartbeat(c.heartbeat);
        frame();
        ui.runControl().playAndStop();
        if (c.refusal) {
            EXPECT_FALSE(ui.run.isPlaying);
            EXPECT_EQ(ui.runControl().lastRunMessage, c.refusal);
        } else {
            EXPECT_TRUE(ui.run.isPlaying);
            EXPECT_EQ(readSome(*channel), "START/MT20240315-142501/0/10/0");
            EXPECT_EQ(ui.runControl().mobileSaveName, "MT20240315-142501");
            EXPECT_EQ(h.store.getString("mobileSaveName"), "MT20240315-142501");
            EXPECT_EQ(ui.run.mobileSavePath.get(), "/record/MT20240315-142501");
            EXPECT_EQ(ui.elements.at("playBag").backgroundImage, "icon/stopMapping");
            EXPECT_TRUE(ui.elements.at("resolution").readOnly);
        }
    }
}

TEST_F(RunControlTest, ARunStartedInTheSecondOfAnEarlierRunGetsASuffix) {
    std::filesystem::create_directories(h.dir / "record");
    std::ofstream(h.dir / "record" / "MT20240315-142501") << "earlier run";
    ready();
    ui.runControl().playAndStop();
    ASSERT_TRUE(ui.run.isPlaying);
    EXPECT_EQ(readSome(*channel), "START/MT20240315-142501-2/0/10/0");
    EXPECT_EQ(ui.run.mobileSavePath.get(), "/record/MT20240315-142501-2");
    EXPECT_EQ(ui.run.mobilePathSavePath.get(), "/pathRecord/MT20240315-142501-2");
}

TEST_F(RunControlTest, TheStartsNameCheckCapsTheRunName) {
    struct Case {
        size_t typedBytes;
        const char* message;  // nullptr: accepted
    };
    const size_t longest = files::MaxRunNameBytes - files::AddedToCustomNameAtStart;
    for (const Case& c : {
             Case{longest, nullptr},
             Case{longest + 1, "Filename is too long"},
             Case{300, "Filename is too long"},
             Case{0, "Filename can't no be empty"},
         }) {
        SCOPED_TRACE(c.typedBytes);
        const bool legal = ui.runControl().checkSaveFileName(std::string(c.typedBytes, 'a'));
        EXPECT_EQ(legal, c.message == nullptr);
        if (c.message) {
            EXPECT_EQ(ui.elements.at("savefilenameinfoalertlabel").text, c.message);
        }
    }
}

TEST_F(RunControlTest, TheScannerStillSavingRefusesTheStartWithItsAlert) {
    heartbeat("5/1/45/64/10/1/PCDNOOK");
    frame();
    std::string alert;
    ui.onAlert = [&](const std::string& text, int seconds) {
        alert = text + " " + std::to_string(seconds);
    };
    ui.runControl().playAndStop();
    EXPECT_FALSE(ui.run.isPlaying);
    EXPECT_EQ(alert, "mapping Error,Try Later. 5");
    EXPECT_EQ(readSome(*channel), "KILLPROC");
}

// One heartbeat that cannot be read does not make the scanner unknown: a start pressed right
// after it starts the run.
TEST_F(RunControlTest, AStartRightAfterABadHeartbeatStarts) {
    ready();
    heartbeat("5/1/45");
    frame();
    ui.runControl().playAndStop();
    ASSERT_TRUE(ui.run.isPlaying) << ui.runControl().lastRunMessage;
    EXPECT_EQ(readSome(*channel), "START/MT20240315-142501/0/10/0");
}

// The last heartbeat said a run was being saved, then the heartbeat fell silent: the user is
// told that the scanner's state is unknown, and a start goes to the scanner instead of being
// refused for as long as the silence lasts.
TEST_F(RunControlTest, ASilentHeartbeatIsToldAndDoesNotBlockTheStart) {
    heartbeat("5/1/45/64/10/1/PCDNOOK");
    frame();
    std::vector<std::string> alerts;
    ui.onAlert = [&](const std::string& text, int) { alerts.push_back(text); };
    for (int i = 0; i < 4; ++i) h.tick();  // 6.4 s
    EXPECT_EQ(alerts, std::vector<std::string>{
                          "No status from the scanner for 5 s: its state is unknown."});
    EXPECT_EQ(ui.elements.at("wlanstatus").text, "Status unknown");
    ui.runControl().playAndStop();
    ASSERT_TRUE(ui.run.isPlaying) << ui.runControl().lastRunMessage;
    EXPECT_EQ(readSome(*channel), "START/MT20240315-142501/0/10/0");
}

TEST_F(RunControlTest, ACustomNameGoesThroughItsDialogAndCheck) {
    ready();
    ui.elements.userChecked("viewersidebarsettingscustomfilename", true);
    ui.elements.raise("playBag", ui::ElementEvent::Click);
    EXPECT_TRUE(ui.elements.at("savefilenameinfotab").display);
    EXPECT_FALSE(ui.run.isPlaying);
    const struct {
        const char* name;
        bool legal;
    } names[] = {{"plot_A-01.x", true}, {"plot A", false}, {"样地", false}, {"", false}};
    for (const auto& n : names) {
        ui.elements.userText("savefilenameinput", n.name);
        EXPECT_EQ(ui.runControl().saveFileNameInputIsLegal, n.legal) << n.name;
    }
    ui.elements.raise("savefilenameinfotabconfirm", ui::ElementEvent::Click);
    EXPECT_FALSE(ui.run.isPlaying);  // the empty name is refused, and the dialog says why
    EXPECT_TRUE(ui.elements.at("savefilenameinfoalert").display);
    EXPECT_EQ(ui.elements.at("savefilenameinfoalertlabel").text, "Filename can't no be empty");
    ui.elements.userText("savefilenameinput", "plot_A-01.x");
    ui.elements.raise("savefilenameinfotabconfirm", ui::ElementEvent::Click);
    EXPECT_TRUE(ui.run.isPlaying);
    EXPECT_FALSE(ui.elements.at("savefilenameinfotab").display);
    EXPECT_EQ(readSome(*channel), "START/plot_A-01.x_MT20240315-142501/0/10/0");
}

TEST_F(RunControlTest, NoPointsFor20SecondsEndsTheRun) {
    ready();
    ui.runControl().playAndStop();
    readSome(*channel);
    ui.runControl().playAndStop();  // no points yet: the stop is refused
    EXPECT_TRUE(ui.run.isPlaying);
    frame(19000);
    EXPECT_TRUE(ui.run.isPlaying);
    frame(1500);
    EXPECT_FALSE(ui.run.isPlaying);
    EXPECT_EQ(readSome(*channel), "KILLPROC");
    EXPECT_TRUE(h.log->has("[UILog] mapping timeout "));
    EXPECT_FALSE(ui.elements.at("resolution").readOnly);
    EXPECT_FALSE(ui.elements.at("mobilesave").enabled);  // until the next regular stop
}

// A malformed datagram in a run, resumed or started here, does not end it: the waiting time-out
// applies only until the first points after the resumption or the start, and a stop is taken.
TEST_F(RunControlTest, AFailedDatagramDoesNotEndTheRun) {
    for (const bool resumed : {true, false}) {  // a resumed run first: its link has no run yet
        SCOPED_TRACE(resumed ? "resumed" : "started");
        ready();
        if (resumed) {
            points();
            heartbeat("5/1/45/64/10/1/PCDNOOK");  // the scanner's run: the app takes charge
            frame();
            ASSERT_EQ(ui.runControl().reconnectCount, 1);
        } else {
            ui.runControl().playAndStop();
            readSome(*channel);
        }
        points();
        frame();
        const uint64_t failures = h.link->streams().pointCounters().pointDatagramFailures;
        sendText(h.link->boundPorts().point, "0123456789");  // no label
        ASSERT_TRUE(waitFor(
            [&] { return h.link->streams().pointCounters().pointDatagramFailures > failures; }));
        frame(21000);
        EXPECT_TRUE(ui.run.isPlaying);
        EXPECT_FALSE(h.log->has("[UILog] mapping timeout "));
        ui.runControl().playAndStop();
        EXPECT_FALSE(ui.run.isPlaying);
        EXPECT_EQ(readSome(*channel), "KILLPROC");
    }
}

TEST_F(RunControlTest, ARunStartsTimesAndStopsIntoTheProjectList) {
    ready();
    ui.runControl().playAndStop();
    readSome(*channel);
    points();
    frame();
    EXPECT_TRUE(ui.runControl().playtimeStart);
    frame(3 * 3600 * 1000 + 12 * 60 * 1000 + 7000);
    EXPECT_EQ(ui.elements.at("playtimecount").text, "03:12:07");
    ui.runControl().playAndStop();
    EXPECT_FALSE(ui.run.isPlaying);
    EXPECT_EQ(ui.projectList.GetDuration("MT20240315-142501"), "03:12:07");
    ASSERT_EQ(ui.projectList.fileDataList().size(), 1u);
    EXPECT_EQ(ui.projectList.fileDataList()[0].fileCameraRot.x, 0.7071068f);
    EXPECT_EQ(readSome(*channel), "KILLPROC");
    EXPECT_EQ(h.store.getString("mobileSaveName"), "");
    EXPECT_EQ(ui.elements.at("alertmsg").text, "Data saving to MT20240315-142501");
    heartbeat("5/1/45/64/10/1/PCDOK");
    frame();
    EXPECT_FALSE(ui.elements.at("alert").display);
    EXPECT_EQ(ui.elements.at("alert").transitionDelay, 3.0f);
}

TEST_F(RunControlTest, ResumptionCountsFromTheStoredStamp) {
    const struct {
        const char* stamp;
        const char* timer;  // 10 s after the resumption
    } cases[] = {
        {"MT20240315-140000", "00:25:11"},  // resumed at 14:25:01
        {"", "00:00:10"},
        {"MTgarbage", "00:00:10"},
    };
    points();  // the scanner's run streams
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stamp);
        ui.runControl().recordStartTime = c.stamp;
        ui.reconnectMapping();
        frame(10000);
        EXPECT_EQ(ui.runControl().playTimeString, c.timer);
        EXPECT_EQ(ui.elements.at("playBag").backgroundImage, "icon/stopMapping");
    }
}

TEST_F(RunControlTest, BelowThreeHundredMegabytesFreeThePointRecordStops) {
    const struct {
        int64_t used;
        bool full;
    } cases[] = {{1000, false}, {9701, true}, {9700, false}};
    for (const auto& c : cases) {
        h.disk.space = DiskSpace{10000, c.used, 10000 - c.used};
        h.tick();  // the supervision reads the disk, the interface derives the rule
        h.tick();
        EXPECT_EQ(h.link->streams().mobileSpaceIsFull, c.full) << c.used;
    }
}

TEST(PlayTime, ShowsTheHoursOfTheDayPart) {
    EXPECT_EQ(ui::RunControl::playTimeText(0), "00:00:00");
    EXPECT_EQ(ui::RunControl::playTimeText(25 * 3600 * 1000), "01:00:00");
    EXPECT_EQ(ui::RunControl::playTimeText((12 * 60 + 7) * 1000), "00:12:07");
}

}  // namespace
}  // namespace tervalo::link
