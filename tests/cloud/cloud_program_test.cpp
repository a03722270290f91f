#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cloud_fixture.hpp"

namespace tervalo::cloud {
namespace {

// tervalo-cloud as a process: started with its arguments, its output in a file.
class Program {
public:
    Program(const std::vector<std::string>& args, const std::string& output) {
        pid_ = ::fork();
        if (pid_ == 0) {
            std::vector<char*> argv{const_cast<char*>(TERVALO_CLOUD_PATH)};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            std::freopen(output.c_str(), "w", stdout);
            std::freopen(output.c_str(), "a", stderr);
            ::execv(TERVALO_CLOUD_PATH, argv.data());
            ::_exit(127);
        }
    }
    ~Program() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    void signal(int s) const { ::kill(pid_, s); }
    // The exit status, waiting at most `seconds`; nothing when it still runs.
    std::optional<int> wait(int seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!status_ && std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));  // polling, no timing
            }
        }
        return status_;
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

std::optional<int> apiPortFrom(const std::string& portsFile, Program& program) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        std::ifstream in(portsFile);
        std::string line;
        if (std::getline(in, line) && line.starts_with("api=")) return std::stoi(line.substr(4));
        if (program.wait(0)) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // polling, no timing
    }
    return std::nullopt;
}

TEST(CloudProgram, HelpAndRefusedArguments) {
    support::TempDir temp("tervalo-cloud-program");
    const std::string out = (temp / "out").string();
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{"--help"}, 0},
        {{}, 2},
        {{"--data-dir", temp.string(), "--no-viewer", "--port", "70000"}, 2},
        {{"--data-dir", temp.string()}, 2},  // a viewer without a certificate
        {{"--data-dir", temp.string(), "--no-viewer", "--bind", "203.0.113.300"}, 1},
    };
    for (const Case& c : cases) {
        Program program(c.args, out);
        EXPECT_EQ(program.wait(20), c.status) << (c.args.empty() ? "" : c.args[0]);
    }
}

TEST(CloudProgram, StopsPromptlyDuringAnUploadAndStoresNothingOfIt) {
    support::TempDir temp("tervalo-cloud-program");
    const std::string data = (temp / "data").string();
    const std::string ports = (temp / "ports").string();
    const std::vector<std::string> args = {"--data-dir", data,           "--no-viewer", "--port",
                                           "0",          "--ports-file", ports};
    Program program(args, (temp / "out").string());
    const auto port = apiPortFrom(ports, program);
    ASSERT_TRUE(port);

    // An upload that sends its head and part of its file, then goes quiet with the connection
    // open, as a phone that walked out of the Wi-Fi.
    const std::string file(200000, 'x');
    const std::string body =
        "--b\r\nContent-Disposition: form-data; name=\"vidFile\"; filename=\"ts_abc_run\"\r\n\r\n" +
        file + "\r\n--b--\r\n";
    const std::string request =
        "POST /upload/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; "
        "boundary=b\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, 100000);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(*port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    // The upload is under way once its temporary file exists.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::filesystem::is_empty(data + "/tmp") && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
    }
    ASSERT_FALSE(std::filesystem::is_empty(data + "/tmp"));

    // Whether the service is still reading the bytes sent or already waiting for more, the stop
    // ends the upload (at its next bytes, or after the grace period) without storing it.
    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(20), 0) << "the stop does not wait for the upload's read to time out";
    ::close(fd);
    EXPECT_FALSE(std::filesystem::exists(data + "/record/ts_abc_run"));

    // The next start removes what the cut upload left.
    std::filesystem::remove(ports);
    Program again(args, (temp / "out2").string());
    ASSERT_TRUE(apiPortFrom(ports, again));
    EXPECT_TRUE(std::filesystem::is_empty(data + "/tmp"));
    again.signal(SIGTERM);
    EXPECT_EQ(again.wait(20), 0);
}

}  // namespace
}  // namespace tervalo::cloud
