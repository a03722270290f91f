// tervalo-cli against the simulated scanner on loopback: what a script in the field gets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "cli_run.hpp"
#include "common/instance_lock.hpp"
#include "reference_thinning.hpp"
#include "refusing_port.hpp"
#include "scanner_simulator.hpp"
#include "temp_dir.hpp"

namespace tervalo {
namespace {

using cli_test::jsonOf;
using cli_test::member;
using cli_test::readFile;
using cli_test::Result;
using cli_test::runCli;

// The simulator listens on a port the kernel picks; each CLI binds its receivers where the kernel
// picks and names them in the ports file that the simulator reads at the bind.
class CliTest : public ::testing::Test {
protected:
    support::TempDir dir{"tervalo-cli"};
    std::filesystem::path appPorts = dir / "app.ports";
    sim::SimulatorOptions options;
    std::mutex mutex;
    std::vector<std::vector<std::byte>> sent;

    // The options of a command against the scanner.
    std::string common(const sim::ScannerSimulator& scanner) const {
        return "--data-dir " + dir.string() + " " +
               cli_test::scannerOptions(scanner.commandPort(), appPorts) + " --wait-bind 10";
    }

    void SetUp() override {
        options.commandPort = 0;
        options.appPortsFile = appPorts.string();
        options.quiet = true;
        options.album = 2;
        options.savingTime = std::chrono::milliseconds(200);
        options.onDatagramSent = [this](std::span<const std::byte> d) {
            std::lock_guard lock(mutex);
            sent.emplace_back(d.begin(), d.end());
        };
    }
};

TEST_F(CliTest, RecordGivesTheReferenceThinningAndOnePathRecordPerPose) {
    sim::ScannerSimulator scanner(options);
    ASSERT_FALSE(scanner.start());
    const Result r = runCli("record --duration 2 --resolution 5 --name plot7 " + common(scanner));
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string run = member(r.out, "run").get<std::string>();
    EXPECT_EQ(run.rfind("plot7_MT", 0), 0u) << r.out;
    EXPECT_EQ(member(r.out, "model"), "orbisk");
    EXPECT_EQ(member(r.out, "firmware"), "2.1.5");
    scanner.stop();

    std::lock_guard lock(mutex);
    // The spacing as the interface computes it from the field's "5" (centimetres).
    const std::string expected = reference::referenceRecords(sent, 5.0f * 0.01f);
    const std::string actual = readFile(dir / "record" / run);
    EXPECT_GT(actual.size(), 0u);
    EXPECT_TRUE(actual == expected)
        << actual.size() / 20 << " records, reference " << expected.size() / 20;
    EXPECT_EQ(member(r.out, "points_admitted"), expected.size() / 20);
    EXPECT_EQ(member(r.out, "points_recorded"), expected.size() / 20);
    EXPECT_EQ(member(r.out, "points_not_recorded"), 0);
    const uint64_t poses = scanner.counters().posesSent;
    EXPECT_EQ(std::filesystem::file_size(dir / "pathRecord" / run), poses * 32);
    EXPECT_EQ(member(r.out, "path_records"), poses);
    for (const char* failed : {"point_datagrams_failed", "heartbeats_failed", "poses_failed"}) {
        EXPECT_EQ(member(r.out, failed), 0u) << failed;
    }
    // In the project list with the timer's duration (two seconds of recording).
    const nlohmann::json list = jsonOf(readFile(dir / "Json" / "data.json"));
    ASSERT_TRUE(list.contains("fileDataList")) << list;
    const auto entry = std::find_if(list["fileDataList"].begin(), list["fileDataList"].end(),
                                    [&](const nlohmann::json& e) { return e["fileName"] == run; });
    ASSERT_NE(entry, list["fileDataList"].end()) << list;
    EXPECT_EQ((*entry)["fileDuration"].get<std::string>().rfind("00:00:0", 0), 0u) << *entry;

    // The recorded run exports whole: every record a vertex, every pose a vertex of the path.
    const std::string out = (dir / "export" / "plot7.ply").string();
    std::filesystem::create_directories(dir / "export");
    const Result ply =
        runCli("export " + run + " --format ply --out " + out + " --data-dir " + dir.string());
    ASSERT_EQ(ply.status, 0) << ply.out;
    EXPECT_EQ(member(ply.out, "points"), expected.size() / 20) << ply.out;
    EXPECT_EQ(member(ply.out, "poses"), poses) << ply.out;
    EXPECT_EQ(member(ply.out, "path_file"), (dir / "export" / "plot7-path.ply").string());
    const std::string bytes = readFile(out);
    EXPECT_EQ(bytes.size() - (bytes.find("end_header\n") + 11), expected.size() / 20 * 16);
}

// A record file that cannot grow (the file-size limit) loses points: the CLI counts them and
// says so in its exit status.
TEST_F(CliTest, RecordCountsThePointsNotRecorded) {
    sim::ScannerSimulator scanner(options);
    ASSERT_FALSE(scanner.start());
    // 64 blocks of at least 512 bytes: a few thousand records, far fewer than the run admits.
    const Result r = runCli("record --duration 2 --resolution 1 " + common(scanner), "/dev/null",
                            "ulimit -f 64; ");
    EXPECT_EQ(r.status, 8) << r.out;
    const uint64_t recorded = member(r.out, "points_recorded").get<uint64_t>();
    const uint64_t notRecorded = member(r.out, "points_not_recorded").get<uint64_t>();
    EXPECT_GT(notRecorded, 0u) << r.out;
    EXPECT_EQ(recorded + notRecorded, member(r.out, "points_admitted").get<uint64_t>()) << r.out;
    const std::string run = member(r.out, "run").get<std::string>();
    EXPECT_EQ(std::filesystem::file_size(dir / "record" / run), recorded * 20);
}

TEST_F(CliTest, ExportRefusalsAndFailures) {
    const std::string data = " --data-dir " + dir.string();
    std::filesystem::create_directories(dir / "record");
    // 40 bytes make a run of two whole 20-byte records.
    std::ofstream(dir / "record" / "MT1", std::ios::binary) << std::string(40, '\0');
    // A plain file, used as if it were a directory by the last case, so that its output cannot be
    // created.
    std::ofstream(dir / "file") << "x";
    struct Case {
        std::string arguments;
        int status;
    };
    // Bad arguments give 2: a missing or unknown format, a LAS version that is not accepted or
    // does not belong to the format, an unknown path format, a run name that leaves the record
    // directory. A missing run or an output that cannot be written gives 7.
    for (const Case& c : {
             Case{"export MT1 --out " + (dir / "a.ply").string() + " --format ply", 0},
             Case{"export MT1 --out " + (dir / "a.las").string() + " --format las", 0},
             Case{"export MT1", 2},
             Case{"export MT1 --format xyz", 2},
             Case{"export MT1 --format las --las-version 1.3", 2},
             Case{"export MT1 --format ply --las-version 1.4", 2},
             Case{"export MT1 --format ply --path svg", 2},
             Case{"export ../MT1 --format ply", 2},
             Case{"export MT2 --format ply --out " + (dir / "b.ply").string(), 7},
             Case{"export MT1 --format ply --out " + (dir / "file" / "c.ply").string(), 7},
         }) {
        EXPECT_EQ(runCli(c.arguments + data).status, c.status) << c.arguments;
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "a.ply"));
    // An export that fails for want of its run must not leave an output file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "b.ply"));
}

TEST_F(CliTest, ScannerOperationsAndTheirRefusals) {
    sim::ScannerSimulator scanner(options);
    ASSERT_FALSE(scanner.start());
    const std::string common = this->common(scanner);
    const Result status = runCli("status " + common);
    EXPECT_EQ(status.status, 0);
    EXPECT_EQ(member(status.out, "deviceBind"), 1);
    EXPECT_EQ(member(status.out, "pcdIsSave"), "PCDOK");

    // Whether the album lists the run (by name; its size is not known to the phone).
    const auto listed = [&](const std::string& name) {
        const Result list = runCli("album list " + common);
        EXPECT_EQ(list.status, 0);
        const nlohmann::json runs = jsonOf(list.out);
        EXPECT_TRUE(runs.is_array()) << list.out;
        return std::any_of(runs.begin(), runs.end(), [&](const nlohmann::json& run) {
            EXPECT_TRUE(run["size"].is_null()) << run;
            return run["name"] == name;
        });
    };
    EXPECT_TRUE(listed("plotx_001"));
    EXPECT_EQ(runCli("album rename plotx_001 site_B " + common).status, 0);
    EXPECT_TRUE(listed("site_B"));
    EXPECT_EQ(runCli("album rename a/b c " + common).status, 2);
    EXPECT_EQ(runCli("album rename site_B site:B " + common).status, 2);  // not a new name

    EXPECT_EQ(runCli("scan-mode outdoor " + common).status, 0);
    EXPECT_EQ(runCli("rtk set home pw1 caster 2101 MP user pw2 " + common).status, 0);
    const Result rtk = runCli("rtk get " + common);
    EXPECT_EQ(member(rtk.out, "server"), "caster");
    EXPECT_EQ(member(rtk.out, "password"), "********");
    EXPECT_EQ(runCli("record --name 'bad name' " + common).status, 2);
    EXPECT_EQ(runCli("fly " + common).status, 2);
}

// A command that starts no run leaves the scanner's run going: it unbinds and sends no stop.
TEST_F(CliTest, ACommandThatStartedNoRunLeavesTheScannersRunGoing) {
    options.autostart = true;
    sim::ScannerSimulator scanner(options);
    ASSERT_FALSE(scanner.start());
    const auto unbinds = [&] {
        return std::ranges::count(scanner.commandsReceived(), sim::Command::Kind::Unbind,
                                  &sim::Command::kind);
    };
    const std::string capture = "capture --duration 3 --out " + (dir / "link.pcap").string();
    for (const std::string& command :
         {std::string("status"), std::string("album list"), std::string("scan-mode normal"),
          std::string("rtk get"), capture}) {
        const auto unbindsBefore = unbinds();
        EXPECT_EQ(runCli(command + " " + common(scanner)).status, 0) << command;
        // The simulator has read the command's last word, its unbind.
        while (true) {
            const uint64_t seen = scanner.counters().commands;
            if (unbinds() > unbindsBefore) break;
            ASSERT_TRUE(scanner.waitFor([&](const sim::SimulatorCounters& c) {
                return c.commands > seen;
            })) << command;
        }
        EXPECT_TRUE(scanner.mapping()) << command;
        const uint64_t sentAfter = scanner.counters().pointDatagramsSent;
        EXPECT_TRUE(scanner.waitFor([&](const sim::SimulatorCounters& c) {
            return c.pointDatagramsSent > sentAfter + 10;
        })) << command;
    }
    for (const sim::Command& c : scanner.commandsReceived()) {
        EXPECT_NE(c.kind, sim::Command::Kind::KillProc);
    }
    EXPECT_EQ(scanner.counters().runsStarted, 1u);
}

// A record command that finds the scanner mapping a run already says so with its own status and
// leaves the run alone; with --take-over it records that run (its name stored in the data folder
// by the command that was interrupted) and stops it.
TEST_F(CliTest, RecordLeavesARunInProgressAloneUnlessToldToTakeItOver) {
    options.autostart = true;
    sim::ScannerSimulator scanner(options);
    ASSERT_FALSE(scanner.start());
    const auto kills = [&] {
        return std::ranges::count(scanner.commandsReceived(), sim::Command::Kind::KillProc,
                                  &sim::Command::kind);
    };
    // A first bind starts the scanner's run, which then outlives the command.
    ASSERT_EQ(runCli("status " + common(scanner)).status, 0);
    ASSERT_TRUE(scanner.mapping());
    const Result left = runCli("record --duration 1 " + common(scanner));
    EXPECT_EQ(left.status, 11) << left.out;
    EXPECT_EQ(left.out, "");
    EXPECT_TRUE(scanner.mapping());
    EXPECT_EQ(kills(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "Json" / "data.json"));

    std::ofstream(dir / "settings.ini") << "[General]\nmobileSaveName=MT20240315-142501\n";
    const Result taken = runCli("record --take-over --duration 1 " + common(scanner));
    ASSERT_EQ(taken.status, 0) << taken.out;
    EXPECT_EQ(member(taken.out, "run"), "MT20240315-142501");
    EXPECT_GT(member(taken.out, "points_recorded").get<uint64_t>(), 0u);
    EXPECT_GE(kills(), 1);
    EXPECT_FALSE(scanner.mapping());
    EXPECT_EQ(scanner.counters().runsStarted, 1u);
}

TEST_F(CliTest, NoScannerIsNoBind) {
    const support::RefusingPort nobody;
    EXPECT_EQ(runCli("status --data-dir " + dir.string() + " " +
                     cli_test::scannerOptions(nobody.port(), appPorts) + " --wait-bind 1")
                  .status,
              3);
}

// The RTK settings from a file or standard input, seven lines in the command's order, so that
// the passwords do not show in the process list.
TEST_F(CliTest, RtkSettingsFromAFileOrStandardInput) {
    sim::ScannerSimulator scanner(options);
    ASSERT_FALSE(scanner.start());
    const std::string common = this->common(scanner);
    const std::filesystem::path fields = dir / "rtk.txt";
    struct Case {
        std::string text, source, password;
    };
    for (const Case& c :
         {Case{"home\npw1\ncaster\n2101\nMP\nuser\npw2\n", "--from-file " + fields.string(), "pw2"},
          Case{"home\r\npw1\r\ncaster\r\n2101\r\nMP\r\nuser\r\nsecret 3",
               "--stdin < " + fields.string(), "secret 3"}}) {
        std::ofstream(fields, std::ios::binary) << c.text;
        EXPECT_EQ(runCli("rtk set " + c.source + " " + common).status, 0) << c.source;
        const Result rtk = runCli("rtk get --show-passwords " + common);
        EXPECT_EQ(member(rtk.out, "mountPoint"), "MP");
        EXPECT_EQ(member(rtk.out, "password"), c.password);
    }
    std::ofstream(fields, std::ios::binary) << "home\npw1\ncaster\n2101\nMP\nuser\n";
    EXPECT_EQ(runCli("rtk set --from-file " + fields.string() + " " + common).status, 2);
    EXPECT_EQ(runCli("rtk set --from-file " + (dir / "none").string() + " " + common).status, 2);
    EXPECT_EQ(runCli("rtk set a b c d e f g --stdin " + common + " < " + fields.string()).status,
              2);
}

// A data folder the CLI cannot have: one another program holds is in use (6); one this user
// cannot write says so, and is no "in use".
TEST_F(CliTest, ADataFolderInUseOrNotWritable) {
    namespace fs = std::filesystem;
    using P = fs::perms;
    const support::RefusingPort nobody;
    const P readAndEnter = P::owner_read | P::owner_exec | P::group_read | P::group_exec |
                           P::others_read | P::others_exec;
    fs::permissions(dir.path(), readAndEnter | P::owner_write);
    const fs::path readOnly = dir / "read-only", held = dir / "held";
    fs::create_directory(readOnly);
    fs::permissions(readOnly, readAndEnter);
    fs::create_directory(held);
    const auto lock = InstanceLock::acquire(held.string(), nullptr);
    ASSERT_TRUE(lock);
    // Root writes where the permissions forbid it: the CLI then runs as the user nobody.
    const std::string asNobody =
        ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    struct Case {
        fs::path folder;
        std::string prefix;
        int status;
        std::string says;
    };
    const fs::path errors = dir / "errors.txt";
    for (const Case& c : {Case{readOnly, asNobody, 2, "cannot be written"},
                          Case{held, "", 6, "another instance is running"}}) {
        const Result r =
            runCli("status --data-dir " + c.folder.string() + " " +
                       cli_test::scannerOptions(nobody.port(), appPorts) + " --wait-bind 1",
                   errors.string(), c.prefix);
        EXPECT_EQ(r.status, c.status) << c.folder;
        EXPECT_NE(readFile(errors).find(c.says), std::string::npos) << readFile(errors);
    }
}

// Times past what a clock holds are usage errors, not a wait that ends at once.
TEST_F(CliTest, TimesOutOfRangeAreUsageErrors) {
    const support::RefusingPort nobody;
    const std::string common = "--data-dir " + dir.string() + " " +
                               cli_test::scannerOptions(nobody.port(), appPorts) + " ";
    for (const char* times :
         {"--duration 1e99 --wait-bind 1", "--duration inf --wait-bind 1", "--wait-bind 1e99",
          "--wait-bind inf", "--control-point-every 4.9", "--control-point-every inf"}) {
        EXPECT_EQ(runCli("record " + common + times).status, 2) << times;
    }
    EXPECT_EQ(runCli("status " + common + "--wait-bind 1e99").status, 2);
}

// A scripted survey: a control point every 5 s of the run, on the scanner as in the app.
TEST_F(CliTest, RecordSetsAControlPointEverySoManySeconds) {
    sim::ScannerSimulator scanner(options);
    ASSERT_FALSE(scanner.start());
    const Result r = runCli("record --duration 5.6 --control-point-every 5 " + common(scanner));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(member(r.out, "control_points"), nlohmann::json::array({"1"})) << r.out;
    EXPECT_EQ(scanner.controlPoints(), std::vector<int>{1});
}

}  // namespace
}  // namespace tervalo
