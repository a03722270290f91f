#include "command_line.hpp"

#include <cmath>
#include <limits>
#include <optional>

#include "common/option_reader.hpp"
#include "georef_gnss.hpp"

namespace tervalo::sim {

namespace {

// Declares every option of the simulator: what it writes into `line` and how its help reads.
void declareOptions(OptionReader& reader, CommandLine& line) {
    using Refusal = std::optional<std::string>;
    SimulatorOptions& o = line.options;
    const auto flag = [&](const char* name, bool& target, const char* help) {
        reader.flag(name, [&target] { target = true; }, {"", help});
    };
    const auto text = [&](const char* name, std::string& target, OptionHelp help) {
        reader.text(name, target, std::move(help));
    };
    // A number from lo to hi, turned into the option's value by `take`.
    const auto ranged = [&]<typename T>(const char* name, T lo, T hi, auto take, OptionHelp help) {
        reader.value(
            name,
            [name, lo, hi, take](const std::string& v) -> Refusal {
                const auto parsed = wholeNumber<T>(v);
                if (!parsed || !(*parsed >= lo && *parsed <= hi)) {
                    return std::string(name) + ": '" + v + "' is not valid here";
                }
                take(*parsed);
                return std::nullopt;
            },
            std::move(help));
    };
    const auto number = [&]<typename T>(const char* name, T& target, T lo, T hi, OptionHelp help) {
        ranged(
            name, lo, hi, [&target](T value) { target = value; }, std::move(help));
    };
    const auto milliseconds = [&](const char* name, std::chrono::milliseconds& target, long long lo,
                                  long long hi, OptionHelp help) {
        ranged(
            name, lo, hi, [&target](long long ms) { target = std::chrono::milliseconds(ms); },
            std::move(help));
    };
    const auto seconds = [&](const char* name, std::chrono::milliseconds& target, double lo,
                             double hi, OptionHelp help) {
        ranged(
            name, lo, hi,
            [&target](double s) { target = std::chrono::milliseconds(std::llround(s * 1000)); },
            std::move(help));
    };
    const uint16_t maxPort = 65535;

    reader.heading("Link:");
    text("--address", o.address, {"ADDR", "the scanner's address (default 127.0.0.2)"});
    text("--app-address", o.appAddress,
         {"ADDR", "send to ADDR instead of the command connection's peer"});
    flag("--allow-non-loopback", o.allowNonLoopback, "allow addresses outside 127.0.0.0/8");
    number("--port-offset", o.portOffset, uint16_t{0}, maxPort,
           {"N", "added to every port (default 0)"});
    number("--command-port", o.commandPort, uint16_t{0}, maxPort,
           {"N", "command server port (default 8001; 0 picks a free one)"});
    number("--point-port", o.pointPort, uint16_t{1}, maxPort,
           {"N", "the app's point port (default 8000)"});
    number("--heartbeat-port", o.heartbeatPort, uint16_t{1}, maxPort,
           {"N", "the app's heartbeat port (default 30021)"});
    number("--pose-port", o.posePort, uint16_t{1}, maxPort,
           {"N", "the app's pose port (default 9000)"});
    number("--gnss-port", o.gnssPort, uint16_t{1}, maxPort,
           {"N", "the app's GNSS port (default 9002)"});
    text("--ports-file", o.portsFile,
         {"FILE",
          "write the command server's port there once it listens\n"
          "(\"command=N\"; with --command-port 0 the system picks it)"});
    text("--app-ports-file", o.appPortsFile,
         {"FILE",
          "at each bind, read the app's ports from FILE as the app writes\n"
          "them (its --ports-file); the port options serve for the rest"});
    milliseconds("--heartbeat-interval", o.heartbeatInterval, 1, 3'600'000,
                 {"MS", "time between heartbeats (default 1000)"});
    milliseconds("--reply-gap", o.replyGap, 0, 10'000,
                 {"MS", "least time between two replies (default 30)"});

    reader.heading("Streams:");
    number("--rate", o.rate, 1.0, 1e9,
           {"POINTS_PER_SECOND", "point rate while mapping (default 300000)"});
    number("--points-per-datagram", o.pointsPerDatagram, size_t{1}, net::MaxPointsPerDatagram,
           {"N", "1 to 4092 (default 4092)"});
    number("--pose-rate", o.poseRate, 0.01, 1000.0,
           {"HZ", "poses per second while mapping (default 10)"});
    reader.flag("--no-gnss", [&o] { o.gnss = false; },
                {"", "no GGA sentences (otherwise one a second while bound)"});
    // Georeference: survey receivers send up to 20 fixes a second.
    seconds("--gnss-interval", o.gnssInterval, 0.005, 3600.0,
            {"S", "seconds between two GGA sentences (default 1)"});
    seconds("--gnss-fix-period", o.gnssFixPeriod, 0.001, 86400.0,
            {"S", "seconds per step of the fix cycle GPS, RTK float, RTK fixed\n(default 20)"});
    flag("--autostart", o.autostart, "start mapping as soon as the app binds");
    number("--max-points", o.maxPoints, uint64_t{1}, std::numeric_limits<uint64_t>::max(),
           {"N", "stop streaming after N points in total"});
    number("--seed", o.seed, uint64_t{0}, std::numeric_limits<uint64_t>::max(),
           {"N", "seed of the procedural scene and of the drops (default 1)"});
    text("--cloud", o.cloudFile,
         {"FILE", "play a .pcd, .ply or .xyz scan instead of the procedural scene"});

    declareGeorefOptions(reader, o.georef);  // georeference

    // The phone's NMEA output.
    ranged("--nmea-port", uint16_t{0}, maxPort,
           [&line](uint16_t port) {
               line.nmea.enabled = true;
               line.nmea.port = port;
           },
           {"N",
            "also serve the phone's position as NMEA (GGA, RMC) over TCP on\n"
            "port N of the scanner's address, along the walking path (0 picks)"});
    text("--nmea-ports-file", line.nmea.portsFile,
         {"FILE", "write the NMEA port there once it listens (\"nmea=N\")"});
    milliseconds("--nmea-interval", line.nmea.interval, 1, 3'600'000,
                 {"MS", "time between two NMEA fixes (default 1000)"});
    number("--nmea-lead", line.nmea.leadSeconds, 0.0, 1e6,
           {"S", "the phone starts S seconds along the walking path (default 0)"});

    reader.heading("The scanner:");
    text("--model", o.model, {"NAME", "orbisk, kestra or any other name (default orbisk)"});
    text("--firmware", o.firmware, {"VERSION", "firmware version it reports (default 2.1.5)"});
    number("--sensor", o.sensor, 0, 99,
           {"N", "heartbeat sensor code; 6 and more: sub-camera attached (default 5)"});
    number("--sd-status", o.sdStatus, 0, 99,
           {"N", "heartbeat SD card status; odd: usable card (default 1)"});
    number("--cpu-temp", o.cpuTemperature, -100.0, 200.0, {"C", "CPU temperature (default 45.5)"});
    number("--disk-size", o.diskSizeG, 0.0, 1e6, {"G", "card size in gigabytes (default 59.6)"});
    number("--disk-used", o.diskUsedG, 0.0, 1e6, {"G", "used at start (default 12.3)"});
    number("--disk-fill-rate", o.diskFillRateG, 0.0, 1e6,
           {"G", "gigabytes filled per minute of mapping (default 0.5)"});
    number("--album", o.album, size_t{0}, size_t{100000},
           {"N", "N runs from earlier sessions on the card (plotx_001, ...)"});
    seconds("--saving-time", o.savingTime, 0.0, 3600.0,
            {"S", "seconds a stopped run takes to save (default 1.5)"});
    flag("--photo-fails", o.photoFails, "answer sub-camera shots with InsERR instead of InsOK");
    flag("--sony-shot", o.sonyShot, "answer external camera options with sonyShot");
    // Field survey.
    text("--rtk-settings", o.rtkSettings,
         {"TEXT", "the RTK settings held at start: seven fields joined by \"/\""});

    reader.heading("Faults:");
    number("--drop-fraction", o.dropFraction, 0.0, 1.0,
           {"F", "leave out this fraction of the point datagrams (0 to 1)"});
    seconds("--close-command-after", o.closeCommandAfter, 0.001, 1e6,
            {"S", "close the command connection S seconds after the first bind"});
    seconds("--stall-heartbeat-after", o.stallHeartbeatAfter, 0.001, 1e6,
            {"S", "stop the heartbeat S seconds after the first bind"});
    flag("--malformed", o.malformed,
         "mix short and garbled point, pose, heartbeat and GNSS datagrams in");
    text("--foreign-sender", o.foreignSender,
         {"ADDR", "also send datagrams the app must refuse from ADDR (in 127.0.0.0/8)"});

    reader.heading("Replay:");
    text("--replay", o.replayFile,
         {"FILE.pcap",
          "play a capture back as the scanner instead of simulating: its\n"
          "datagrams to the app's ports, its replies to the app's commands\n"
          "(the link options above apply; the others do not)"});
    number("--speed", o.replaySpeed, 0.001, 1000.0, {"X", "times the capture's pace (default 1)"});
    flag("--max", o.replayMax,
         "as fast as possible, in the capture's order; this may overrun\n"
         "the receiver, which then loses datagrams the report counts as sent");

    reader.heading("Program:");
    number("--quit-after", line.quitAfterSeconds, 0.001, 1e7, {"SECONDS", "exit after this long"});
    flag("--quiet", o.quiet, "no log lines");
    number("--benchmark", line.benchmarkSeconds, 0.001, 3600.0,
           {"SECONDS", "time the scene generator on one core and exit"});
    const auto help = [&line] { line.help = true; };
    reader.finalFlag("--help", help, {"", "this text"});
    reader.finalFlag("-h", help);
}

}  // namespace

std::string usageText() {
    CommandLine unused;
    OptionReader reader({.inlineValues = true});
    declareOptions(reader, unused);
    return "usage: tervalo-scanner-sim [options]\n"
           "Plays a handheld scanner on loopback: the command server with its whole vocabulary, "
           "heartbeats,\n"
           "GNSS sentences, and the point and pose streams while mapping.\n" +
           reader.helpTable() +
           "Exit codes: 0 done, 1 network failure, 2 bad option or unreadable cloud file.\n";
}

CommandLine parseCommandLine(std::span<const std::string_view> args) {
    CommandLine result;
    OptionReader reader({.inlineValues = true});
    declareOptions(reader, result);
    if (auto refusal = reader.read(args)) result.error = *refusal;
    if (result.error.empty() && !result.help) result.error = validateOptions(result.options);
    return result;
}

}  // namespace tervalo::sim
