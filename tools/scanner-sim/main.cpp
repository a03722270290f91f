// tervalo-scanner-sim: plays the scanner side of the link on loopback for development and tests.

#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "capture_replay.hpp"
#include "command_line.hpp"
#include "procedural_scene.hpp"
#include "scene_generator.hpp"

namespace {

using namespace tervalo;

// Times the scene generator alone, on this thread, with the default rate's walk.
int benchmark(const sim::SimulatorOptions& options, double seconds) {
    using Clock = std::chrono::steady_clock;
    auto scene = std::make_shared<const sim::ProceduralScene>(options.seed);
    sim::SceneGenerator generator(scene, options.seed, options.rate);
    std::vector<net::ScannerPoint> points(options.pointsPerDatagram);
    uint64_t total = 0;
    float checksum = 0;  // keeps the work from being optimised away
    const Clock::time_point start = Clock::now();
    const auto limit = std::chrono::duration<double>(seconds);
    Clock::duration elapsed{};
    // The clock is read once per batch, and the reading that ends the loop is kept, so the rate
    // below covers exactly the batches that were counted.
    while ((elapsed = Clock::now() - start) < limit) {
        total += generator.next(points);
        checksum += points[0].x;
    }
    const double s = std::chrono::duration<double>(elapsed).count();
    std::printf(
        "generated %llu points in %.2f s: %.2f M points/s (walked %.0f s of the path; %g)\n",
        static_cast<unsigned long long>(total), s, static_cast<double>(total) / s / 1e6,
        generator.elapsedSeconds(), static_cast<double>(checksum != 0));
    return 0;
}

// Plays a capture back until it is done and the app has left, a signal, or --quit-after.
int replay(const sim::CommandLine& line, const sigset_t& signals) {
    sim::CaptureReplay replay(line.options);
    if (const auto failure = replay.start()) {
        std::fprintf(stderr, "tervalo-scanner-sim: %s\n", failure->message.c_str());
        // Exit status 1 means a network failure; other start failures give 2, the same as a bad
        // command line.
        return failure->kind == sim::StartFailure::Kind::Network ? 1 : 2;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const auto quitAfter = std::chrono::duration<double>(line.quitAfterSeconds);
    while (!replay.finished()) {
        // The wait doubles as the loop's sleep: with no signal it times out after 50 ms, and the
        // finish and the time limit are looked at again.
        const timespec tick{0, 50'000'000};
        const int signal = sigtimedwait(&signals, nullptr, &tick);
        if (signal == SIGINT || signal == SIGTERM) break;
        // A limit of 0 means no limit.
        if (line.quitAfterSeconds > 0 && Clock::now() - start >= quitAfter) break;
    }
    replay.stop();
    std::fputs(replay.report().text().c_str(), stdout);
    return 0;
}

}  // namespace

// Help, command-line errors and the benchmark return before any signal is blocked, so an interrupt
// still acts on the benchmark in the usual way. After that either a capture is replayed or the
// live simulator runs, with the NMEA output beside it if enabled, until a signal or the time
// limit.
int main(int argc, char** argv) {
    // The views point into argv, which lives as long as the program, so nothing is copied.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const sim::CommandLine line = sim::parseCommandLine(args);
    if (line.help) {
        std::fputs(sim::usageText().c_str(), stdout);
        return 0;
    }
    if (!line.error.empty()) {
        std::fprintf(stderr, "tervalo-scanner-sim: %s\n(see --help)\n", line.error.c_str());
        return 2;
    }
    if (line.benchmarkSeconds > 0) return benchmark(line.options, line.benchmarkSeconds);

    // Blocked before any thread starts, so every thread inherits the mask and only the wait
    // below sees the signals.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    if (!line.options.replayFile.empty()) return replay(line, signals);

    sim::ScannerSimulator simulator(line.options);
    if (const auto failure = simulator.start()) {
        std::fprintf(stderr, "tervalo-scanner-sim: %s\n", failure->message.c_str());
        return failure->kind == sim::StartFailure::Kind::Network ? 1 : 2;
    }

    // The phone's NMEA output, beside the scanner.
    std::optional<sim::NmeaOutput> nmea;
    // The address, port offset, seed and quiet setting come from the simulator's options,
    // overriding whatever the NMEA options hold. Sharing the seed matters because the phone's path
    // is built from it.
    if (line.nmea.enabled) {
        sim::NmeaOutputOptions nmeaOptions = line.nmea;
        nmeaOptions.address = line.options.address;
        nmeaOptions.portOffset = line.options.portOffset;
        nmeaOptions.seed = line.options.seed;
        nmeaOptions.quiet = line.options.quiet;
        // Built in place, because the output can be neither copied nor moved.
        nmea.emplace(nmeaOptions);
        if (const auto failure = nmea->start()) {
            std::fprintf(stderr, "tervalo-scanner-sim: %s\n", failure->c_str());
            // The simulator is already running here, so it is stopped before leaving with an
            // error.
            simulator.stop();
            return 1;
        }
    }

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const auto quitAfter = std::chrono::duration<double>(line.quitAfterSeconds);
    while (true) {
        // Wakes ten times a second to test the time limit; a signal ends the wait at once.
        const timespec tick{0, 100'000'000};
        const int signal = sigtimedwait(&signals, nullptr, &tick);
        if (signal == SIGINT || signal == SIGTERM) break;
        if (line.quitAfterSeconds > 0 && Clock::now() - start >= quitAfter) break;
    }
    // Stopped in the reverse order of starting.
    if (nmea) nmea->stop();
    simulator.stop();
    return 0;
}
