// The point stream of ScannerSimulator: while a run is on, datagrams go to the app last bound
// (bound still or not) on an absolute schedule (datagram k leaves when the points before it are
// due at the rate), so the pace does not drift however long the run, whatever the time spent
// generating. The schedule runs on the options' stream clock.

#include <cmath>

#include "point_source.hpp"
#include "random.hpp"
#include "scanner_simulator.hpp"

namespace tervalo::sim {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto ReportEvery = std::chrono::seconds(5);
// Further behind than this, the stream stops trying to catch up and restarts its schedule.
constexpr auto MaxLag = std::chrono::seconds(1);

// With SimulatorOptions::malformed, one datagram too short to hold a point follows every tenth.
constexpr uint64_t MalformedEvery = 10;
constexpr size_t MalformedSizes[] = {0, 1, 20, net::MinPointDatagram - 1};

}  // namespace

void ScannerSimulator::streamLoop() {
    std::vector<net::ScannerPoint> points(options_.pointsPerDatagram);
    std::unique_ptr<PointSource> source;
    uint64_t sourceRun = 0;
    bool sourceDone = false;
    // Drops are drawn from their own sequence, so they do not change the points of a seed.
    Random drops(options_.seed ^ 0x64726f7073ULL);
    uint64_t datagrams = 0;

    bool scheduled = false;  // false: the next datagram goes now and starts a new schedule
    Clock::time_point anchor;
    uint64_t pointsSinceAnchor = 0;
    const double nanosPerPoint = 1e9 / options_.rate;

    StreamClock& clock = *streamClock_;
    Clock::time_point reportStart = clock.now();
    uint64_t reportPoints = 0;
    uint64_t failedSends = 0;

    while (true) {
        net::Endpoint to;
        {
            std::unique_lock lock(mutex_);
            const auto ready = [&] {
                return stopping_ || (phase_ == Phase::Mapping && appAddress_ != 0 &&
                                     !(sourceRun == runCount_ && sourceDone));
            };
            if (!ready()) {
                scheduled = false;
                cv_.wait(lock, ready);
            }
            if (stopping_) return;
            if (sourceRun != runCount_) {
                sourceRun = runCount_;
                source = makeSource();
                sourceDone = false;
                scheduled = false;
                reportStart = clock.now();
                reportPoints = 0;
            }
        }

        size_t want = points.size();
        if (options_.maxPoints > 0) {
            const uint64_t sent = pointsSent();
            want = sent >= options_.maxPoints
                       ? 0
                       : static_cast<size_t>(std::min<uint64_t>(want, options_.maxPoints - sent));
        }
        const size_t n = want > 0 ? source->next(std::span(points.data(), want)) : 0;
        if (n == 0) {
            sourceDone = true;
            log_(want == 0 ? "max points reached: streaming stopped"
                           : "every point of the cloud was sent: streaming stopped");
            continue;
        }
        const std::vector<std::byte> datagram =
            net::encodePointDatagram(std::span<const net::ScannerPoint>(points.data(), n));

        if (!scheduled) {
            anchor = clock.now();
            pointsSinceAnchor = 0;
            scheduled = true;
        }
        const auto due = anchor + std::chrono::nanoseconds(std::llround(
                                      static_cast<double>(pointsSinceAnchor) * nanosPerPoint));
        {
            // Waiting on the condition lets KILLPROC or stop() cut the wait short; the datagram
            // in hand is then dropped, as a scanner drops what it cannot send.
            std::unique_lock lock(mutex_);
            const bool interrupted = clock.waitUntil(lock, cv_, due, [&] {
                return stopping_ || phase_ != Phase::Mapping || runCount_ != sourceRun;
            });
            if (interrupted) continue;
            walk_ = source->pose();
            to = net::Endpoint{appAddress_, pointPort_};  // a new bind may have moved the app
        }
        pointsSinceAnchor += n;
        if (options_.dropFraction > 0 && drops.unitDouble() < options_.dropFraction) {
            count(&SimulatorCounters::datagramsDropped);
            continue;
        }
        int error = 0;
        if (udp_.sendTo(datagram, to, &error)) {
            {
                const std::lock_guard lock(countersMutex_);
                counters_.pointsSent += n;
                ++counters_.pointDatagramsSent;
            }
            countersCv_.notify_all();
            reportPoints += n;
            if (options_.onDatagramSent) options_.onDatagramSent(datagram);
        } else if (failedSends++ == 0) {
            log_("point datagram not sent: " + net::errorText(error));
        }
        if (options_.malformed && ++datagrams % MalformedEvery == 0) {
            const size_t size = MalformedSizes[datagrams / MalformedEvery % 4];
            const std::vector<std::byte> junk(size, std::byte{0xa5});
            if (udp_.sendTo(junk, to)) count(&SimulatorCounters::malformedSent);
        }

        const Clock::time_point now = clock.now();
        if (now - due > MaxLag) {
            log_("stream fell behind its schedule: restarting it");
            scheduled = false;
        }
        if (now - reportStart >= ReportEvery) {
            const double seconds = std::chrono::duration<double>(now - reportStart).count();
            log_("streaming " +
                 std::to_string(std::llround(static_cast<double>(reportPoints) / seconds)) +
                 " points/s, " + std::to_string(pointsSent()) + " sent in total" +
                 (failedSends ? ", " + std::to_string(failedSends) + " datagrams failed" : ""));
            reportStart = now;
            reportPoints = 0;
            failedSends = 0;
        }
    }
}

}  // namespace tervalo::sim
