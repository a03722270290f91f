// The cloud upload over loopback: `tervalo-cli upload` (the app's upload, its Qt Network client
// streaming the run from disk) against a plain `curl` multipart upload of the same point file,
// both to one tervalo-cloud on 127.0.0.1. Each upload is a process of its own, timed from its
// start to its exit, so both sides pay their start-up; the CLI also checks first and sends the
// path record file, as the app does. Its peak resident memory (from wait4) is measured for a
// small run and for the large one: it stays flat when the file is streamed, not read whole.
// The service's stored copies are removed after each upload, so the disk holds at most one.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.hpp"

extern char** environ;

namespace tervalo::bench {
namespace {

namespace fs = std::filesystem;

const char* const Usage =
    R"(bench_upload: tervalo-cli upload against curl, to tervalo-cloud on loopback.
  --size-mb N   the run's point record file in MiB (default 1024; --quick 64)
  --small-mb N  the small run whose peak memory the large run's is compared with (default 16)
  --reps N      timed uploads of each, the median kept (default 3; --quick 1)
  --dir DIR     folder for the run and the service's storage (default: $TMPDIR or /tmp)
  --quick       small sizes, for a smoke run
)";

struct Ended {
    double seconds = 0;
    int status = -1;
    long peakRssKb = 0;
};

// Runs the program with its output to `log`, and waits for it.
Ended run(const std::vector<std::string>& args, const std::string& log) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const auto start = Clock::now();
    pid_t pid = -1;
    Ended e;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return e;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    e.seconds = secondsSince(start);
    e.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    e.peakRssKb = usage.ru_maxrss;
    return e;
}

void writeFile(const std::string& path, uint64_t bytes) {
    std::ofstream out(path, std::ios::binary);
    std::vector<char> chunk(1 << 20);
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 131 + (i >> 9));
    for (uint64_t done = 0; done < bytes; done += chunk.size()) {
        out.write(chunk.data(),
                  static_cast<std::streamsize>(std::min<uint64_t>(chunk.size(), bytes - done)));
    }
    if (!out) throw std::runtime_error("cannot write " + path);
}

// tervalo-cloud on a port the system picks, stopped with the object.
class Cloud {
public:
    explicit Cloud(const std::string& dir) : data_(dir + "/cloud") {
        const std::string ports = dir + "/cloud.ports";
        std::vector<std::string> args = {TERVALO_CLOUD, "--data-dir",  data_,          "--port",
                                         "0",           "--no-viewer", "--ports-file", ports};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The ports file takes its name once the service listens.
        for (int i = 0; i < 1000 && !fs::exists(ports); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::ifstream in(ports);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("api=", 0) == 0) port_ = std::stoi(line.substr(4));
        }
    }
    ~Cloud() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    int port() const { return port_; }
    // Drops what the service stored, so the next upload is stored anew and the disk stays free.
    void forget() const {
        std::error_code ec;
        for (const char* folder : {"/record", "/pathRecord"}) {
            for (const auto& f : fs::directory_iterator(data_ + folder, ec))
                fs::remove(f.path(), ec);
        }
    }

private:
    std::string data_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace
}  // namespace tervalo::bench

int main(int argc, char** argv) {
    using namespace tervalo::bench;
    Options options(argc, argv, Usage);
    const bool quick = options.flag("--quick");
    const uint64_t sizeMb = options.integer("--size-mb", quick ? 64 : 1024);
    const uint64_t smallMb = options.integer("--small-mb", 16);
    const int reps = static_cast<int>(options.integer("--reps", quick ? 1 : 3));
    const std::string parent = options.text("--dir", "");
    options.finish();

    TempDir dir(parent);
    const std::string app = dir.path() + "/app";
    fs::create_directories(app + "/record");
    fs::create_directories(app + "/pathRecord");
    const std::string log = dir.path() + "/bench.log";
    const std::string big = app + "/record/large";
    writeFile(big, sizeMb << 20);
    writeFile(app + "/pathRecord/large", 32 * 20000);
    writeFile(app + "/record/small", smallMb << 20);
    writeFile(app + "/pathRecord/small", 32 * 20000);

    const Cloud cloud(dir.path());
    if (!cloud.port()) {
        std::cerr << "bench_upload: tervalo-cloud did not start\n";
        return 1;
    }
    const std::string port = std::to_string(cloud.port());
    const auto cli = [&](const std::string& name) {
        Ended e = run({TERVALO_CLI, "upload", name, "--data-dir", app, "--cloud-host", "127.0.0.1",
                       "--cloud-port", port},
                      log);
        cloud.forget();
        return e;
    };
    int status = 0;
    std::vector<double> cliSeconds, curlSeconds;
    long peakSmall = 0, peakLarge = 0;
    for (int i = 0; i < reps; ++i) {
        const Ended small = cli("small");
        const Ended ours = cli("large");
        // The same file as the same form part, with no "Expect: 100-continue" pause.
        const Ended curl = run(
            {"/usr/bin/curl", "-s", "-S", "-f", "-o", "/dev/null", "-H", "Expect:", "-F",
             "vidFile=@" + big + ";filename=ts_bench-0_large" + ";type=application/octet-stream",
             "http://127.0.0.1:" + port + "/upload/"},
            log);
        cloud.forget();
        for (const Ended* e : {&small, &ours, &curl}) {
            if (e->status != 0) {
                std::cerr << "bench_upload: an upload failed (status " << e->status << "); see "
                          << log << "\n";
                status = 1;
            }
        }
        cliSeconds.push_back(ours.seconds);
        curlSeconds.push_back(curl.seconds);
        peakSmall = std::max(peakSmall, small.peakRssKb);
        peakLarge = std::max(peakLarge, ours.peakRssKb);
        std::cout << "rep " << i + 1 << ": tervalo-cli " << fixed(ours.seconds, 2) << " s, curl "
                  << fixed(curl.seconds, 2) << " s, peak RSS " << peakLarge / 1024 << " MiB\n";
    }
    if (status) {
        std::ifstream in(log);
        std::cerr << in.rdbuf();
        return status;
    }
    const double mb = static_cast<double>(sizeMb);
    const double ours = mb / median(cliSeconds), theirs = mb / median(curlSeconds);
    const std::string size = std::to_string(sizeMb) + " MiB run";
    const std::string figures[] = {
        "figure: cloud upload throughput, " + size + " = " + fixed(ours, 0) +
            " MiB/s (baseline curl multipart upload = " + fixed(theirs, 0) + " MiB/s, ratio " +
            fixed(ours / theirs, 2) + ")",
        "figure: cloud upload peak RSS, " + size + " = " + fixed(peakLarge / 1024.0, 1) +
            " MiB (baseline " + std::to_string(smallMb) +
            " MiB run = " + fixed(peakSmall / 1024.0, 1) + " MiB, ratio " +
            fixed(static_cast<double>(peakLarge) / peakSmall, 2) + ")",
    };
    std::cout << "\n";
    for (const std::string& f : figures) std::cout << f << "\n";
    return 0;
}
