// tervalo-cloud: the cloud service the app uploads runs to, with a web viewer for them.

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string_view>
#include <vector>

#include "cloud_service.hpp"
#include "command_line.hpp"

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
        service.stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tervalo-cloud: %s\n", e.what());
        return 1;
    }
    return 0;
}
