// tervalo-cli upload of a simulated run to a real tervalo-cloud on loopback: the files the
// service stores are the run's, byte for byte, and the ends of an upload are the app's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "cli_run.hpp"
#include "net/ports_file.hpp"
#include "refusing_port.hpp"
#include "scanner_simulator.hpp"
#include "temp_dir.hpp"

namespace tervalo {
namespace {

namespace fs = std::filesystem;
using cli_test::member;
using cli_test::readFile;
using cli_test::runCli;

// tervalo-cloud as a process of its own, its API on a port the system picks.
class CloudProcess {
public:
    explicit CloudProcess(const fs::path& dir) : data_(dir / "cloud") {
        const fs::path portsFile = dir / "cloud.ports";
        std::vector<std::string> args = {
            TERVALO_CLOUD, "--data-dir",  data_.string(), "--port",
            "0",           "--no-viewer", "--ports-file", portsFile.string()};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string log = (dir / "cloud.log").string();
        pid_ = ::fork();
        if (pid_ == 0) {
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, 1);
            ::dup2(out, 2);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        // The ports file takes its name once the service listens.
        for (int waited = 0; waited < 1000 && !fs::exists(portsFile); ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const auto ports = net::readPortsFile(portsFile.string());
        if (ports && ports->count("api")) port_ = ports->at("api");
    }
    ~CloudProcess() {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    uint16_t port() const { return port_; }
    fs::path stored(const std::string& folder, const std::string& name) const {
        return data_ / folder / name;
    }

private:
    fs::path data_;
    pid_t pid_ = -1;
    uint16_t port_ = 0;
};

TEST(CloudUploadEndToEnd, ASimulatedRunReachesTheServiceWhole) {
    const support::TempDir dir{"tervalo-cloud-e2e"};
    const fs::path appPorts = dir / "app.ports";
    sim::SimulatorOptions options;
    options.commandPort = 0;
    options.appPortsFile = appPorts.string();
    options.quiet = true;
    options.savingTime = std::chrono::milliseconds(200);
    sim::ScannerSimulator scanner(options);
    ASSERT_FALSE(scanner.start());
    const std::string data = " --data-dir " + dir.string();
    const auto recorded =
        runCli("record --duration 2 --name plot7" + data + " " +
               cli_test::scannerOptions(scanner.commandPort(), appPorts) + " --wait-bind 10");
    ASSERT_EQ(recorded.status, 0) << recorded.out;
    scanner.stop();
    const std::string run = member(recorded.out, "run").get<std::string>();
    ASSERT_GT(fs::file_size(dir / "pathRecord" / run), 0u);

    const CloudProcess cloud(dir.path());
    ASSERT_NE(cloud.port(), 0) << readFile(dir / "cloud.log");
    const std::string service =
        " --cloud-host 127.0.0.1 --cloud-port " + std::to_string(cloud.port());
    const auto up = runCli("upload " + run + data + service);
    ASSERT_EQ(up.status, 0) << up.out << readFile(dir / "cloud.log");
    EXPECT_EQ(member(up.out, "outcome"), "uploaded");
    // The link names the stored run: "ts_" + this computer's identifier + "_" + the run.
    const std::string link = member(up.out, "link").get<std::string>();
    const std::string prefix = "https://127.0.0.1/viewer/?load=data/ts_";
    ASSERT_EQ(link.rfind(prefix, 0), 0u) << link;
    const std::string cloudName = link.substr(link.find("ts_"));
    EXPECT_EQ(cloudName.substr(cloudName.size() - run.size() - 1), "_" + run);
    EXPECT_TRUE(readFile(cloud.stored("record", cloudName)) == readFile(dir / "record" / run));
    EXPECT_TRUE(readFile(cloud.stored("pathRecord", cloudName)) ==
                readFile(dir / "pathRecord" / run));
    // The GNSS sentences recorded with the run go with its path.
    ASSERT_TRUE(fs::exists(dir / "nmeaRecord" / run));
    EXPECT_TRUE(readFile(cloud.stored("nmeaRecord", cloudName)) ==
                readFile(dir / "nmeaRecord" / run));

    // Again: the service has it, nothing is sent, the same link.
    const auto again = runCli("upload " + run + data + service + " --viewer-port 8443");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(member(again.out, "outcome"), "already there");
    EXPECT_EQ(member(again.out, "link"), "https://127.0.0.1:8443/viewer/?load=data/" + cloudName);

    // A run without its path: the points go up, the end says the path did not.
    fs::copy_file(dir / "record" / run, dir / "record" / "nopath");
    const auto pointsOnly = runCli("upload nopath" + data + service);
    EXPECT_EQ(pointsOnly.status, 10) << pointsOnly.out;
    EXPECT_EQ(member(pointsOnly.out, "outcome"), "points uploaded, path failed");

    // No service: a failure, and no link.
    const support::RefusingPort closed("127.0.0.1");
    const auto refused = runCli("upload " + run + data + " --cloud-host 127.0.0.1 --cloud-port " +
                                std::to_string(closed.port()));
    EXPECT_EQ(refused.status, 9);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(runCli("upload" + data).status, 2);
    EXPECT_EQ(runCli("upload no-such-run" + data + service).status, 2);
}

}  // namespace
}  // namespace tervalo
