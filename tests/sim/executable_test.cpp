// The command-line program: exit codes, --quit-after and a clean exit on SIGTERM.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net/ports_file.hpp"
#include "net/socket.hpp"
#include "sim_test_support.hpp"
#include "temp_dir.hpp"

namespace tervalo::sim {
namespace {

// Whether the file appears within ten seconds.
bool appears(const std::filesystem::path& file) {
    for (int waited = 0; waited < 1000; ++waited) {
        if (std::filesystem::exists(file)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Runs the simulator with its output thrown away; with a ports file, once the file says that
// the simulator listens, calls whileListening and sends SIGTERM. Returns the exit code, or -1
// when it did not exit normally within ten seconds.
int runSimulator(std::vector<std::string> args, const std::filesystem::path& portsFile = {},
                 const std::function<void()>& whileListening = {}) {
    if (!portsFile.empty()) args.insert(args.end(), {"--ports-file", portsFile.string()});
    args.insert(args.begin(), TERVALO_SCANNER_SIM_PATH);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (!portsFile.empty()) {
        if (appears(portsFile) && whileListening) whileListening();
        EXPECT_TRUE(std::filesystem::exists(portsFile));
        ::kill(child, SIGTERM);
    }
    int status = 0;
    for (int waited = 0; waited < 1000; ++waited) {
        if (::waitpid(child, &status, WNOHANG) == child) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return -1;
}

TEST(SimProgram, ExitCodes) {
    const support::TempDir dir;
    const std::string broken = dir.write("broken.ply", "ply\nformat ascii 1.0\n").string();
    const struct {
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {{"--help"}, 0},
        {{"--command-port", "0", "--quit-after", "0.2"}, 0},
        {{"--bogus"}, 2},
        {{"--address", "192.168.0.10", "--command-port", "0"}, 2},
        {{"--foreign-sender", "10.0.0.3", "--command-port", "0"}, 2},
        {{"--cloud", broken, "--command-port", "0"}, 2},
        {{"--cloud", dir.write("empty.pcd", "").string(), "--command-port", "0"}, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(runSimulator(c.args), c.code) << c.args[0];
}

TEST(SimProgram, ExitsCleanlyOnSigterm) {
    const support::TempDir dir;
    EXPECT_EQ(runSimulator({"--command-port", "0", "--autostart"}, dir / "sim.ports"), 0);
}

// With --command-port 0 the system picks the port, and the ports file names it.
TEST(SimProgram, ThePortsFileNamesThePortItListensOn) {
    const support::TempDir dir;
    const auto file = dir / "sim.ports";
    EXPECT_EQ(runSimulator({"--command-port", "0"}, file,
                           [&] {
                               const auto ports = net::readPortsFile(file.string());
                               ASSERT_TRUE(ports);
                               ASSERT_EQ(ports->size(), 1u);
                               const uint16_t port = ports->at("command");
                               EXPECT_NE(port, 0);
                               net::TcpStream app;
                               EXPECT_TRUE(app.connect(*net::Endpoint::parse("127.0.0.2", port)));
                           }),
              0);
}

}  // namespace
}  // namespace tervalo::sim
