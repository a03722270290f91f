// Captures made by tervalo-cli against the simulated scanner, and their replay into the CLI.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "capture_replay.hpp"
#include "cli_run.hpp"
#include "net/pcap_file.hpp"
#include "net/ports_file.hpp"
#include "scanner_simulator.hpp"
#include "temp_dir.hpp"

namespace tervalo {
namespace {

using cli_test::member;
using cli_test::readFile;
using cli_test::Result;
using cli_test::runCli;

// The simulator (or the replay) listens on a port the kernel picks; each CLI binds its receivers
// where the kernel picks and names them in a ports file, data.ports for the data folder data,
// that the simulator reads at the bind.
class CliCaptureTest : public ::testing::Test {
protected:
    support::TempDir dir{"tervalo-cli-capture"};
    sim::SimulatorOptions options;
    std::mutex mutex;
    std::vector<std::vector<std::byte>> sent;

    void SetUp() override {
        options.commandPort = 0;
        options.quiet = true;
        options.savingTime = std::chrono::milliseconds(200);
        // The stream ends well before the run is stopped, so that both runs hold all of it.
        options.maxPoints = 200000;
        options.onDatagramSent = [this](std::span<const std::byte> d) {
            std::lock_guard lock(mutex);
            sent.emplace_back(d.begin(), d.end());
        };
    }
    std::filesystem::path portsFile(const std::string& data) const {
        return dir / (data + ".ports");
    }
    std::string common(const std::string& data, uint16_t commandPort) const {
        return "--data-dir " + (dir / data).string() + " " +
               cli_test::scannerOptions(commandPort, portsFile(data)) + " --wait-bind 10";
    }
    // The ports the CLI of this data folder bound.
    std::map<std::string, uint16_t> portsOf(const std::string& data) const {
        return net::readPortsFile(portsFile(data).string())
            .value_or(std::map<std::string, uint16_t>{});
    }
};

TEST_F(CliCaptureTest, ACapturedRunReplayedIntoRecordGivesTheSameRecordFile) {
    std::filesystem::create_directories(dir / "live");
    std::ofstream(dir / "live" / "settings.ini") << "[General]\ncaptureNextRun=1\n";
    options.appPortsFile = portsFile("live").string();
    std::string run, live;
    {
        sim::ScannerSimulator scanner(options);
        ASSERT_FALSE(scanner.start());
        const Result r =
            runCli("record --duration 2 --resolution 5 " + common("live", scanner.commandPort()));
        ASSERT_EQ(r.status, 0) << r.out;
        run = member(r.out, "run").get<std::string>();
        live = readFile(dir / "live" / "record" / run);
        ASSERT_GT(live.size(), 0u);
    }
    // The switch served one run.
    EXPECT_NE(readFile(dir / "live" / "settings.ini").find("captureNextRun=0"), std::string::npos);
    const auto capture = dir / "live" / "capture" / (run + ".pcap");
    ASSERT_TRUE(std::filesystem::exists(capture));

    // The capture's streams are told by the ports the live CLI bound; the replay sends them to
    // the ports the replaying CLI binds.
    const auto captured = portsOf("live");
    ASSERT_EQ(captured.size(), 4u);
    sim::SimulatorOptions replayOptions;
    replayOptions.commandPort = 0;  // the port the capture's app connected to is recognised
    replayOptions.heartbeatPort = captured.at("heartbeat");
    replayOptions.pointPort = captured.at("point");
    replayOptions.posePort = captured.at("pose");
    replayOptions.gnssPort = captured.at("gnss");
    replayOptions.appPortsFile = portsFile("replay").string();
    replayOptions.replayFile = capture.string();
    replayOptions.quiet = true;
    sim::CaptureReplay replay(replayOptions);
    ASSERT_FALSE(replay.start());
    const Result r =
        runCli("record --duration 2 --resolution 5 " + common("replay", replay.commandPort()));
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_TRUE(replay.waitUntilFinished(std::chrono::seconds(20)));
    const sim::ReplayReport report = replay.report();
    EXPECT_EQ(report.gatesPassed, report.commandsInCapture) << report.text();
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(report.datagramsSent[1], sent.size()) << report.text();
    }
    const std::string replayed =
        readFile(dir / "replay" / "record" / member(r.out, "run").get<std::string>());
    EXPECT_EQ(replayed.size() / 20, live.size() / 20);
    EXPECT_TRUE(replayed == live) << "the replayed run's record file differs";
}

TEST_F(CliCaptureTest, CaptureWritesTheBindAndEveryDatagramOfTheStreams) {
    options.autostart = true;
    options.appPortsFile = portsFile("data").string();
    sim::ScannerSimulator scanner(options);
    ASSERT_FALSE(scanner.start());
    const auto file = dir / "field.pcap";
    const std::string common = this->common("data", scanner.commandPort());
    EXPECT_EQ(runCli("capture --duration 1 " + common).status, 2) << "no --out";
    const Result r = runCli("capture --duration 2 --out " + file.string() + " " + common);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(member(r.out, "complete"), true) << r.out;
    EXPECT_EQ(member(r.out, "dropped"), 0) << r.out;
    ASSERT_TRUE(scanner.waitFor(
        [&](const sim::SimulatorCounters& c) { return c.pointsSent == options.maxPoints; }));

    net::PcapReader reader = net::PcapReader::fromFile(file.string());
    std::vector<net::CapturedPacket> packets;
    while (auto p = reader.next()) packets.push_back(std::move(*p));
    EXPECT_TRUE(reader.report().skipped.empty()) << reader.report().summary();
    ASSERT_GT(packets.size(), 4u);
    const std::string bind(reinterpret_cast<const char*>(packets[3].payload.data()),
                           packets[3].payload.size());
    EXPECT_EQ(bind.substr(bind.find('/')), "/0.2.4/1");
    EXPECT_EQ(packets[3].destination.port, scanner.commandPort());
    const auto bound = portsOf("data");
    ASSERT_EQ(bound.size(), 4u);
    std::vector<std::vector<std::byte>> points;
    size_t heartbeats = 0;
    for (const auto& p : packets) {
        if (p.transport != net::Transport::Udp) continue;
        EXPECT_EQ(p.source.addressText(), "127.0.0.2");
        if (p.destination.port == bound.at("point")) points.push_back(p.payload);
        if (p.destination.port == bound.at("heartbeat")) ++heartbeats;
    }
    EXPECT_EQ(member(r.out, "point_datagrams"), points.size());
    EXPECT_EQ(member(r.out, "heartbeats"), heartbeats);
    std::lock_guard lock(mutex);
    EXPECT_TRUE(points == sent) << points.size() << " point datagrams, " << sent.size() << " sent";
}

}  // namespace
}  // namespace tervalo
