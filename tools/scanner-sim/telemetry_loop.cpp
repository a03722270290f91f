// The timed datagrams of ScannerSimulator, all on one thread: the heartbeat and the GNSS
// sentences while the app is reachable (bound, or a run still open), the pose while mapping,
// the foreign sender's datagrams, and the end of a run's saving phase.

#include <cmath>
#include <numbers>

#include "gnss_sentence.hpp"
#include "net/pose_datagram.hpp"
#include "scanner_simulator.hpp"

namespace tervalo::sim {

namespace {

using Clock = std::chrono::steady_clock;

// The walk's x and y are metres east and north of this point.
constexpr double OriginLatitude = 46.5;
constexpr double OriginLongitude = 7.5;
constexpr double OriginAltitude = 540;
// Holds for latitude as it is. For longitude fixAt multiplies it by the cosine of the origin's
// latitude, since meridians draw together away from the equator.
constexpr double MetresPerDegree = 111320;

// With SimulatorOptions::malformed: one bad datagram after every third heartbeat and GNSS
// sentence and every tenth pose, each time of the next kind in its list.
constexpr uint64_t MalformedBeatEvery = 3;
constexpr uint64_t MalformedPoseEvery = 10;
constexpr std::string_view MalformedBeats[] = {
    "3/1/45.5/59.6/12.3/1",       // a field short
    "3/1/hot/59.6/12.3/1/PCDOK",  // not a number
    "",
    "\xff\xfe\x01garbage",
};
constexpr std::string_view MalformedSentences[] = {
    "$GPGGA,120000.00,4630.0000,N,00730.0000,E,1,08,1.2,540.0,M,47.0,M,,*00",  // bad checksum
    "$GPGGA,1200",
    "",
    "\x01\x02\x03\xff",
};
constexpr size_t MalformedPoseSizes[] = {0, 12, 40, net::PoseDatagramSize - 1};

// What the foreign sender sends: plausible datagrams with values that give them away.
constexpr float ForeignCoordinate = -999;
constexpr std::string_view ForeignBeat = "9/2/99.9/1.0/1.0/0/PCDNOOK";

// Fires at most once per interval while active, the first time as soon as it becomes active.
struct Timer {
    explicit Timer(Clock::duration interval) : every(interval) {}

    Clock::duration every;
    // Empty while inactive, which also keeps the timer out of the wake-up search at the end of
    // telemetryLoop.
    std::optional<Clock::time_point> due;

    // Has to be called on every pass, inactive or not, because an inactive call is what clears due
    // and so makes the next activation fire at once.
    bool fire(Clock::time_point now, bool active) {
        if (!active) {
            due.reset();
            return false;
        }
        if (!due) due = now;
        if (now < *due) return false;
        *due += every;
        // Stepping from the old due time keeps the pace when a pass runs a little late. If a whole
        // interval was missed, the schedule restarts from now, so missed turns are not sent in a
        // burst. With a 1 s interval due at 10.0, firing at 10.3 gives 11.0 next, but firing at
        // 12.5 gives 13.5.
        if (*due <= now) due = now + every;
        return true;
    }
};

// Copies the text, so a temporary string may be passed in and the bytes can wait in the send
// queue.
std::vector<std::byte> bytesOf(std::string_view text) {
    const auto bytes = std::as_bytes(std::span(text));
    return {bytes.begin(), bytes.end()};
}

std::vector<std::byte> poseDatagram(const SourcePose& at, uint32_t label) {
    // The rotation goes out as a quaternion about the z axis, which takes half the heading in
    // radians: a heading of pi/2 gives about 0.707 for both z and w.
    const float half = at.heading / 2;
    const net::ScannerPose pose{at.position.x,  at.position.y,  at.position.z, 0, 0,
                                std::sin(half), std::cos(half), label};
    const auto bytes = net::encodePoseDatagram(pose);
    return {bytes.begin(), bytes.end()};
}

double utcSecondsOfDay() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // 90000 s since the epoch becomes 3600, which is 01:00:00 UTC.
    return std::fmod(std::chrono::duration<double>(now).count(), 86400.0);
}

GnssFix fixAt(const glm::vec3& position, int quality) {
    GnssFix fix;
    fix.utcSeconds = utcSecondsOfDay();
    // Flat-earth conversion, good for a walk near the origin: 100 m north adds about 0.000898
    // degrees of latitude, 100 m east about 0.001305 degrees of longitude.
    fix.latitude = OriginLatitude + position.y / MetresPerDegree;
    fix.longitude =
        OriginLongitude +
        position.x / (MetresPerDegree * std::cos(OriginLatitude * std::numbers::pi / 180));
    fix.altitude = OriginAltitude + position.z;
    fix.quality = quality;
    fix.satellites = quality == 1 ? 9 : 16;
    fix.hdop = quality == 1 ? 1.2 : quality == 5 ? 0.9 : 0.7;
    fix.geoidSeparation = 47.0;
    return fix;
}

}  // namespace

