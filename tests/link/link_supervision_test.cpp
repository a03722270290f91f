#include <gtest/gtest.h>

#include <cstring>

#include "link_harness.hpp"
#include "net/point_datagram.hpp"
#include "net/pose_datagram.hpp"
#include "ui/element_names.hpp"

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
        const uint64_t before = h.link->channel().replies();
        ASSERT_TRUE(channel->send(text));
        ASSERT_TRUE(waitFor([&] { return h.link->channel().replies() > before; }));
        h.queue.drain();
    }
};

TEST_F(LinkTest, RepliesReachTheInterface) {
    bind();
    reply("orbisk@2.1.5&x");
    EXPECT_EQ(h.ui.status().deviceName(), "360");
    EXPECT_EQ(h.ui.status().firmwareLabel(), "2.1.5");
    EXPECT_EQ(h.ui.status().deviceFigure(), "Orbisk");
    EXPECT_EQ(h.link->deviceObjModel, 1);
    EXPECT_TRUE(h.ui.scannerRuns.isNewFirmware);

    // The album list, its length first, over two reads.
    reply("9&ax/bx");
    EXPECT_TRUE(h.ui.scannerRuns.items.empty());
    reply("/cx/");
    EXPECT_EQ(h.ui.scannerRuns.items, (std::vector<std::string>{"ax", "bx", "cx"}));
    EXPECT_EQ(h.link->bagCount, 3);

    reply("hello");
    EXPECT_EQ(h.link->unknownReplies(), 1u);

    // The RTK page waits for its settings to come back; the passwords are never logged.
    h.ui.rtkPage.inputs = {"home", "secret1", "caster", "2101", "MP", "user", "secret2"};
    h.ui.isSendingRTKCFG = true;
    std::string alert;
    h.ui.onAlert = [&](const std::string& text, int) { alert = text; };
    reply("CFGRTK/home/secret1/caster/2101/MP/user/secret2");
    EXPECT_EQ(alert, "Success");
    EXPECT_FALSE(h.ui.isSendingRTKCFG);
    EXPECT_TRUE(h.log->has(
        "[IPHandleLog] Recv RTKCFG : CFGRTK/home/********/caster/2101/MP/user/********"));
    {
        std::lock_guard lock(h.log->mutex);
        for (const std::string& line : h.log->lines)
            EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    }
}

TEST_F(LinkTest, CommandsLeaveOneByOneAndUnsafeFieldsAreRefused) {
    bind();
    EXPECT_TRUE(h.link->UDPSendForestMark("Fir,1,"));
    EXPECT_EQ(readSome(*channel), "CSV/6/Fir,1,");
    EXPECT_TRUE(h.link->deletePackage({"a", "b", "c"}));
    EXPECT_EQ(readSome(*channel), "DELETEPACKAGE/a/b/c/");
    std::string error;
    EXPECT_TRUE(h.link->UDPSend("plot7_MT20240131-154512", false, 10, "1", &error));
    EXPECT_EQ(readSome(*channel), "START/plot7_MT20240131-154512/0/10/1");
    EXPECT_FALSE(h.link->TCPSendMeshMode("mesh/net", "pw", "192.168.5.2"));
    EXPECT_FALSE(h.link->TCPSendRTKCustomize({"a", "b/c", "d", "e", "f", "g", "h"}));
    EXPECT_TRUE(h.link->TCPSendRTKConfigCheck());
    EXPECT_EQ(readSome(*channel), "RTKC");  // nothing of the refused commands went out
}

TEST_F(LinkTest, AChannelTheScannerClosedIsTornDownAndBoundAgain) {
    bind();
    channel->close();
    ASSERT_TRUE(waitFor([&] { return !h.link->IPThreadRuning; }));
    h.tick();
    EXPECT_TRUE(h.log->has("[PCRLog]TCP Unable when standby,disC"));
    EXPECT_EQ(h.ui.status().deviceName(), "Unknown Device");
    h.tick();  // unbound and on the scanner's network: binds again
    channel = h.scanner.accept();
    ASSERT_TRUE(channel);
    EXPECT_EQ(readSome(*channel), "127.0.0.1/0.2.4/1");
    ASSERT_TRUE(channel->send("OK"));
    ASSERT_TRUE(waitFor([&] { return h.link->deviceBind == 1; }));
}

