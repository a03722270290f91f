/*
 * Serves GGA and RMC sentences of a walking phone to TCP clients. Starting opens the listener and
 * runs two threads: one accepts connections into the client list, the other works out the fix from
 * the time walked at each interval and sends the same two lines to every client. The mutex guards
 * the list, and the sender gives it up only while it waits. Stopping joins both threads before the
 * clients are closed.
 */
#include "nmea_output.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <numbers>

#include "net/ports_file.hpp"
#include "procedural_scene.hpp"

namespace tervalo::sim {

namespace {

// The walk's x and y are metres east and north of the same point as the scanner's GNSS stream.
constexpr double OriginLatitude = 46.5;
constexpr double OriginLongitude = 7.5;
constexpr double OriginAltitude = 540;
// Metres in a degree of latitude, treating the earth as flat around the origin. A degree of
// longitude is shorter by the cosine of the latitude: about 76600 m at 46.5 degrees.
constexpr double MetresPerDegree = 111320;
constexpr double KnotsPerMetreSecond = 1.943844;

// Rounds to whole ten-thousandths of a minute, 600000 to the degree, before splitting, so the
// minutes never show 60. 7.5 with three degree digits gives 4500000, then 7 and 30, hence
// "00730.0000". The sign is left to the caller.
std::string degreesMinutes(double degrees, int degreeDigits) {
    const auto tenThousandths = static_cast<long long>(std::llround(std::abs(degrees) * 600000));
    char out[32];
    std::snprintf(out, sizeof out, "%0*lld%02lld.%04lld", degreeDigits, tenThousandths / 600000,
                  tenThousandths % 600000 / 10000, tenThousandths % 10000);
    return out;
}

std::string withChecksum(const std::string& body) {
    unsigned checksum = 0;
    for (const char c : body) checksum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", checksum);
    return "$" + body + tail;
}

}  // namespace

// The time of day comes from the fix but the date from `when`, so the caller must take both from
// the same instant, as the send loop does.
std::string rmcSentence(const GnssFix& f, double knots, double courseDegrees,
                        std::chrono::system_clock::time_point when) {
    const auto centiseconds = static_cast<long long>(std::llround(f.utcSeconds * 100)) % 8640000;
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    // Fills a local struct, where gmtime would use storage shared between threads. tm_mon counts
    // from 0 and tm_year from 1900, hence the + 1 and the % 100 below.
    gmtime_r(&t, &utc);
    char text[96];
    std::snprintf(text, sizeof text, "%02lld%02lld%02lld.%02lld", centiseconds / 360000,
                  centiseconds / 6000 % 60, centiseconds / 100 % 60, centiseconds % 100);
    std::string body = "GPRMC," + std::string(text) + ",A," + degreesMinutes(f.latitude, 2) +
                       (f.latitude < 0 ? ",S," : ",N,") + degreesMinutes(f.longitude, 3) +
                       (f.longitude < 0 ? ",W," : ",E,");
    // The buffer can be reused, because the time it held has already been copied into body.
    std::snprintf(text, sizeof text, "%.2f,%.1f,%02d%02d%02d,,,A", knots, courseDegrees,
                  utc.tm_mday, utc.tm_mon + 1, utc.tm_year % 100);
    return withChecksum(body + text);
}

// Leaves utcSeconds at 0; the send loop fills it in, as only the caller knows the wall-clock time.
GnssFix phoneFixAt(const ProceduralScene& scene, double seconds) {
    const glm::vec3 p = scene.positionAt(seconds);
    GnssFix fix;
    fix.latitude = OriginLatitude + p.y / MetresPerDegree;
    fix.longitude = OriginLongitude +
                    p.x / (MetresPerDegree * std::cos(OriginLatitude * std::numbers::pi / 180));
    fix.altitude = OriginAltitude + p.z;
    fix.quality = 1;
    fix.satellites = 11;
    fix.hdop = 0.9;
    fix.geoidSeparation = 47.0;
    return fix;
}

NmeaOutput::NmeaOutput(NmeaOutputOptions options) : options_(std::move(options)) {}

NmeaOutput::~NmeaOutput() { stop(); }

// Meant for one run per object: stop sets stopping_ and nothing clears it, so threads started
// after that would leave their loops at once.
std::optional<std::string> NmeaOutput::start() {
    // The offset applies only to a chosen port; port 0 stays 0 so that the system still picks. The
    // sum is unsigned, so 65000 + 1000 is seen as 66000 and refused instead of wrapping to 16
    // bits.
    const unsigned port = unsigned{options_.port} + (options_.port ? options_.portOffset : 0);
    if (port > 65535) return "the NMEA port plus the offset exceeds 65535";
    const auto at = net::Endpoint::parse(options_.address, static_cast<uint16_t>(port));
    if (!at) return "the NMEA output's address is not an IPv4 address: " + options_.address;
    int error = 0;
    if (!listener_.listen(*at, &error)) {
        return "cannot listen for NMEA clients on " + options_.address + ":" +
               std::to_string(port) + ": error " + std::to_string(error);
    }
    // Written after listening, since a port picked by the system is known only then, and before
    // the threads start, so a failure here leaves none to join.
    if (!options_.portsFile.empty()) {
        if (auto failed =
                net::writePortsFile(options_.portsFile, {{"nmea", listener_.localPort()}})) {
            return failed;
        }
    }
    // The scene and the start time must be set before the threads exist, because the send loop
    // reads them and nothing writes them later.
    scene_ = std::make_shared<const ProceduralScene>(options_.seed);
    startedAt_ = std::chrono::steady_clock::now();
    acceptThread_ = std::jthread([this] { acceptLoop(); });
    sendThread_ = std::jthread([this] { sendLoop(); });
    if (!options_.quiet) {
        std::printf("NMEA output on %s:%u\n", options_.address.c_str(),
                    unsigned{listener_.localPort()});
        std::fflush(stdout);
    }
    return std::nullopt;
}

void NmeaOutput::stop() {
    // Only the first call does the work, so an explicit stop followed by the destructor is fine.
    // The joinable checks cover an object whose start failed or was never called.
    if (stopping_.exchange(true)) return;
    listener_.shutdown();
    cv_.notify_all();
    if (acceptThread_.joinable()) acceptThread_.join();
    if (sendThread_.joinable()) sendThread_.join();
    // Closed only after the accept thread has ended, which uses the listener until then.
    listener_.close();
    std::lock_guard lock(mutex_);
    for (auto& client : clients_) client->close();
    clients_.clear();
}

void NmeaOutput::acceptLoop() {
    while (!stopping_) {
        std::optional<net::TcpStream> client = listener_.accept();
        if (!client) {
            if (stopping_) return;
            // Pauses after a failed accept so that a lasting error does not spin the thread.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        std::lock_guard lock(mutex_);
        clients_.push_back(std::make_unique<net::TcpStream>(std::move(*client)));
        cv_.notify_all();
    }
}

void NmeaOutput::sendLoop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // Without clients nothing is computed or counted, but the walk goes on, since its position
        // follows from the time since the start.
        if (!clients_.empty()) {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt_)
                    .count() +
                options_.leadSeconds;
            const auto now = std::chrono::system_clock::now();
            GnssFix fix = phoneFixAt(*scene_, seconds);
            fix.utcSeconds =
                std::fmod(std::chrono::duration<double>(now.time_since_epoch()).count(), 86400.0);
            // Course and speed from where the phone is a second later.
            const GnssFix ahead = phoneFixAt(*scene_, seconds + 1);
            // Undoes the scaling of phoneFixAt. The two fixes are one second apart, so the metres
            // moved are also metres per second.
            const double north = (ahead.latitude - fix.latitude) * MetresPerDegree;
            const double east = (ahead.longitude - fix.longitude) * MetresPerDegree *
                                std::cos(OriginLatitude * std::numbers::pi / 180);
            // With east first, the angle runs clockwise from north: due east gives 90, and due
            // west gives -90, which becomes 270.
            double course = std::atan2(east, north) * 180 / std::numbers::pi;
            if (course < 0) course += 360;
            const std::string lines =
                ggaSentence(fix) + "\r\n" +
                rmcSentence(fix, std::hypot(north, east) * KnotsPerMetreSecond, course, now) +
                "\r\n";
            // A client whose send fails is closed and dropped; the others still get this round's
            // lines.
            std::erase_if(clients_, [&](const std::unique_ptr<net::TcpStream>& client) {
                if (client->send(lines)) return false;
                client->close();
                return true;
            });
            // Counts the two sentences of a round once, however many clients received them.
            sent_ += 2;
        }
        // Gives up the mutex while waiting, which is when the accept thread can add a client; that
        // client is served in the next round.
        cv_.wait_for(lock, options_.interval, [this] { return stopping_.load(); });
    }
}

}  // namespace tervalo::sim
