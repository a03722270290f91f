#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "common/clock.hpp"
#include "common/shared_text.hpp"
#include "link/network_info.hpp"

namespace tervalo::platform {

// The active Wi-Fi network's name from `nmcli -t -f ACTIVE,SSID dev wifi` output, in double
// quotes as a phone reports it; empty when no line is active.
std::string activeSsidFromNmcli(std::string_view output);

// On a desktop the address is the local address the kernel would use toward the scanner. The
// network name comes from NetworkManager's command line where it runs; it is asked for on a
// background thread at most every few seconds of `clock`, so the caller never waits on it, and
// is empty where the desktop cannot tell.
class RouteNetworkInfo final : public link::NetworkInfo {
public:
    RouteNetworkInfo(const Clock& clock, std::function<std::string()> scannerAddress)
        : clock_(clock), scannerAddress_(std::move(scannerAddress)) {}
    ~RouteNetworkInfo() override;
    std::string GetWifiIPAddress() override;
    std::string GetWifiSSID() override;

private:
    const Clock& clock_;
    std::function<std::string()> scannerAddress_;
    SharedText ssid_;
    std::atomic<bool> querying_{false};
    std::jthread query_;
    int64_t lastQueryMs_ = -1000000;
};

}  // namespace tervalo::platform
