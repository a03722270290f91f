#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "file_size_limit.hpp"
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

// The lost-link countdown ends the run as a stop would: its entry with its duration, and the user
// told. Once the link is back the scanner's run, still going, is stopped rather than taken over,
// so the start the button offers starts a run.
TEST_F(RunControlTest, ARunEndedByTheLostLinkKeepsItsEntryAndIsStoppedOnceBack) {
    std::vector<std::string> alerts;
    ui.onAlert = [&](const std::string& text, int) { alerts.push_back(text); };
    ready();
    ui.runControl().playAndStop();
    readSome(*channel);
    points();
    frame();
    channel->close();
    ASSERT_TRUE(waitFor([&] { return !h.link->channel().running(); }));
    for (int i = 0; i < 10 && ui.run.isPlaying; ++i) h.tick();
    ASSERT_FALSE(ui.run.isPlaying);
    const auto duration = ui.projectList.GetDuration("MT20240315-142501");
    ASSERT_TRUE(duration.has_value());
    EXPECT_NE(*duration, "00:00:00");
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back(),
              "The link to the scanner was lost: the run MT20240315-142501 has ended and is in the "
              "album. The scanner is stopped once it is back.");
    EXPECT_EQ(h.store.getString("mobileSaveName"), "");
    EXPECT_EQ(ui.elements.at("playBag").backgroundImage, "icon/startMapping");

    h.tick();  // binds again
    channel = h.scanner.accept();
    ASSERT_TRUE(channel);
    EXPECT_EQ(readSome(*channel), "127.0.0.1/0.2.4/1");
    ASSERT_TRUE(channel->send("OK"));
    ASSERT_TRUE(waitFor([&] { return h.bound(); }));
    points();
    heartbeat("5/1/45/64/10/1/PCDNOOK");
    heartbeat("5/1/45/64/10/1/PCDNOOK");
    h.tick();
    EXPECT_EQ(ui.runControl().reconnectCount, 0);
    EXPECT_FALSE(ui.run.isPlaying);
    ASSERT_EQ(h.log->count("[TCPComm] Send Kill"), 2u);
    EXPECT_EQ(readSome(*channel), "KILLPROC");
}

// Recording on a storage without room.

using support::FileSizeLimit;

class RecordingStorageTest : public RunControlTest {
protected:
    const std::filesystem::path record = h.dir / "record" / "MT20240315-142501";
    const PointStreamCounters& counters = h.link->streams().pointCounters();
    std::vector<std::string> alerts;

    void SetUp() override {
        RunControlTest::SetUp();
        ui.onAlert = [this](const std::string& text, int) { alerts.push_back(text); };
    }
    void start() {
        ready();
        ui.runControl().playAndStop();
        ASSERT_TRUE(ui.run.isPlaying);
        readSome(*channel);
    }
    // Two points in cells of their own: datagram `n` admits both.
    void pointsOfTheirOwn(int n) {
        const float x = 10.0f * static_cast<float>(n + 1);
        const ScannerPoint points[] = {{x, 2, 3, 9, 8, 7, 6}, {x + 1, 5, 6, 1, 1, 1, 1}};
        const uint64_t before = h.link->streams().pointDatagrams();
        sendTo(h.link->boundPorts().point, encodePointDatagram(points));
        ASSERT_TRUE(waitFor([&] { return h.link->streams().pointDatagrams() > before; }));
    }
    uint64_t recordsInFile() const {
        return std::filesystem::file_size(record) / PointFileRecordSize;
    }
};

// The write that found no room, and the points shown while it lasts, are counted as not
// recorded; the user is told when recording stops and when it goes on; once there is room the
// file grows again within the retry interval.
TEST_F(RecordingStorageTest, AFullStorageIsToldCountedAndRecordedAgainOnceThereIsRoom) {
    start();
    pointsOfTheirOwn(0);
    frame();
    ASSERT_EQ(recordsInFile(), 2u);
    {
        const FileSizeLimit full(2 * PointFileRecordSize);
        pointsOfTheirOwn(1);  // its write fails
        h.tick();
        pointsOfTheirOwn(2);  // shown, not recorded
        frame();
        EXPECT_EQ(alerts, std::vector<std::string>{
                              "The phone's storage is full: points are no longer recorded on "
                              "the phone."});
        EXPECT_EQ(counters.records.recordsLost, 4u);
    }
    const int64_t ticks = link::LinkSupervisor::RecordRetryMs / 1600 + 1;
    for (int64_t i = 0; i < ticks; ++i) h.tick();
    pointsOfTheirOwn(3);
    h.tick();
    EXPECT_EQ(recordsInFile(), 4u);
    EXPECT_EQ(counters.records.recordsWritten, 4u);
    EXPECT_EQ(counters.records.recordsLost + counters.records.recordsWritten,
              counters.pointsAdmitted);
    EXPECT_EQ(alerts.back(), "The phone has room again: points are recorded.");
    ui.runControl().playAndStop();
    EXPECT_EQ(ui.elements.at("alertmsg").text,
              "Data saving to MT20240315-142501: some points were not recorded on the phone");
}

// The phone's reserve rule turns recording off before the run starts: the start says so, every
// point shown counts as not recorded and the stop does not claim a saving on the phone.
TEST_F(RecordingStorageTest, BelowTheReserveAtTheStartTheRunIsToldItIsNotRecorded) {
    h.disk.space = DiskSpace{10000, 9800, 200};
    h.tick();
    h.tick();
    ASSERT_TRUE(h.link->streams().mobileSpaceIsFull);
    start();
    pointsOfTheirOwn(0);
    frame();
    EXPECT_EQ(alerts, std::vector<std::string>{"Less than 300 MB free on the phone: this run's "
                                               "points are not recorded on the phone."});
    EXPECT_EQ(counters.records.recordsLost, 2u);
    ui.runControl().playAndStop();
    EXPECT_EQ(ui.elements.at("alertmsg").text,
              "Data saving to MT20240315-142501 on the scanner only: nothing was recorded on the "
              "phone");
}

// The run's entry stays in the list in memory while the storage is full, and is written to the
// file once a save works again.
TEST_F(RecordingStorageTest, AProjectListSaveThatFailedIsWrittenOnceThereIsRoom) {
    const auto json = h.dir / "Json" / "data.json";
    start();
    pointsOfTheirOwn(0);
    frame();
    {
        const FileSizeLimit full(16);
        ui.runControl().playAndStop();
        frame(ui::RecordingWatch::ListRetryMs);  // still no room
    }
    EXPECT_EQ(testing::readFile(json).find("MT20240315-142501"), std::string::npos);
    ASSERT_EQ(ui.projectList.GetDuration("MT20240315-142501"), "00:00:00");
    frame(ui::RecordingWatch::ListRetryMs);
    EXPECT_NE(testing::readFile(json).find("MT20240315-142501"), std::string::npos);
}

TEST(PlayTime, ShowsTheHoursOfTheDayPart) {
    EXPECT_EQ(ui::RunControl::playTimeText(0), "00:00:00");
    EXPECT_EQ(ui::RunControl::playTimeText(25 * 3600 * 1000), "01:00:00");
    EXPECT_EQ(ui::RunControl::playTimeText((12 * 60 + 7) * 1000), "00:12:07");
}

}  // namespace
}  // namespace tervalo::link
