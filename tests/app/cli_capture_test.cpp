// Captures made by tervalo-cli against the simulated scanner, and their replay into the CLI.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "capture_replay.hpp"
#include "cli_run.hpp"
#include "net/pcap_file.hpp"
#include "scanner_simulator.hpp"

namespace tervalo {
namespace {

using cli_test::member;
using cli_test::readFile;
using cli_test::Result;
using cli_test::runCli;

// Runs tervalo-cli as a separate process against a simulated scanner living in the test and checks
// its pcap captures against what the simulator sent. The simulator's callback copies each datagram
// into `sent`, which gives the truth to compare with. One test records a run with capturing
// switched on in the settings, replays the capture on the same ports into a second run and expects
// equal record files. The other uses the capture command and reads the packets back. Set
// `options.portOffset` before building a simulator or calling common(), as both take the ports
// from it.
class CliCaptureTest : public ::testing::Test {
protected:
    // The process id keeps test processes that run side by side out of each other's files.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("tervalo-cli-capture-" + std::to_string(::getpid()));
    sim::SimulatorOptions options;
    // Held for each access to `sent`, by the callback as well as by the tests.
    std::mutex mutex;
    std::vector<std::vector<std::byte>> sent;

    void SetUp() override {
        options.quiet = true;
        options.savingTime = std::chrono::milliseconds(200);
        // The stream ends well before the run is stopped, so that both runs hold all of it.
        options.maxPoints = 200000;
        // The span is only a view of the datagram, so its bytes are copied into a vector of their
        // own.
        options.onDatagramSent = [this](std::span<const std::byte> d) {
            std::lock_guard lock(mutex);
            sent.emplace_back(d.begin(), d.end());
        };
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Each run gets its own data directory below `dir`, so a live run and its replay do not mix
    // their files.
    std::string common(const std::string& data) const {
        return "--data-dir " + (dir / data).string() + " --scanner 127.0.0.2 --port-offset " +
               std::to_string(options.portOffset) + " --wait-bind 10";
    }
};

TEST_F(CliCaptureTest, ACapturedRunReplayedIntoRecordGivesTheSameRecordFile) {
    options.portOffset = 970;
    std::filesystem::create_directories(dir / "live");
    // The switch has to be on disk before the CLI starts, and the stream does not create the
    // directory, hence the call above.
    std::ofstream(dir / "live" / "settings.ini") << "[General]\ncaptureNextRun=1\n";
    std::string run, live;
    {
        // The block ends the simulator's life before the replay starts, because the replay uses
        // the same port offset.
        sim::ScannerSimulator scanner(options);
        ASSERT_FALSE(scanner.start());
        const Result r = runCli("record --duration 2 --resolution 5 " + common("live"));
        ASSERT_EQ(r.status, 0) << r.out;
        run = member(r.out, "run");
        live = readFile(dir / "live" / "record" / run);
        // Two empty files would also compare equal at the end of the test.
        ASSERT_GT(live.size(), 0u);
    }
    // The switch served one run.
    EXPECT_NE(readFile(dir / "live" / "settings.ini").find("captureNextRun=0"), std::string::npos);
    const auto capture = dir / "live" / "capture" / (run + ".pcap");
    ASSERT_TRUE(std::filesystem::exists(capture));

    sim::SimulatorOptions replayOptions;
    // The second CLI run gets the same offset through common(), so both sides meet on the ports of
    // the live run.
    replayOptions.portOffset = options.portOffset;
    replayOptions.replayFile = capture.string();
    replayOptions.quiet = true;
    sim::CaptureReplay replay(replayOptions);
    ASSERT_FALSE(replay.start());
    // Duration and resolution repeat those of the live run; another spacing would keep other
    // points and the files would differ.
    const Result r = runCli("record --duration 2 --resolution 5 " + common("replay"));
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_TRUE(replay.waitUntilFinished(std::chrono::seconds(20)));
    const sim::ReplayReport report = replay.report();
    EXPECT_EQ(report.gatesPassed, report.commandsInCapture) << report.text();
    {
        std::lock_guard lock(mutex);
        // `sent` holds the live run's datagrams alone, since `replayOptions` has no callback that
        // would add the replayed ones.
        EXPECT_EQ(report.datagramsSent[1], sent.size()) << report.text();
    }
    const std::string replayed = readFile(dir / "replay" / "record" / member(r.out, "run"));
    // The count of 20-byte records is compared first to tell a lost point from a changed byte. The
    // full comparison is a plain bool, so a failure does not print binary data.
    EXPECT_EQ(replayed.size() / 20, live.size() / 20);
    EXPECT_TRUE(replayed == live) << "the replayed run's record file differs";
}

TEST_F(CliCaptureTest, CaptureWritesTheBindAndEveryDatagramOfTheStreams) {
    options.portOffset = 980;
    // Points stream without a start command, so the capture command finds them flowing.
    options.autostart = true;
    sim::ScannerSimulator scanner(options);
    ASSERT_FALSE(scanner.start());
    std::filesystem::create_directories(dir);
    const auto file = dir / "field.pcap";
    EXPECT_EQ(runCli("capture --duration 1 " + common("data")).status, 2) << "no --out";
    const Result r = runCli("capture --duration 2 --out " + file.string() + " " + common("data"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(member(r.out, "complete"), "true") << r.out;
    EXPECT_EQ(member(r.out, "dropped"), "0") << r.out;
    // Waits for the last point to go out, so that `sent` is complete before it is compared with
    // the capture.
    ASSERT_TRUE(scanner.waitFor(
        [&](const sim::SimulatorCounters& c) { return c.pointsSent == options.maxPoints; }));

    net::PcapReader reader = net::PcapReader::fromFile(file.string());
    std::vector<net::CapturedPacket> packets;
    while (auto p = reader.next()) packets.push_back(std::move(*p));
    EXPECT_TRUE(reader.report().skipped.empty()) << reader.report().summary();
    // Makes the index 3 used below valid.
    ASSERT_GT(packets.size(), 4u);
    const std::string bind(reinterpret_cast<const char*>(packets[3].payload.data()),
                           packets[3].payload.size());
    EXPECT_EQ(bind.substr(bind.find('/')), "/0.2.4/1");
    // Ports are the defaults plus the offset: 8001 + 980 = 8981 here, and 8980 and 31001 for the
    // two streams counted below.
    EXPECT_EQ(packets[3].destination.port, 8001 + options.portOffset);
    std::vector<std::vector<std::byte>> points;
    size_t heartbeats = 0;
    for (const auto& p : packets) {
        if (p.transport != net::Transport::Udp) continue;
        EXPECT_EQ(p.source.addressText(), "127.0.0.2");
        if (p.destination.port == 8000 + options.portOffset) points.push_back(p.payload);
        if (p.destination.port == 30021 + options.portOffset) ++heartbeats;
    }
    EXPECT_EQ(member(r.out, "point_datagrams"), std::to_string(points.size()));
    EXPECT_EQ(member(r.out, "heartbeats"), std::to_string(heartbeats));
    std::lock_guard lock(mutex);
    // Compares content and order, so a lost, doubled or swapped datagram fails.
    EXPECT_TRUE(points == sent) << points.size() << " point datagrams, " << sent.size() << " sent";
}

}  // namespace
}  // namespace tervalo
