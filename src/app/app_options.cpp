/*
 * Turns the command line into AppOptions, and those together with the stored settings into the
 * scanner address and ports of a LinkConfig. parseAppOptions first declares a handler for each
 * option on an OptionReader and then reads the arguments, so the handlers write through references
 * straight into the caller's objects. Throughout, a returned text is the reason for a refusal and
 * nullopt means success. A port left out on the command line stays empty, which is how
 * linkConfigFrom knows to use the stored setting.
 */
#include "app/app_options.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>

#include "link/point_cloud_renderer.hpp"
#include "net/ports_file.hpp"

namespace tervalo::app {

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

namespace {

using Refusal = std::optional<std::string>;

// Reads "1.5:0.5" as centre 1.5 and half 0.5. The band is stored only once both numbers have
// parsed, so a refusal leaves out unchanged.
Refusal readHeightBand(const std::string& v, AppOptions& out) {
    const size_t colon = v.find(':');
    float centre = 0, half = 0;
    const char* end = v.data() + v.size();
    // Without a colon, find gives npos, the largest size_t, and min keeps the range inside the
    // string. The next test checks for npos first, so no pointer is formed from it.
    const auto first = std::from_chars(v.data(), v.data() + std::min(colon, v.size()), centre);
    if (colon == std::string::npos || first.ec != std::errc() || first.ptr != v.data() + colon) {
        return "--height-band expects CENTRE:HALF, got " + v;
    }
    const auto second = std::from_chars(v.data() + colon + 1, end, half);
    // Text left after the number, as in "1:2m", is refused. Writing the test as !(half >= 0) also
    // refuses NaN, which from_chars accepts and half < 0 would let through.
    if (second.ec != std::errc() || second.ptr != end || !(half >= 0)) {
        return "--height-band expects CENTRE:HALF, got " + v;
    }
    out.heightBand.emplace(centre, half);
    return std::nullopt;
}

}  // namespace

// The port offset's handler holds a reference and runs only when the reader reads, so portOffset
// must outlive that call.
void declareLinkOptions(OptionReader& reader, std::string& dataDir,
                        std::optional<std::string>& scanner, int& portOffset) {
    reader.text("--data-dir", dataDir).text("--scanner", scanner);
    reader.value("--port-offset", [&portOffset](const std::string& v) -> Refusal {
        const auto n = nonNegativeNumber(v);
        if (!n || *n != static_cast<int>(*n) || *n > 65535) return "bad --port-offset " + v;
        portOffset = static_cast<int>(*n);
        return std::nullopt;
    });
}

const char* const PortOptionsUsage =
    "[--command-port N] [--heartbeat-port N] [--point-port N] [--pose-port N] [--gnss-port N] "
    "[--ports-file FILE]";

void declarePortOptions(OptionReader& reader, PortOptions& ports) {
    // The helper itself is gone by the time options are read. Its handlers keep a reference to a
    // field of ports, which must still exist then, and the bare name pointer, so names are string
    // literals.
    const auto port = [&reader](const char* name, std::optional<uint16_t>& target) {
        reader.value(name, [name, &target](const std::string& v) -> Refusal {
            const auto n = nonNegativeNumber(v);
            if (!n || *n != static_cast<int>(*n) || *n > 65535) {
                return std::string("bad ") + name + " " + v;
            }
            // Zero is accepted here for every port; linkConfigFrom later decides which of them may
            // use it.
            target = static_cast<uint16_t>(*n);
            return std::nullopt;
        });
    };
    port("--command-port", ports.command);
    port("--heartbeat-port", ports.heartbeat);
    port("--point-port", ports.point);
    port("--pose-port", ports.pose);
    port("--gnss-port", ports.gnss);
    reader.value("--ports-file", [&ports](const std::string& v) -> Refusal {
        // An empty name is refused because writeBoundPorts takes an empty file name to mean that
        // no file is wanted.
        if (v.empty()) return "--ports-file needs a file name";
        ports.file = v;
        return std::nullopt;
    });
}

std::optional<std::string> writeBoundPorts(const PortOptions& ports,
                                           link::PointCloudRenderer& link) {
    if (ports.file.empty()) return std::nullopt;
    // The numbers come from the link rather than the options, because a receiver launched on port
    // 0 gets its port from the kernel. Call this once the receivers are bound. The command port is
    // not listed, as it is not bound here.
    const auto bound = link.boundPorts();
    return net::writePortsFile(ports.file, {{"heartbeat", bound.heartbeat},
                                            {"point", bound.point},
                                            {"pose", bound.pose},
                                            {"gnss", bound.gnss}});
}

std::optional<std::string> parseAppOptions(const std::vector<std::string>& args, AppOptions& out) {
    OptionReader reader({.unknownTakesValue = true});
    const auto help = [&] { out.help = true; };
    const auto seconds = [](const char* name, auto& target) {
        // The handler outlives this call, so it captures name by value and target by reference to
        // the field in out.
        return [name, &target](const std::string& v) -> Refusal {
            const auto n = secondsNumber(v);
            if (!n) return std::string("bad ") + name + " " + v;
            target = *n;
            return std::nullopt;
        };
    };
    reader.flag("--help", help).flag("-h", help);
    declareLinkOptions(reader, out.dataDir, out.scanner, out.portOffset);
    declarePortOptions(reader, out.ports);
    reader.value("--set", [&](const std::string& v) -> Refusal {
        const size_t eq = v.find('=');
        // The first equals sign splits the pair: "a=b=c" gives key "a" and value "b=c", and "a="
        // gives an empty value, but "=b" has no key and is refused. Repeated keys are all kept, in
        // order.
        if (eq == std::string::npos || eq == 0) return "--set expects KEY=VALUE, got " + v;
        out.set.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        return std::nullopt;
    });
    reader.text("--screenshot", out.screenshot);
    reader.value("--screenshot-after", seconds("--screenshot-after", out.screenshotAfter));
    reader.text("--automation", out.automation);
    reader.value("--quit-after", seconds("--quit-after", out.quitAfter));
    reader.value("--camera-mode", [&](const std::string& v) -> Refusal {
        if (v != "third" && v != "first") return "--camera-mode expects third or first, got " + v;
        out.cameraMode = v == "first" ? 1 : 0;
        return std::nullopt;
    });
    reader.text("--view-series", out.viewSeries);
    reader.value("--display-mode", [&](const std::string& v) -> Refusal {
        if (v.size() != 1 || v[0] < '0' || v[0] > '3') return "bad --display-mode " + v;
        out.displayMode = v[0] - '0';
        return std::nullopt;
    });
    reader.value("--edl", [&](const std::string& v) -> Refusal {
        if (v != "on" && v != "off") return "--edl expects on or off, got " + v;
        out.edl = v == "on";
        return std::nullopt;
    });
    reader.value("--height-band", [&](const std::string& v) { return readHeightBand(v, out); });
    // The handlers above run only now, each writing as it accepts a value, so a refused command
    // line can leave out partly filled.
    return reader.read(args);
}

std::optional<std::string> linkConfigFrom(const settings::StoredSettings& settings,
                                          const AppOptions& options, link::LinkConfig& out) {
    out.scannerAddress = options.scanner.value_or(settings.getString("defaultIPString"));
    in_addr probe{};
    // inet_pton returns 1 only for a dotted IPv4 address, so host names are refused too. The
    // parsed form is not used; the text is what out keeps.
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
        // The sum is made in long so that it can be checked before narrowing: 60000 with an offset
        // of 6000 is refused as 66000 instead of wrapping to 464.
        const long base = launchPort ? long{*launchPort} : long{settings.getInt(key)};
        const long value = base + options.portOffset;
        // Port 0 passes only for a receiver whose port was given at launch; a stored 0 is refused.
        // The test is on the sum, so a launch port of 0 with an offset of 10 asks for port 10, not
        // for one the kernel picks.
        const long lowest = launchPort && receiver ? 0 : 1;
        if (value < lowest || value > 65535) {
            return std::string("port ") + key + " = " + std::to_string(value) + " is out of range";
        }
        *port = static_cast<uint16_t>(value);
    }
    return std::nullopt;
}

}  // namespace tervalo::app
