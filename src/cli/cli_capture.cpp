// tervalo-cli capture: everything the link exchanges with the scanner for a while, as a pcap
// file that packet tools open and the scanner simulator plays back.
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "cli/cli.hpp"

namespace tervalo::cli {

// Runs in two timed phases, the wait for the bind and then the recording, with the capture open
// across both. Once it has started, each way out has to go through stopCapture.
int capture(Session& s, const CliOptions& o) {
    link::PointCloudRenderer& link = s.scene().pointCloud;
    if (o.out.empty()) {
        std::cerr << "tervalo-cli: capture needs --out FILE.pcap\n";
        return Usage;
    }
    // Started before the bind, so that the capture holds the whole conversation.
    std::string error;
    if (!link.startCapture(o.out, &error)) {
        std::cerr << "tervalo-cli: capture: " << error << "\n";
        return Usage;
    }
    // Fractions of a millisecond are cut off: 2.5 s gives 2500.
    const auto limit = [](double seconds) {
        return std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
    };
    // An interrupt also ends the wait with false and leads to this exit.
    if (!s.runUntil([&] { return link.state().deviceBind == 1; }, limit(o.waitBind))) {
        link.stopCapture();
        std::cerr << "tervalo-cli: no bind with the scanner at "
                  << link.state().defaultIPString.get() << " within " << o.waitBind << " s\n";
        return NoBind;
    }
    const bool terminal = ::isatty(2) == 1;
    // The duration counts from the bind, so the file also holds the traffic from before this
    // moment.
    const auto started = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    int frames = 0;
    // The extra second lets the elapsed time end the loop rather than the limit. The result is
    // ignored: after an interrupt, what was captured so far is still closed and reported.
    s.runUntil([&] { return elapsed() >= o.duration; }, limit(o.duration + 1),
               [&] {
                   // At about 60 frames per second this refreshes the line some four times a
                   // second, and not at all when stderr is redirected.
                   if (!terminal || ++frames % 15 != 0) return;
                   const link::CaptureSummary p = link.capture().progress();
                   std::fprintf(stderr, "\rcapturing %6.1f s  %llu point datagrams, %llu dropped  ",
                                elapsed(), static_cast<unsigned long long>(p.datagrams[1]),
                                static_cast<unsigned long long>(p.dropped));
               });
    if (terminal) std::fputs("\n", stderr);
    const auto summary = link.stopCapture();
    if (!summary) return Failed;
    const auto& d = summary->datagrams;
    // Printed even after a write failure, with complete set to false, so a script gets the counts
    // along with the failing exit status. Dropped datagrams alone do not change the status.
    std::cout << "{\"out\":" << jsonString(summary->path) << ",\"seconds\":" << elapsed()
              << ",\"packets\":" << summary->packets << ",\"heartbeats\":" << d[0]
              << ",\"point_datagrams\":" << d[1] << ",\"poses\":" << d[2] << ",\"gnss\":" << d[3]
              << ",\"commands\":" << summary->commands << ",\"replies\":" << summary->replies
              << ",\"dropped\":" << summary->dropped
              << ",\"complete\":" << (summary->writeFailed ? "false" : "true") << "}\n";
    if (summary->writeFailed) {
        std::cerr << "tervalo-cli: capture: " << describe(*summary) << "\n";
        return Failed;
    }
    return Done;
}

}  // namespace tervalo::cli
