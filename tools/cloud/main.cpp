// tervalo-cloud: the cloud service the app uploads runs to, with a web viewer for them.

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "cloud_service.hpp"
#include "command_line.hpp"

namespace {
constexpr int StopGraceSeconds = 5;
}

#ifndef TERVALO_CLOUD_WEB_DIR
#define TERVALO_CLOUD_WEB_DIR "web"
#endif

int main(int argc, char** argv) {
    using namespace tervalo::cloud;
    std::vector<std::string_view> args(argv + 1, argv + argc);
    const CommandLine line = parseCommandLine(args, TERVALO_CLOUD_WEB_DIR);
    if (line.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (!line.error.empty()) {
        std::fprintf(stderr, "tervalo-cloud: %s\n", line.error.c_str());
        return 2;
    }
    // The signals are taken by sigwait below, on this thread only: the servers' threads,
    // started after this, inherit the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    try {
        CloudService service(line.config, stdout);
        if (!line.config.portsFile.empty()) {
            const std::string tmp = line.config.portsFile + ".tmp";
            std::ofstream(tmp) << "api=" << service.apiPort() << "\nviewer=" << service.viewerPort()
                               << "\n";
            if (std::rename(tmp.c_str(), line.config.portsFile.c_str()) != 0) {
                std::fprintf(stderr, "tervalo-cloud: cannot write %s\n",
                             line.config.portsFile.c_str());
                return 1;
            }
        }
        std::printf("[CloudLog] serving %s: API on http://%s:%d/", line.config.dataDir.c_str(),
                    line.config.bindAddress.c_str(), service.apiPort());
        if (service.viewerPort() != 0) {
            std::printf(", viewer on https://%s:%d/viewer/", line.config.bindAddress.c_str(),
                        service.viewerPort());
        }
        std::printf("\n");
        std::fflush(stdout);
        int signal = 0;
        sigwait(&signals, &signal);
        std::printf("[CloudLog] stopping on signal %d\n", signal);
        std::fflush(stdout);
        // A request whose client has gone quiet holds its thread until its read times out: after
        // a grace period the process ends without it. Nothing is lost: an upload becomes a
        // stored file only once whole, and the next start removes its temporary file.
        std::mutex mutex;
        std::condition_variable done;
        bool stopped = false;
        std::thread stopper([&] {
            service.stop();
            std::lock_guard lock(mutex);
            stopped = true;
            done.notify_all();
        });
        std::unique_lock lock(mutex);
        if (!done.wait_for(lock, std::chrono::seconds(StopGraceSeconds), [&] { return stopped; })) {
            std::printf("[CloudLog] requests still running after %d s are cut off\n",
                        StopGraceSeconds);
            std::fflush(stdout);
            std::_Exit(0);
        }
        lock.unlock();
        stopper.join();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tervalo-cloud: %s\n", e.what());
        return 1;
    }
    return 0;
}
