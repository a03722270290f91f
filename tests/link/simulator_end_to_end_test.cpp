/*
 * Runs the link and the scanner simulator together in one process and checks what ends up on disk.
 * The record file must equal, byte for byte, a plain thinning of the datagrams the simulator
 * reported sending, and the path file must hold one record per pose. Order matters: the link is
 * enabled first so that its ports are known, then the simulator starts, then frames are ticked
 * until the link is bound. A last test has the simulator drop the command connection and expects a
 * second bind.
 */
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

// A simulator that sends to the ports the enabled link holds (the kernel's picks) and listens
// on the command port the harness picked, which the harness gives up for it.
sim::SimulatorOptions optionsFor(LinkHarness& h) {
    const PointCloudRenderer::BoundPorts phone = h.link->boundPorts();
    h.scanner.close();
    sim::SimulatorOptions options;
    options.commandPort = h.config.commandPort;
    options.pointPort = phone.point;
    options.heartbeatPort = phone.heartbeat;
    options.posePort = phone.pose;
    options.gnssPort = phone.gnss;
    options.quiet = true;
    return options;
}

// `r`: the thinning's cell size in metres, as the interface sets it.
void runSimulatorToRecordFile(float r) {
    // An ASSERT that fails here returns from this helper alone, so the tests that call it do
    // nothing afterwards that depends on its success.
    LinkHarness h;
    h.host.run.resolutionNum = r;
    ASSERT_TRUE(h.link->OnEnable());

    std::mutex mutex;
    std::vector<std::vector<std::byte>> sent;
    sim::SimulatorOptions options = optionsFor(h);
    options.foreignSender = "127.0.0.3";  // its datagrams must change nothing
    options.autostart = true;
    options.maxPoints = 300000;
    options.rate = 600000;
    options.onDatagramSent = [&](std::span<const std::byte> d) {
        std::lock_guard lock(mutex);
        // The span is only a view, so the bytes are copied; the lock keeps the list whole if the
        // simulator sends from another thread.
        sent.emplace_back(d.begin(), d.end());
    };
    sim::ScannerSimulator simulator(options);
    ASSERT_FALSE(simulator.start());

    h.link->Start();
    h.tick();
    ASSERT_TRUE(waitFor([&] { return h.bound(); }));
    ASSERT_TRUE(waitFor([&] { return simulator.pointsSent() == options.maxPoints; }));
    ASSERT_TRUE(waitFor(
        [&] { return h.link->streams().pointCounters().pointsReceived == options.maxPoints; }));
    EXPECT_GT(h.link->streams().heartbeats(), 0u);
    // Stopped before the pose count is read, so the count is final and the wait below has a fixed
    // number to reach.
    simulator.stop();
    const uint64_t poses = simulator.counters().posesSent;
    ASSERT_GT(poses, 0u);
    ASSERT_TRUE(waitFor([&] { return h.link->streams().poseDatagrams() == poses; }));
    EXPECT_GT(h.link->streams().rejectedSenders(), 0u);
    h.link->OnApplicationQuit();
    h.link->OnDisable();
    // One path record per pose the scanner sent.
    EXPECT_EQ(std::filesystem::file_size(h.dir / "pathRecord" / "tmp"), poses * 32);

    std::lock_guard lock(mutex);
    const std::string expected = referenceRecords(sent, r);
    const std::string actual = readFile(h.dir / "record" / "tmp");
    EXPECT_EQ(actual.size() / 20, expected.size() / 20);
    // Compared as a bool, so a mismatch does not print megabytes of binary: 300000 points at 20
    // bytes are up to 6 MB.
    EXPECT_TRUE(actual == expected) << "the record file differs from the reference thinning";
    EXPECT_EQ(h.link->streams().pointCounters().pointsAdmitted, expected.size() / 20);
    EXPECT_EQ(h.link->view().handOver.size(), expected.size() / 20);
}

TEST(SimulatorEndToEnd, RecordFileHoldsTheReferenceThinningAtOneCentimetre) {
    runSimulatorToRecordFile(1 * 0.01f);
}

TEST(SimulatorEndToEnd, RecordFileHoldsTheReferenceThinningAtFiveCentimetres) {
    runSimulatorToRecordFile(5 * 0.01f);
}

TEST(SimulatorEndToEnd, AChannelTheScannerDropsIsBoundAgain) {
    LinkHarness h;
    ASSERT_TRUE(h.link->OnEnable());
    sim::SimulatorOptions options = optionsFor(h);
    options.closeCommandAfter = std::chrono::milliseconds(300);
    sim::ScannerSimulator simulator(options);
    ASSERT_FALSE(simulator.start());
    h.link->Start();
    // Each look is one frame after the supervision interval.
    ASSERT_TRUE(waitFor([&] {
        h.tick();
        // A first bind alone cannot end the wait: the closure and a second bind must both be
        // counted, with the link bound again.
        return simulator.counters().commandClosures == 1 && simulator.counters().binds >= 2 &&
               h.link->state().deviceBind == 1 && h.host.deviceName == "360";
    }));
    h.link->OnApplicationQuit();
    h.link->OnDisable();
    simulator.stop();
}

}  // namespace
}  // namespace tervalo::link
