#include "app/app_options.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>

#include "link/point_cloud_renderer.hpp"
#include "net/ports_file.hpp"

namespace tervalo::app {

std::optional<double> nonNegativeNumber(const std::string& text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !(value >= 0)) return std::nullopt;
    return value;
}

const char* const PortOptionsUsage =
    "[--command-port N] [--heartbeat-port N] [--point-port N] [--pose-port N] [--gnss-port N] "
    "[--ports-file FILE]";

namespace {

std::optional<uint16_t>* portOption(const std::string& name, PortOptions& ports) {
    if (name == "--command-port") return &ports.command;
    if (name == "--heartbeat-port") return &ports.heartbeat;
    if (name == "--point-port") return &ports.point;
    if (name == "--pose-port") return &ports.pose;
    if (name == "--gnss-port") return &ports.gnss;
    return nullptr;
}

}  // namespace

bool isPortOption(const std::string& name) {
    PortOptions probe;
    return name == "--ports-file" || portOption(name, probe);
}

std::optional<std::string> readPortOption(const std::string& name, const std::string& value,
                                          PortOptions& ports) {
    if (name == "--ports-file") {
        if (value.empty()) return "--ports-file needs a file name";
        ports.file = value;
        return std::nullopt;
    }
    const auto n = nonNegativeNumber(value);
    if (!n || *n != static_cast<int>(*n) || *n > 65535) return "bad " + name + " " + value;
    *portOption(name, ports) = static_cast<uint16_t>(*n);
    return std::nullopt;
}

std::optional<std::string> writeBoundPorts(const PortOptions& ports,
                                           link::PointCloudRenderer& link) {
    if (ports.file.empty()) return std::nullopt;
    const auto bound = link.boundPorts();
    return net::writePortsFile(ports.file, {{"heartbeat", bound.heartbeat},
                                            {"point", bound.point},
                                            {"pose", bound.pose},
                                            {"gnss", bound.gnss}});
}

std::string appUsage() {
    return "usage: tervalo [--data-dir DIR] [--scanner ADDR] [--port-offset N] [--set "
           "KEY=VALUE]...\n"
           "               [--screenshot FILE [--screenshot-after SECONDS]] [--quit-after "
           "SECONDS]\n"
           "               [--camera-mode third|first]\n"
           "               [--display-mode 0-3] [--edl on|off] [--height-band CENTRE:HALF]\n"
           "               [--view-series DIR]\n"
           "               [--automation FILE]\n"
           "               " +
           std::string(PortOptionsUsage) + "\n";
}

std::optional<std::string> parseAppOptions(const std::vector<std::string>& args, AppOptions& out) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            out.help = true;
            continue;
        }
        if (i + 1 >= args.size()) return a + " needs a value";
        const std::string& v = args[++i];
        if (a == "--data-dir") {
            out.dataDir = v;
        } else if (a == "--scanner") {
            out.scanner = v;
        } else if (a == "--port-offset") {
            const auto n = nonNegativeNumber(v);
            if (!n || *n != static_cast<int>(*n) || *n > 65535) return "bad --port-offset " + v;
            out.portOffset = static_cast<int>(*n);
        } else if (isPortOption(a)) {
            if (auto error = readPortOption(a, v, out.ports)) return error;
        } else if (a == "--set") {
            const size_t eq = v.find('=');
            if (eq == std::string::npos || eq == 0) return "--set expects KEY=VALUE, got " + v;
            out.set.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else if (a == "--screenshot") {
            out.screenshot = v;
        } else if (a == "--screenshot-after") {
            const auto n = nonNegativeNumber(v);
            if (!n) return "bad --screenshot-after " + v;
            out.screenshotAfter = *n;
        } else if (a == "--automation") {
            out.automation = v;
        } else if (a == "--quit-after") {
            const auto n = nonNegativeNumber(v);
            if (!n) return "bad --quit-after " + v;
            out.quitAfter = *n;
        } else if (a == "--camera-mode") {
            if (v != "third" && v != "first") {
                return "--camera-mode expects third or first, got " + v;
            }
            out.cameraMode = v == "first" ? 1 : 0;
        } else if (a == "--view-series") {
            out.viewSeries = v;
        } else if (a == "--display-mode") {
            if (v.size() != 1 || v[0] < '0' || v[0] > '3') return "bad --display-mode " + v;
            out.displayMode = v[0] - '0';
        } else if (a == "--edl") {
            if (v != "on" && v != "off") return "--edl expects on or off, got " + v;
            out.edl = v == "on";
        } else if (a == "--height-band") {
            const size_t colon = v.find(':');
            float centre = 0, half = 0;
            const char* end = v.data() + v.size();
            const auto first =
                std::from_chars(v.data(), v.data() + std::min(colon, v.size()), centre);
            if (colon == std::string::npos || first.ec != std::errc() ||
                first.ptr != v.data() + colon) {
                return "--height-band expects CENTRE:HALF, got " + v;
            }
            const auto second = std::from_chars(v.data() + colon + 1, end, half);
            if (second.ec != std::errc() || second.ptr != end || !(half >= 0)) {
                return "--height-band expects CENTRE:HALF, got " + v;
            }
            out.heightBand.emplace(centre, half);
        } else {
            return "unknown option " + a;
        }
    }
    return std::nullopt;
}

std::optional<std::string> linkConfigFrom(const settings::StoredSettings& settings,
                                          const AppOptions& options, link::LinkConfig& out) {
    out.scannerAddress = options.scanner.value_or(settings.getString("defaultIPString"));
    in_addr probe{};
    if (inet_pton(AF_INET, out.scannerAddress.c_str(), &probe) != 1) {
        return "the scanner address " + out.scannerAddress + " is not an IPv4 address";
    }
    const PortOptions& given = options.ports;
    const struct {
        const char* key;
        const std::optional<uint16_t>& given;
        uint16_t* port;
        bool receiver;  // bound here: 0 lets the kernel pick
    } ports[] = {{"commandPort", given.command, &out.commandPort, false},
                 {"heartbeatPort", given.heartbeat, &out.heartbeatPort, true},
                 {"pointPort", given.point, &out.pointPort, true},
                 {"posePort", given.pose, &out.posePort, true},
                 {"gnssPort", given.gnss, &out.gnssPort, true}};
    for (const auto& [key, launchPort, port, receiver] : ports) {
        const long base = launchPort ? long{*launchPort} : long{settings.getInt(key)};
        const long value = base + options.portOffset;
        const long lowest = launchPort && receiver ? 0 : 1;
        if (value < lowest || value > 65535) {
            return std::string("port ") + key + " = " + std::to_string(value) + " is out of range";
        }
        *port = static_cast<uint16_t>(value);
    }
    return std::nullopt;
}

}  // namespace tervalo::app