TEST_F(LinkTest, ALostLinkDuringARunCountsDownThenEndsTheRun) {
    bind();
    h.ui.isPlaying = true;
    h.scanner.shutdown();  // the scanner is gone: binding again is refused
    h.scanner.close();
    channel->close();
    ASSERT_TRUE(waitFor([&] { return !h.link->IPThreadRuning; }));
    h.tick();
    EXPECT_TRUE(h.ui.elements.at(ui::el::viewermappingalertvisualelement).display);
    EXPECT_EQ(h.ui.elements.at(ui::el::viewermappingtimecountlabel).text, "10");
    h.tick();
    EXPECT_EQ(h.ui.elements.at(ui::el::viewermappingtimecountlabel).text, "9");
    for (int i = 0; i < 6 && h.ui.isPlaying; ++i) h.tick();
    EXPECT_FALSE(h.ui.isPlaying);
    EXPECT_FALSE(h.ui.elements.at(ui::el::viewermappingalertvisualelement).display);
    EXPECT_TRUE(h.log->has("[PCRLog]TCP Unable when mapping,disC"));
}

TEST_F(LinkTest, LeavingTheScannersNetworkInStandbyUnbinds) {
    bind();
    h.network.address = "10.1.2.3";
    h.tick();
    EXPECT_TRUE(h.log->has("NetWork no exist"));
    EXPECT_EQ(h.link->deviceBind, 0);
    EXPECT_EQ(h.ui.elements.at(ui::el::topr2).backgroundImage, "icon/NO_WIFI");
    EXPECT_EQ(h.ui.elements.at(ui::el::topl1).backgroundImage, "icon/deviceStatusPoint_red");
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

TEST_F(LinkTest, HeartbeatResumesARunOnceAndShowsTheScannerStorage) {
    bind();
    heartbeat("3/1/45/64/52/1/PCDNOOK");
    EXPECT_EQ(h.ui.runControl().reconnectCount, 0);  // no points yet
    sendPoints();
    heartbeat("3/1/45/64/52/1/PCDNOOK");
    heartbeat("3/1/45/64/52/1/PCDNOOK");
    EXPECT_EQ(h.ui.runControl().reconnectCount, 1);
    h.tick();
    EXPECT_EQ(h.ui.elements.at(ui::el::viewersdstatus).backgroundImage, "icon/sdstorage_yellow");
    EXPECT_EQ(h.ui.elements.at(ui::el::viewersdstorageprogressbar).text, "52.0 G / 64.0 G");

    heartbeat("3/1/45/64/52/0/PCDOK");
    EXPECT_TRUE(h.ui.isSDCardEject);
    heartbeat("\xff\xfe garbage");
    EXPECT_EQ(h.link->heartbeatFailures(), 1u);
    EXPECT_EQ(h.link->status.get().diskSize, 0.0f);
}

TEST_F(LinkTest, PosesWriteThePathAndMoveTheDisplayBox) {
    h.ui.clipMode = 2;
    h.ui.clipRange = 5;
    const uint16_t port = h.link->boundPorts().pose;
    for (uint32_t i = 0; i < 3; ++i) {
        sendTo(port, encodePoseDatagram({1.0f * static_cast<float>(i), 2, 3, 0, 0, 0, 1, i}));
    }
    sendTo(port, std::vector<std::byte>(40));  // too short: a failure, the path is unchanged
    ASSERT_TRUE(waitFor([&] { return h.link->poseDatagrams() == 4; }));
    EXPECT_EQ(h.link->poseFailures(), 1u);
    EXPECT_EQ(std::filesystem::file_size(h.dir / "pathRecord" / "tmp"), 3 * PathFileRecordSize);
    h.queue.drain();
    EXPECT_EQ(h.link->historyPathPointCount, 3);
    EXPECT_EQ(h.link->display.rangeMaxX, 2 + 5.0f);
    EXPECT_EQ(h.link->display.rangeMinY, 3 - 5.0f);  // scene y is the scanner's z
}

TEST_F(LinkTest, GnssTextAndItsTimeOut) {
    const std::string gga = "$GPGGA,120000.00,3110.0000,N,12130.0000,E,4,12,0.8,10.0,M,0.0,M,,*5B";
    sendText(h.link->boundPorts().gnss, gga);
    ASSERT_TRUE(waitFor([&] { return h.link->rtkStatus.load(); }));
    EXPECT_EQ(h.link->receveGPSString.get(), gga);
    // Two seconds without a message clear the status and the text.
    // (The two are written one after the other: wait for both.)
    EXPECT_TRUE(waitFor([&] { return !h.link->rtkStatus && h.link->receveGPSString.get().empty(); },
                        std::chrono::seconds(5)));
}

}  // namespace
}  // namespace tervalo::link
