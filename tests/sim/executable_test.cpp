// The command-line program: exit codes, --quit-after and a clean exit on SIGTERM.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "sim_test_support.hpp"
#include "temp_dir.hpp"

namespace tervalo::sim {
namespace {

// Runs the simulator with its output thrown away; SIGTERM after terminateAfter when given.
// Returns the exit code, or -1 when it did not exit normally within ten seconds.
int runSimulator(std::vector<std::string> args,
                 std::chrono::milliseconds terminateAfter = std::chrono::milliseconds(0)) {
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
    if (terminateAfter.count() > 0) {
        std::this_thread::sleep_for(terminateAfter);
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
    EXPECT_EQ(runSimulator({"--command-port", "0", "--autostart"}, std::chrono::milliseconds(300)),
              0);
}

}  // namespace
}  // namespace tervalo::sim
