#include "command_line.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace tervalo::sim {

namespace {

template <typename T>
std::optional<T> parseNumber(std::string_view text) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string usageText() {
    return R"(usage: tervalo-scanner-sim [options]
Plays a handheld scanner on loopback: the command server with its whole vocabulary, heartbeats,
GNSS sentences, and the point and pose streams while mapping.
Link:
  --address ADDR             the scanner's address (default 127.0.0.2)
  --app-address ADDR         send to ADDR instead of the command connection's peer
  --allow-non-loopback       allow addresses outside 127.0.0.0/8
  --port-offset N            added to every port (default 0)
  --command-port N           command server port (default 8001; 0 picks a free one)
  --point-port N             the app's point port (default 8000)
  --heartbeat-port N         the app's heartbeat port (default 30021)
  --pose-port N              the app's pose port (default 9000)
  --gnss-port N              the app's GNSS port (default 9002)
  --ports-file FILE          write the command server's port there once it listens
                             ("command=N"; with --command-port 0 the system picks it)
  --app-ports-file FILE      at each bind, read the app's ports from FILE as the app writes
                             them (its --ports-file); the port options serve for the rest
  --heartbeat-interval MS    time between heartbeats (default 1000)
  --reply-gap MS             least time between two replies (default 30)
Streams:
  --rate POINTS_PER_SECOND   point rate while mapping (default 300000)
  --points-per-datagram N    1 to 4092 (default 4092)
  --pose-rate HZ             poses per second while mapping (default 10)
  --no-gnss                  no GGA sentences (otherwise one a second while bound)
  --gnss-fix-period S        seconds per step of the fix cycle GPS, RTK float, RTK fixed
                             (default 20)
  --autostart                start mapping as soon as the app binds
  --max-points N             stop streaming after N points in total
  --seed N                   seed of the procedural scene and of the drops (default 1)
  --cloud FILE               play a .pcd, .ply or .xyz scan instead of the procedural scene
The scanner:
  --model NAME               orbisk, kestra or any other name (default orbisk)
  --firmware VERSION         firmware version it reports (default 2.1.5)
  --sensor N                 heartbeat sensor code; 6 and more: sub-camera attached (default 5)
  --sd-status N              heartbeat SD card status; odd: usable card (default 1)
  --cpu-temp C               CPU temperature (default 45.5)
  --disk-size G              card size in gigabytes (default 59.6)
  --disk-used G              used at start (default 12.3)
  --disk-fill-rate G         gigabytes filled per minute of mapping (default 0.5)
  --album N                  N runs from earlier sessions on the card (plotx_001, ...)
  --saving-time S            seconds a stopped run takes to save (default 1.5)
  --photo-fails              answer sub-camera shots with InsERR instead of InsOK
  --sony-shot                answer external camera options with sonyShot
Faults:
  --drop-fraction F          leave out this fraction of the point datagrams (0 to 1)
  --close-command-after S    close the command connection S seconds after the first bind
  --stall-heartbeat-after S  stop the heartbeat S seconds after the first bind
  --malformed                mix short and garbled point, pose, heartbeat and GNSS datagrams in
  --foreign-sender ADDR      also send datagrams the app must refuse from ADDR (in 127.0.0.0/8)
Replay:
  --replay FILE.pcap         play a capture back as the scanner instead of simulating: its
                             datagrams to the app's ports, its replies to the app's commands
                             (the link options above apply; the others do not)
  --speed X                  times the capture's pace (default 1)
  --max                      as fast as possible, in the capture's order
Program:
  --quit-after SECONDS       exit after this long
  --quiet                    no log lines
  --benchmark SECONDS        time the scene generator on one core and exit
  --help                     this text
Exit codes: 0 done, 1 network failure, 2 bad option or unreadable cloud file.
)";
}

