#include <gtest/gtest.h>

#include <cstring>

#include "link_harness.hpp"
#include "net/point_datagram.hpp"
#include "net/pose_datagram.hpp"

namespace tervalo::link {
namespace {
using namespace net;
using testing::LinkHarness;
using testing::waitFor;

using testing::readSome;

class LinkTest : public testing::FakeScannerTest {
protected:
    // Sends a reply and waits until the link has handled it, then applies its effects.
    void reply(const std::string& text) {
        // Read before sending, so that a reply handled at once still counts as new.
        const uint64_t before = h.link->channel().replies();
        ASSERT_TRUE(channel->send(text));
        ASSERT_TRUE(waitFor([&] { return h.link->channel().replies() > before; }));
        h.queue.drain();
    }
};

TEST_F(LinkTest, RepliesReachTheInterface) {
    bind();
    reply("orbisk@2.1.5&x");
    EXPECT_EQ(h.host.deviceName, "360");
    EXPECT_EQ(h.host.deviceFirmware, "2.1.5");
    EXPECT_EQ(h.host.figure, "Orbisk");
    EXPECT_EQ(h.link->state().deviceObjModel, 1);
    EXPECT_TRUE(h.host.newFirmware);

    // The album list, its length first, over two reads.
    reply("9&ax/bx");
    EXPECT_TRUE(h.host.runList.empty());
    reply("/cx/");
    EXPECT_EQ(h.host.runList, (std::vector<std::string>{"ax", "bx", "cx"}));
    EXPECT_EQ(h.link->state().bagCount, 3);

    reply("hello");
    EXPECT_EQ(h.link->replies().unknownReplies(), 1u);

    // An external camera's shot outside a run has no pose to mark: it is not kept for the next.
    h.host.run.isPlaying = false;
    reply("sonyShot");
    EXPECT_FALSE(h.link->replies().sonyCameraShutter);
    h.host.run.isPlaying = true;
    reply("sonyShot");
    EXPECT_TRUE(h.link->replies().sonyCameraShutter.exchange(false));
    h.host.run.isPlaying = false;
    // The sub-camera's answers go to the interface, which times the next shot.
    reply("InsOK");
    reply("InsERR");
    EXPECT_EQ(h.host.photoAnswers, (std::vector<bool>{true, false}));

    // The RTK page waits for its settings to come back; the passwords are never logged.
    h.host.rtkPage = {"home", "secret1", "caster", "2101", "MP", "user", "secret2"};
    h.host.reported.isSendingRTKCFG = true;
    reply("CFGRTK/home/secret1/caster/2101/MP/user/secret2");
    EXPECT_EQ(h.host.rtkConfirmed, true);
    EXPECT_FALSE(h.host.reported.isSendingRTKCFG);
    EXPECT_TRUE(h.log->has(
        "[IPHandleLog] Recv RTKCFG : CFGRTK/home/********/caster/2101/MP/user/********"));
    // An echo that differs in one field, or carries a field more, is no confirmation; the
    // fix state glued to the echo is a reply of its own.
    for (const char* echo : {"CFGRTK/home/secret1/caster/2101/MP1/user/secret2",
                             "CFGRTK/home/secret1/caster/2101/MP/user/secret2/x"}) {
        h.host.reported.isSendingRTKCFG = true;
        reply(echo);
        EXPECT_EQ(h.host.rtkConfirmed, false) << echo;
    }
    h.host.reported.isSendingRTKCFG = true;
    const uint64_t unknown = h.link->replies().unknownReplies();
    reply("CFGRTK/home/secret1/caster/2101/MP/user/secret2RTKY");
    EXPECT_EQ(h.host.rtkConfirmed, true);
    EXPECT_EQ(h.link->replies().unknownReplies(), unknown);
    {
        std::lock_guard lock(h.log->mutex);
        for (const std::string& line : h.log->lines)
            EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    }
}

TEST_F(LinkTest, CommandsLeaveOneByOneAndUnsafeFieldsAreRefused) {
    bind();
    EXPECT_TRUE(h.link->commands().sendForestMarks("Fir,1,"));
    EXPECT_EQ(readSome(*channel), "CSV/6/Fir,1,");
    EXPECT_TRUE(h.link->commands().deleteRuns({"a", "b", "c"}));
    EXPECT_EQ(readSome(*channel), "DELETEPACKAGE/a/b/c/");
    std::string error;
    EXPECT_TRUE(h.link->commands().startRun("plot7_MT20240131-154512", false, 10, "1", &error));
    EXPECT_EQ(readSome(*channel), "START/plot7_MT20240131-154512/0/10/1");
    EXPECT_FALSE(h.link->commands().enterMeshMode("mesh/net", "pw", "192.168.5.2"));
    EXPECT_FALSE(h.link->commands().setRtkSettings({"a", "b/c", "d", "e", "f", "g", "h"}));
    EXPECT_TRUE(h.link->commands().requestRtkSettings());
    EXPECT_EQ(readSome(*channel), "RTKC");  // nothing of the refused commands went out
}

TEST_F(LinkTest, AChannelTheScannerClosedIsTornDownAndBoundAgain) {
    bind();
    channel->close();
    ASSERT_TRUE(waitFor([&] { return !h.link->channel().running(); }));
    h.tick();
    EXPECT_TRUE(h.log->has("[PCRLog]TCP Unable when standby,disC"));
    EXPECT_EQ(h.host.deviceName, "Unknown Device");
    h.tick();  // unbound and on the scanner's network: binds again
    channel = h.scanner.accept();
    ASSERT_TRUE(channel);
    EXPECT_EQ(readSome(*channel), "127.0.0.1/0.2.4/1");
    ASSERT_TRUE(channel->send("OK"));
    ASSERT_TRUE(waitFor([&] { return h.bound(); }));
}

TEST_F(LinkTest, ALostLinkDuringARunCountsDownThenEndsTheRun) {
    bind();
    h.host.run.isPlaying = true;
    h.scanner.shutdown();  // the scanner is gone: binding again is refused
    h.scanner.close();
    channel->close();
    ASSERT_TRUE(waitFor([&] { return !h.link->channel().running(); }));
    h.tick();
    EXPECT_TRUE(h.host.lostLinkVisible);
    EXPECT_EQ(h.host.lostLinkCountdown, "10");
    h.tick();
    EXPECT_EQ(h.host.lostLinkCountdown, "9");
    for (int i = 0; i < 6 && h.host.run.isPlaying; ++i) h.tick();
    EXPECT_FALSE(h.host.run.isPlaying);
    EXPECT_FALSE(h.host.lostLinkVisible);
    EXPECT_TRUE(h.log->has("[PCRLog]TCP Unable when mapping,disC"));
}

TEST_F(LinkTest, LeavingTheScannersNetworkInStandbyUnbinds) {
    bind();
    h.network.address = "10.1.2.3";
    h.tick();
    EXPECT_TRUE(h.log->has("NetWork no exist"));
    EXPECT_EQ(h.link->state().deviceBind, 0);
    EXPECT_EQ(h.host.lidarStatus, "stop");
    EXPECT_EQ(h.host.bindLogo, "disconnected");
}

// The scanner's OK is read on the channel's thread; the phone leaves the scanner's network before
// the main thread has applied it, and the link stays reset.
TEST_F(LinkTest, AnOkReadBeforeAResetDoesNotBindTheResetLink) {
    h.tick();
    channel = h.scanner.accept();
    ASSERT_TRUE(channel);
    EXPECT_EQ(readSome(*channel), "127.0.0.1/0.2.4/1");
    ASSERT_TRUE(channel->send("OK"));
    ASSERT_TRUE(waitFor([&] { return h.link->channel().replies() == 1; }));
    h.network.address = "10.1.2.3";
    h.clock.advanceMs(1600);
    h.link->Update();  // the reset, before the OK is applied
    EXPECT_TRUE(h.log->has("NetWork no exist"));
    h.queue.drain();
    EXPECT_EQ(h.link->state().deviceBind, 0);
    EXPECT_FALSE(h.link->channel().running());
}

TEST_F(LinkTest, PointsStillArrivingAfterAStopStopTheScannerAgain) {
    bind();
    h.link->mappingStopped();
    sendPoints();
    for (int i = 0; i < 5; ++i) h.tick();  // up to 8.0 s after the stop: not yet
    EXPECT_FALSE(h.log->has("ReceivePointCloud Timeout"));
    h.tick();  // 9.6 s
    EXPECT_TRUE(h.log->has("ReceivePointCloud Timeout"));
    EXPECT_EQ(readSome(*channel), "KILLPROC");
    for (int i = 0; i < 6; ++i) h.tick();  // no more points: nothing more is sent
    EXPECT_EQ(h.log->count("ReceivePointCloud Timeout"), 1u);
}

// The stop went while the channel was down: once bound again the scanner's run, still going,
// is not taken over by its heartbeat, and the stop is sent again on the new channel.
TEST_F(LinkTest, AStopThatCouldNotGoIsSentAgainAfterTheRebind) {
    bind();
    h.host.run.isPlaying = true;
    sendPoints();
    channel->close();
    ASSERT_TRUE(waitFor([&] { return !h.link->channel().running(); }));
    h.link->mappingStopped();
    h.link->supervisor().stopSent(h.link->commands().killProcess(), h.clock.steadyMs());
    h.host.run.isPlaying = false;
    h.tick();  // the dead channel is torn down
    h.tick();  // and bound again
    channel = h.scanner.accept();
    ASSERT_TRUE(channel);
    EXPECT_EQ(readSome(*channel), "127.0.0.1/0.2.4/1");
    ASSERT_TRUE(channel->send("OK"));
    ASSERT_TRUE(waitFor([&] { return h.bound(); }));
    // The scanner maps on: points, and heartbeats that say its run is open.
    sendPoints();
    heartbeat("5/1/45/64/10/1/PCDNOOK");
    heartbeat("5/1/45/64/10/1/PCDNOOK");
    EXPECT_EQ(h.host.reconnects, 0);
    h.tick();
    ASSERT_EQ(h.log->count("[TCPComm] Send Kill"), 2u);
    EXPECT_EQ(readSome(*channel), "KILLPROC");
    EXPECT_TRUE(h.link->supervisor().stopPending());
    heartbeat("5/1/45/64/10/1/PCDOK");
    h.tick();
    EXPECT_FALSE(h.link->supervisor().stopPending());
}

TEST_F(LinkTest, HeartbeatResumesARunOnceAndShowsTheScannerStorage) {
    bind();
    heartbeat("3/1/45/64/52/1/PCDNOOK");
    EXPECT_EQ(h.host.reconnects, 0);  // no points yet
    sendPoints();
    heartbeat("3/1/45/64/52/1/PCDNOOK");
    heartbeat("3/1/45/64/52/1/PCDNOOK");
    EXPECT_EQ(h.host.reconnects, 1);
    h.tick();
    EXPECT_EQ(h.host.storageIcon, "icon/sdstorage_yellow");
    EXPECT_EQ(h.host.storageTitle, "52.0 G / 64.0 G");

    heartbeat("3/1/45/64/52/0/PCDOK");
    EXPECT_TRUE(h.host.reported.isSDCardEject);
    heartbeat("\xff\xfe garbage");
    EXPECT_EQ(h.link->streams().heartbeatFailures(), 1u);
}

// A heartbeat that cannot be read (not at all, or only in part) changes nothing: the status
// stays as the last good heartbeat set it.
TEST_F(LinkTest, ABadHeartbeatKeepsTheLastGoodStatus) {
    bind();
    const std::string bad[] = {
        "\xff\xfe garbage",
        "5/1/45",                  // too few fields
        "9/0/50/128/x/3/PCDNOOK",  // fails after four fields were read
        std::string(200, '1'),     // longer than a heartbeat
    };
    heartbeat("5/1/45/64/10/1/PCDOK");
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        heartbeat(text);
        const HeartbeatStatus s = h.link->streams().status.get();
        EXPECT_EQ(s.deviceSensorStatus, 5.0f);
        EXPECT_EQ(s.deviceScanMode, 1.0f);
        EXPECT_EQ(s.deviceCPUTemperature, 45.0f);
        EXPECT_EQ(s.diskSize, 64.0f);
        EXPECT_EQ(s.diskUsed, 10.0f);
        EXPECT_EQ(s.sdCardStatus, 1.0f);
        EXPECT_EQ(s.pcdIsSave, "PCDOK");
    }
}

// Bound with no heartbeat read for five seconds, the scanner's status is unknown: a run the last
// heartbeat said was being saved no longer counts as one. A heartbeat brings the status back.
TEST_F(LinkTest, ASilentHeartbeatMakesTheStatusUnknown) {
    bind();
    heartbeat("5/1/45/64/10/1/PCDNOOK");
    for (int i = 0; i < 3; ++i) h.tick();  // 4.8 s
    EXPECT_FALSE(h.link->supervisor().heartbeatSilent());
    EXPECT_EQ(h.link->streams().status.get().pcdIsSave, "PCDNOOK");
    heartbeat("5/1/x/64/10/1/PCDNOOK");  // not read: the silence goes on
    h.tick();                            // 6.4 s
    EXPECT_TRUE(h.link->supervisor().heartbeatSilent());
    const HeartbeatStatus s = h.link->streams().status.get();
    EXPECT_EQ(s.pcdIsSave, "PCDOK");
    EXPECT_EQ(s.sdCardStatus, 0.0f);
    EXPECT_TRUE(
        h.log->has("[PCRError] no heartbeat from the scanner for 6 s: its status is unknown"));

    heartbeat("5/1/45/64/10/1/PCDOK");
    h.tick();
    EXPECT_FALSE(h.link->supervisor().heartbeatSilent());
    EXPECT_EQ(h.link->streams().status.get().sdCardStatus, 1.0f);
}

// A burst of malformed datagrams on any stream is counted exactly and logged as the first
// failure's own line and one summary once its second is over.
TEST_F(LinkTest, ABurstOfMalformedDatagramsIsCountedAndLoggedOnceASecond) {
    bind();
    struct Stream {
        const char* name;
        uint16_t port;
        std::vector<std::byte> datagram;
        std::function<uint64_t()> failures;
        std::string prefix;
    };
    const Stream streams[] = {
        {"points", h.link->boundPorts().point, std::vector<std::byte>(10),
         [&] { return h.link->streams().pointCounters().pointDatagramFailures.load(); },
         "[PCRError]pointCloudData process error:"},
        {"heartbeat", h.link->boundPorts().heartbeat, std::vector<std::byte>(3, std::byte{'x'}),
         [&] { return h.link->streams().heartbeatFailures(); },
         "[StatusReceiveError] Heart Beat Package Receive Error : "},
        {"poses", h.link->boundPorts().pose, std::vector<std::byte>(40),
         [&] { return h.link->streams().poseFailures(); },
         "[PositionDataError] udpPositon Receive Position Error : "},
    };
    constexpr uint64_t Burst = 1000;
    for (const Stream& s : streams) {
        SCOPED_TRACE(s.name);
        // In rounds the receive buffer holds, each waited for: loopback drops nothing then.
        for (uint64_t sent = 0; sent < Burst;) {
            for (int i = 0; i < 100; ++i, ++sent) sendTo(s.port, s.datagram);
            ASSERT_TRUE(waitFor([&] { return s.failures() == sent; })) << s.failures();
        }
        h.tick();
        EXPECT_EQ(s.failures(), Burst);
        std::vector<std::string> lines;
        {
            std::lock_guard lock(h.log->mutex);
            for (const std::string& line : h.log->lines) {
                if (line.rfind(s.prefix, 0) == 0) lines.push_back(line);
            }
        }
        ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
        EXPECT_EQ(lines[1], s.prefix + "... 999 more in the last second");
    }
}

TEST_F(LinkTest, PosesWriteThePathAndMoveTheDisplayBox) {
    h.host.run.clipMode = 2;
    h.host.run.clipRange = 5;
    const uint16_t port = h.link->boundPorts().pose;
    for (uint32_t i = 0; i < 3; ++i) {
        sendTo(port, encodePoseDatagram({1.0f * static_cast<float>(i), 2, 3, 0, 0, 0, 1, i}));
    }
    sendTo(port, std::vector<std::byte>(40));  // too short: a failure, the path is unchanged
    ASSERT_TRUE(waitFor([&] { return h.link->streams().poseDatagrams() == 4; }));
    EXPECT_EQ(h.link->streams().poseFailures(), 1u);
    ASSERT_TRUE(waitFor([&] { return h.link->streams().pathRecords() == 3; }));
    EXPECT_EQ(std::filesystem::file_size(h.dir / "pathRecord" / "tmp"), 3 * PathFileRecordSize);
    h.queue.drain();
    EXPECT_EQ(h.link->view().historyPathPointCount, 3);
    EXPECT_EQ(h.link->view().display.rangeMaxX, 2 + 5.0f);
    EXPECT_EQ(h.link->view().display.rangeMinY, 3 - 5.0f);  // scene y is the scanner's z
}

TEST_F(LinkTest, GnssTextAndItsTimeOut) {
    const std::string gga = "$GPGGA,120000.00,3110.0000,N,12130.0000,E,4,12,0.8,10.0,M,0.0,M,,*5B";
    sendText(h.link->boundPorts().gnss, gga);
    ASSERT_TRUE(waitFor([&] { return h.link->streams().rtkStatus.load(); }));
    EXPECT_EQ(h.link->streams().receveGPSString.get(), gga);
    // Two seconds without a message clear the status and the text.
    // (The two are written one after the other: wait for both.)
    EXPECT_TRUE(waitFor(
        [&] {
            return !h.link->streams().rtkStatus && h.link->streams().receveGPSString.get().empty();
        },
        std::chrono::seconds(5)));
}

}  // namespace
}  // namespace tervalo::link
