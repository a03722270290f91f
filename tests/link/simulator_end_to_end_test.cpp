#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <set>
#include <tuple>

#include "link/point_stream.hpp"
#include "link_harness.hpp"
#include "net/point_datagram.hpp"
#include "reference_thinning.hpp"
#include "scanner_simulator.hpp"

namespace tervalo::link {
namespace {
using namespace net;

using reference::referenceRecords;
using testing::LinkHarness;
using testing::readFile;
using testing::waitFor;

// A simulator that sends to the harness's ports.
sim::SimulatorOptions optionsFor(const LinkHarness& h) {
    sim::SimulatorOptions options;
    options.commandPort = h.config.commandPort;
    options.pointPort = h.config.pointPort;
    options.heartbeatPort = h.config.heartbeatPort;
    options.posePort = h.config.posePort;
    options.gnssPort = h.config.gnssPort;
    options.quiet = true;
    return options;
}

void runSimulatorToRecordFile(uint16_t portBase, const char* resolutionText) {
    LinkHarness h(portBase);
    h.ui.viewerSettings().setResolutionText(resolutionText);
    const float r = h.ui.resolutionNum;

    std::mutex mutex;
    std::vector<std::vector<std::byte>> sent;
    sim::SimulatorOptions options = optionsFor(h);
    options.foreignSender = "127.0.0.3";  // its datagrams must change nothing
    options.autostart = true;
    options.maxPoints = 300000;
    options.rate = 600000;
    options.onDatagramSent = [&](std::span<const std::byte> d) {
        std::lock_guard lock(mutex);
        sent.emplace_back(d.begin(), d.end());
    };
    sim::ScannerSimulator simulator(options);
    ASSERT_FALSE(simulator.start());

    ASSERT_TRUE(h.link->OnEnable());
    h.link->Start();
    h.tick();
    ASSERT_TRUE(waitFor([&] { return h.link->deviceBind == 1; }));
    ASSERT_TRUE(waitFor([&] { return simulator.pointsSent() == options.maxPoints; }));
    ASSERT_TRUE(
        waitFor([&] { return h.link->pointCounters().pointsReceived == options.maxPoints; }));
    EXPECT_GT(h.link->heartbeats(), 0u);
    simulator.stop();
    const uint64_t poses = simulator.counters().posesSent;
    ASSERT_GT(poses, 0u);
    ASSERT_TRUE(waitFor([&] { return h.link->poseDatagrams() == poses; }));
    EXPECT_GT(h.link->rejectedSenders(), 0u);
    h.link->OnApplicationQuit();
    h.link->OnDisable();
    // One path record per pose the scanner sent.
    EXPECT_EQ(std::filesystem::file_size(h.dir / "pathRecord" / "tmp"), poses * 32);

    std::lock_guard lock(mutex);
    const std::string expected = referenceRecords(sent, r);
    const std::string actual = readFile(h.dir / "record" / "tmp");
    EXPECT_EQ(actual.size() / 20, expected.size() / 20);
    EXPECT_TRUE(actual == expected) << "the record file differs from the reference thinning";
    EXPECT_EQ(h.link->pointCounters().pointsAdmitted, expected.size() / 20);
    EXPECT_EQ(h.link->handOver.size(), expected.size() / 20);
}

TEST(SimulatorEndToEnd, RecordFileHoldsTheReferenceThinningAtOneCentimetre) {
    runSimulatorToRecordFile(21600, "1");
}

TEST(SimulatorEndToEnd, RecordFileHoldsTheReferenceThinningAtFiveCentimetres) {
    runSimulatorToRecordFile(21700, "5");
}

TEST(SimulatorEndToEnd, AChannelTheScannerDropsIsBoundAgain) {
    LinkHarness h(21800);
    sim::SimulatorOptions options = optionsFor(h);
    options.closeCommandAfter = std::chrono::milliseconds(300);
    sim::ScannerSimulator simulator(options);
    ASSERT_FALSE(simulator.start());
    ASSERT_TRUE(h.link->OnEnable());
    h.link->Start();
    // Each look is one frame after the supervision interval.
    ASSERT_TRUE(waitFor([&] {
        h.tick();
        return simulator.counters().commandClosures == 1 && simulator.counters().binds >= 2 &&
               h.link->deviceBind == 1 && h.ui.status().deviceName() == "360";
    }));
    h.link->OnApplicationQuit();
    h.link->OnDisable();
    simulator.stop();
}

}  // namespace
}  // namespace tervalo::link