// Each pass holds mutex_ while it decides what is due and queues it, then either releases the lock
// to send or sleeps until the next due time. The lock matters for walk_ and the app's address,
// which streamLoop uses from its own thread.
void ScannerSimulator::telemetryLoop() {
    Timer heartbeat{options_.heartbeatInterval};
    Timer gnss{options_.gnssInterval};
    Timer pose{std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1 / options_.poseRate))};
    Timer foreign{std::chrono::seconds(1)};
    uint64_t lastBind = 0, beats = 0, sentences = 0, poses = 0, failures = 0;
    uint32_t label = 0;
    GeorefReceiver georefReceiver(options_.georef, options_.seed);  // georeference

    // The destination is fixed when the datagram is queued, so a bind during sending affects only
    // later ones. The counter goes up only if the send succeeds.
    struct Outgoing {
        net::UdpSocket* socket;
        net::Endpoint to;
        std::vector<std::byte> bytes;
        uint64_t SimulatorCounters::*counter;
    };
    std::vector<Outgoing> out;
    // Reads appAddress_, so call it only with mutex_ held.
    const auto malformed = [&](std::vector<std::byte> bytes, uint16_t port) {
        out.push_back(
            {&udp_, {appAddress_, port}, std::move(bytes), &SimulatorCounters::malformedSent});
    };

    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // The steady clock itself, not the options' stream clock, so a test clock does not move
        // these timers.
        const Clock::time_point now = Clock::now();
        settle(now);
        if (bindCount_ != lastBind) {
            lastBind = bindCount_;
            heartbeat.due.reset();  // the first heartbeat goes right after the bind
        }
        // A stallHeartbeatAfter of zero turns this off. Only the heartbeat falls silent; the other
        // datagrams go on.
        const bool stalled = options_.stallHeartbeatAfter.count() > 0 && firstBindAt_ &&
                             now >= *firstBindAt_ + options_.stallHeartbeatAfter;
        const uint32_t app = appAddress_;

        if (heartbeat.fire(now, reachable() && !stalled)) {
            out.push_back({&udp_,
                           {app, heartbeatPort_},
                           bytesOf(heartbeatText(status(now))),
                           &SimulatorCounters::heartbeatsSent});
            if (options_.malformed && ++beats % MalformedBeatEvery == 0) {
                // The 3rd heartbeat picks entry 1, the 6th entry 2, the 12th entry 0. The 4 is the
                // length of the list, here and for the sentences and pose sizes below, so change
                // both together.
                malformed(bytesOf(MalformedBeats[beats / MalformedBeatEvery % 4]), heartbeatPort_);
            }
        }
        if (gnss.fire(now, reachable() && options_.gnss)) {
            const int quality = fixQualityAt(now - startedAt_, options_.gnssFixPeriod);
            if (!options_.georef.enabled) {
                out.push_back({&udp_,
                               {app, gnssPort_},
                               bytesOf(ggaSentence(fixAt(walk_.position, quality))),
                               &SimulatorCounters::gnssSent});
            } else if (auto s =
                           georefReceiver.sentence(walk_.position, quality, utcSecondsOfDay())) {
                out.push_back({&udp_, {app, gnssPort_}, bytesOf(*s), &SimulatorCounters::gnssSent});
            }
            if (options_.malformed && ++sentences % MalformedBeatEvery == 0) {
                malformed(bytesOf(MalformedSentences[sentences / MalformedBeatEvery % 4]),
                          gnssPort_);
            }
        }
        if (pose.fire(now, phase_ == Phase::Mapping && app != 0)) {
            out.push_back({&udp_,
                           {app, posePort_},
                           poseDatagram(walk_, label++),
                           &SimulatorCounters::posesSent});
            if (options_.malformed && ++poses % MalformedPoseEvery == 0) {
                const size_t size = MalformedPoseSizes[poses / MalformedPoseEvery % 4];
                malformed(std::vector<std::byte>(size, std::byte{0x5a}), posePort_);
            }
        }
        // Not tied to mapping or to the gnss option, so foreign points, poses and sentences arrive
        // even when the scanner sends none of its own.
        if (foreign.fire(now, reachable() && foreign_.isOpen())) {
            const glm::vec3 marker(ForeignCoordinate);
            std::vector<net::ScannerPoint> points(16,
                                                  {marker.x, marker.y, marker.z, 255, 0, 255, 255});
            const auto add = [&](uint16_t port, std::vector<std::byte> bytes) {
                out.push_back(
                    {&foreign_, {app, port}, std::move(bytes), &SimulatorCounters::foreignSent});
            };
            add(pointPort_, net::encodePointDatagram(points));
            add(posePort_, poseDatagram({marker, 0}, 0));
            add(heartbeatPort_, bytesOf(ForeignBeat));
            // 100 km west and south of the origin, about 45.602 N 6.195 E, far from the walk.
            add(gnssPort_, bytesOf(ggaSentence(fixAt(glm::vec3(-1e5f, -1e5f, 0), 4))));
        }

        if (!out.empty()) {
            // Sending and logging happen unlocked, so a slow send does not hold up the threads
            // that need mutex_.
            lock.unlock();
            for (const Outgoing& o : out) {
                int error = 0;
                if (o.socket->sendTo(o.bytes, o.to, &error)) {
                    count(o.counter);
                } else if (failures++ % 100 == 0) {
                    log_("datagram to port " + std::to_string(o.to.port) +
                         " not sent: " + net::errorText(error) + " (every 100th failure logged)");
                }
            }
            out.clear();
            lock.lock();
            continue;  // what changed while sending is seen before waiting
        }

        std::optional<Clock::time_point> wake;
        for (const Timer* t : {&heartbeat, &gnss, &pose, &foreign}) {
            if (t->due && (!wake || *t->due < *wake)) wake = t->due;
        }
        // Wakes the loop when saving is over, even if no timer is due by then, so that settle runs
        // on time.
        if (phase_ == Phase::Saving && (!wake || savingUntil_ < *wake)) wake = savingUntil_;
        if (wake) {
            cv_.wait_until(lock, *wake);
        } else {
            // Nothing is timed, so only a notification ends this wait. streamLoop waits on the
            // same cv_, so a state change must notify all waiters. A spurious wake-up is harmless,
            // as the next pass works everything out again.
            cv_.wait(lock);
        }
    }
}

}  // namespace tervalo::sim