CommandLine parseCommandLine(std::span<const std::string_view> args) {
    CommandLine result;
    SimulatorOptions& o = result.options;
    for (size_t i = 0; i < args.size() && result.error.empty() && !result.help; ++i) {
        std::string_view name = args[i];
        std::optional<std::string_view> inlineValue;
        if (const size_t eq = name.find('='); name.starts_with("--") && eq != name.npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const auto flag = [&](bool& target) {
            if (inlineValue) {
                result.error = std::string(name) + " takes no value";
            } else {
                target = true;
            }
        };
        const auto value = [&]() -> std::optional<std::string_view> {
            if (inlineValue) return inlineValue;
            if (i + 1 < args.size()) return args[++i];
            result.error = std::string(name) + " needs a value";
            return std::nullopt;
        };
        const auto text = [&](std::string& target) {
            if (const auto v = value()) target = std::string(*v);
        };
        const auto number = [&]<typename T>(T& target, T lo, T hi) {
            const auto v = value();
            if (!v) return;
            const auto parsed = parseNumber<T>(*v);
            if (!parsed || !(*parsed >= lo && *parsed <= hi)) {
                result.error = std::string(name) + ": '" + std::string(*v) + "' is not valid here";
            } else {
                target = *parsed;
            }
        };
        const auto milliseconds = [&](std::chrono::milliseconds& target, long long lo,
                                      long long hi) {
            long long ms = target.count();
            number(ms, lo, hi);
            target = std::chrono::milliseconds(ms);
        };
        const auto seconds = [&](std::chrono::milliseconds& target, double lo, double hi) {
            double s = static_cast<double>(target.count()) / 1000;
            number(s, lo, hi);
            target = std::chrono::milliseconds(std::llround(s * 1000));
        };
        const uint16_t maxPort = 65535;
        if (name == "--help" || name == "-h") {
            result.help = true;
        } else if (name == "--address") {
            text(o.address);
        } else if (name == "--app-address") {
            text(o.appAddress);
        } else if (name == "--allow-non-loopback") {
            flag(o.allowNonLoopback);
        } else if (name == "--port-offset") {
            number(o.portOffset, uint16_t{0}, maxPort);
        } else if (name == "--command-port") {
            number(o.commandPort, uint16_t{0}, maxPort);
        } else if (name == "--point-port") {
            number(o.pointPort, uint16_t{1}, maxPort);
        } else if (name == "--heartbeat-port") {
            number(o.heartbeatPort, uint16_t{1}, maxPort);
        } else if (name == "--pose-port") {
            number(o.posePort, uint16_t{1}, maxPort);
        } else if (name == "--gnss-port") {
            number(o.gnssPort, uint16_t{1}, maxPort);
        } else if (name == "--ports-file") {
            text(o.portsFile);
        } else if (name == "--app-ports-file") {
            text(o.appPortsFile);
        } else if (name == "--heartbeat-interval") {
            milliseconds(o.heartbeatInterval, 1, 3'600'000);
        } else if (name == "--reply-gap") {
            milliseconds(o.replyGap, 0, 10'000);
        } else if (name == "--pose-rate") {
            number(o.poseRate, 0.01, 1000.0);
        } else if (name == "--no-gnss") {
            bool off = false;
            flag(off);
            if (off) o.gnss = false;
        } else if (name == "--gnss-fix-period") {
            seconds(o.gnssFixPeriod, 0.001, 86400.0);
        } else if (name == "--model") {
            text(o.model);
        } else if (name == "--firmware") {
            text(o.firmware);
        } else if (name == "--sensor") {
            number(o.sensor, 0, 99);
        } else if (name == "--sd-status") {
            number(o.sdStatus, 0, 99);
        } else if (name == "--cpu-temp") {
            number(o.cpuTemperature, -100.0, 200.0);
        } else if (name == "--disk-size") {
            number(o.diskSizeG, 0.0, 1e6);
        } else if (name == "--disk-used") {
            number(o.diskUsedG, 0.0, 1e6);
        } else if (name == "--disk-fill-rate") {
            number(o.diskFillRateG, 0.0, 1e6);
        } else if (name == "--album") {
            number(o.album, size_t{0}, size_t{100000});
        } else if (name == "--saving-time") {
            seconds(o.savingTime, 0.0, 3600.0);
        } else if (name == "--photo-fails") {
            flag(o.photoFails);
        } else if (name == "--sony-shot") {
            flag(o.sonyShot);
        } else if (name == "--drop-fraction") {
            number(o.dropFraction, 0.0, 1.0);
        } else if (name == "--close-command-after") {
            seconds(o.closeCommandAfter, 0.001, 1e6);
        } else if (name == "--stall-heartbeat-after") {
            seconds(o.stallHeartbeatAfter, 0.001, 1e6);
        } else if (name == "--malformed") {
            flag(o.malformed);
        } else if (name == "--foreign-sender") {
            text(o.foreignSender);
        } else if (name == "--rate") {
            number(o.rate, 1.0, 1e9);
        } else if (name == "--points-per-datagram") {
            number(o.pointsPerDatagram, size_t{1}, net::MaxPointsPerDatagram);
        } else if (name == "--autostart") {
            flag(o.autostart);
        } else if (name == "--max-points") {
            number(o.maxPoints, uint64_t{1}, std::numeric_limits<uint64_t>::max());
        } else if (name == "--seed") {
            number(o.seed, uint64_t{0}, std::numeric_limits<uint64_t>::max());
        } else if (name == "--cloud") {
            text(o.cloudFile);
        } else if (name == "--replay") {
            text(o.replayFile);
        } else if (name == "--speed") {
            number(o.replaySpeed, 0.001, 1000.0);
        } else if (name == "--max") {
            flag(o.replayMax);
        } else if (name == "--quit-after") {
            number(result.quitAfterSeconds, 0.001, 1e7);
        } else if (name == "--quiet") {
            flag(o.quiet);
        } else if (name == "--benchmark") {
            number(result.benchmarkSeconds, 0.001, 3600.0);
        } else {
            result.error = "unknown option " + std::string(name);
        }
    }
    if (result.error.empty() && !result.help) result.error = validateOptions(o);
    return result;
}

}  // namespace tervalo::sim
