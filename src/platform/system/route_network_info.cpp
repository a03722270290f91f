/*
 * Finds the address and the Wi-Fi name to report for this machine. The address is worked out again
 * on each call, while the name is the result of the last finished query, which a worker thread
 * renews in the background. querying_ guards the hand-over: the caller sets it before starting the
 * thread, and the thread clears it after storing the name.
 */
#include "platform/system/route_network_info.hpp"

#include <cstdio>

#include "logging/logger.hpp"
#include "net/socket.hpp"

namespace tervalo::platform {

namespace {
constexpr int64_t SsidQueryIntervalMs = 5000;
}

std::string activeSsidFromNmcli(std::string_view output) {
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string_view::npos) end = output.size();
        std::string_view line = output.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.substr(0, 4) == "yes:") {
            // Terse output escapes ":" and "\" in the name with a backslash.
            std::string name;
            // "yes:Home\:5G" gives "Home:5G" in quotes; a lone backslash at the end of the line is
            // kept.
            for (size_t i = 4; i < line.size(); ++i) {
                if (line[i] == '\\' && i + 1 < line.size()) ++i;
                name += line[i];
            }
            return name.empty() ? std::string() : "\"" + name + "\"";
        }
        start = end + 1;
    }
    return {};
}

RouteNetworkInfo::~RouteNetworkInfo() {
    // A running query still writes ssid_ and querying_, so it must end first.
    if (query_.joinable()) query_.join();
}

std::string RouteNetworkInfo::GetWifiIPAddress() {
    const std::string address = scannerAddress_();
    const auto scanner = net::Endpoint::parse(address, 9);
    if (!scanner) {
        logging::error("[GetWifiIPAddressError] Error : scanner address " + address +
                       " is not an IPv4 address");
        return {};
    }
    return net::localAddressToward(*scanner);
}

std::string RouteNetworkInfo::GetWifiSSID() {
    const int64_t now = clock_.steadyMs();
    // The starting value of lastQueryMs_ lies far in the past, so the first call already starts a
    // query.
    if (!querying_ && now - lastQueryMs_ >= SsidQueryIntervalMs) {
        lastQueryMs_ = now;
        // querying_ is false here, so the old thread has finished its work and the join is brief.
        if (query_.joinable()) query_.join();
        querying_ = true;
        query_ = std::jthread([this] {
            // A fixed command line with no outside input; its own time-out bounds it.
            std::string output;
            if (FILE* p = ::popen("timeout 2 nmcli -t -f ACTIVE,SSID dev wifi 2>/dev/null", "r")) {
                char buffer[4096];
                size_t n;
                while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
                ::pclose(p);
            }
            ssid_.set(activeSsidFromNmcli(output));
            querying_ = false;
        });
    }
    return ssid_.get();
}

}  // namespace tervalo::platform
