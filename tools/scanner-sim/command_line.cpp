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
Plays a handheld scanner on loopback: a command server, heartbeats and a point stream.
  --address ADDR             the scanner's address (default 127.0.0.2)
  --app-address ADDR         send to ADDR instead of the command connection's peer
  --allow-non-loopback       allow addresses outside 127.0.0.0/8
  --port-offset N            added to every port (default 0)
  --command-port N           command server port (default 8001)
  --point-port N             the app's point port (default 8000)
  --heartbeat-port N         the app's heartbeat port (default 30021)
  --heartbeat-interval MS    time between heartbeats (default 1000)
  --rate POINTS_PER_SECOND   point rate while mapping (default 300000)
  --points-per-datagram N    1 to 4092 (default 4092)
  --autostart                start mapping as soon as the app binds
  --max-points N             stop streaming after N points in total
  --seed N                   seed of the procedural scene (default 1)
  --cloud FILE               play a .pcd, .ply or .xyz scan instead of the procedural scene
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
        } else if (name == "--heartbeat-interval") {
            long long ms = 0;
            number(ms, 1LL, 3'600'000LL);
            o.heartbeatInterval = std::chrono::milliseconds(ms);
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
