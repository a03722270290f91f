#include "command_line.hpp"

#include <cmath>
#include <limits>
#include <optional>

#include "common/option_reader.hpp"

namespace tervalo::sim {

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
    using Refusal = std::optional<std::string>;
    CommandLine result;
    SimulatorOptions& o = result.options;
    OptionReader reader({.inlineValues = true});
    const auto flag = [&](const char* name, bool& target) {
        reader.flag(name, [&target] { target = true; });
    };
    const auto text = [&](const char* name, std::string& target) { reader.text(name, target); };
    // A number from lo to hi, turned into the option's value by `take`.
    const auto ranged = [&]<typename T>(const char* name, T lo, T hi, auto take) {
        reader.value(name, [name, lo, hi, take](const std::string& v) -> Refusal {
            const auto parsed = wholeNumber<T>(v);
            if (!parsed || !(*parsed >= lo && *parsed <= hi)) {
                return std::string(name) + ": '" + v + "' is not valid here";
            }
            take(*parsed);
            return std::nullopt;
        });
    };
    const auto number = [&]<typename T>(const char* name, T& target, T lo, T hi) {
        ranged(name, lo, hi, [&target](T value) { target = value; });
    };
    const auto milliseconds = [&](const char* name, std::chrono::milliseconds& target, long long lo,
                                  long long hi) {
        ranged(name, lo, hi, [&target](long long ms) { target = std::chrono::milliseconds(ms); });
    };
    const auto seconds = [&](const char* name, std::chrono::milliseconds& target, double lo,
                             double hi) {
        ranged(name, lo, hi,
               [&target](double s) { target = std::chrono::milliseconds(std::llround(s * 1000)); });
    };
    const uint16_t maxPort = 65535;
    const auto help = [&] { result.help = true; };
    reader.finalFlag("--help", help).finalFlag("-h", help);
    text("--address", o.address);
    text("--app-address", o.appAddress);
    flag("--allow-non-loopback", o.allowNonLoopback);
    number("--port-offset", o.portOffset, uint16_t{0}, maxPort);
    number("--command-port", o.commandPort, uint16_t{0}, maxPort);
    number("--point-port", o.pointPort, uint16_t{1}, maxPort);
    number("--heartbeat-port", o.heartbeatPort, uint16_t{1}, maxPort);
    number("--pose-port", o.posePort, uint16_t{1}, maxPort);
    number("--gnss-port", o.gnssPort, uint16_t{1}, maxPort);
    milliseconds("--heartbeat-interval", o.heartbeatInterval, 1, 3'600'000);
    milliseconds("--reply-gap", o.replyGap, 0, 10'000);
    number("--pose-rate", o.poseRate, 0.01, 1000.0);
    reader.flag("--no-gnss", [&o] { o.gnss = false; });
    seconds("--gnss-fix-period", o.gnssFixPeriod, 0.001, 86400.0);
    text("--model", o.model);
    text("--firmware", o.firmware);
    number("--sensor", o.sensor, 0, 99);
    number("--sd-status", o.sdStatus, 0, 99);
    number("--cpu-temp", o.cpuTemperature, -100.0, 200.0);
    number("--disk-size", o.diskSizeG, 0.0, 1e6);
    number("--disk-used", o.diskUsedG, 0.0, 1e6);
    number("--disk-fill-rate", o.diskFillRateG, 0.0, 1e6);
    number("--album", o.album, size_t{0}, size_t{100000});
    seconds("--saving-time", o.savingTime, 0.0, 3600.0);
    flag("--photo-fails", o.photoFails);
    flag("--sony-shot", o.sonyShot);
    number("--drop-fraction", o.dropFraction, 0.0, 1.0);
    seconds("--close-command-after", o.closeCommandAfter, 0.001, 1e6);
    seconds("--stall-heartbeat-after", o.stallHeartbeatAfter, 0.001, 1e6);
    flag("--malformed", o.malformed);
    text("--foreign-sender", o.foreignSender);
    number("--rate", o.rate, 1.0, 1e9);
    number("--points-per-datagram", o.pointsPerDatagram, size_t{1}, net::MaxPointsPerDatagram);
    flag("--autostart", o.autostart);
    number("--max-points", o.maxPoints, uint64_t{1}, std::numeric_limits<uint64_t>::max());
    number("--seed", o.seed, uint64_t{0}, std::numeric_limits<uint64_t>::max());
    text("--cloud", o.cloudFile);
    text("--replay", o.replayFile);
    number("--speed", o.replaySpeed, 0.001, 1000.0);
    flag("--max", o.replayMax);
    number("--quit-after", result.quitAfterSeconds, 0.001, 1e7);
    flag("--quiet", o.quiet);
    number("--benchmark", result.benchmarkSeconds, 0.001, 3600.0);
    if (auto refusal = reader.read(args)) result.error = *refusal;
    if (result.error.empty() && !result.help) result.error = validateOptions(o);
    return result;
}

}  // namespace tervalo::sim
