#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "common/shared_text.hpp"

namespace tervalo::link {

// The phone's network as the link needs it: its Wi-Fi IPv4 address (dotted) and network name.
class NetworkInfo {
public:
    virtual ~NetworkInfo() = default;
    // Empty when there is none.
    virtual std::string GetWifiIPAddress() = 0;
    virtual std::string GetWifiSSID() = 0;
};

// The active Wi-Fi network's name from `nmcli -t -f ACTIVE,SSID dev wifi` output, in double
// quotes as a phone reports it; empty when no line is active.
std::string activeSsidFromNmcli(std::string_view output);

// On a desktop the address is the local address the kernel would use toward the scanner. The
// network name comes from NetworkManager's command line where it runs; it is asked for on a
// background thread at most every few seconds, so the caller never waits on it, and is empty
// where the desktop cannot tell.
class RouteNetworkInfo final : public NetworkInfo {
public:
    explicit RouteNetworkInfo(std::function<std::string()> scannerAddress)
        : scannerAddress_(std::move(scannerAddress)) {}
    ~RouteNetworkInfo() override;
    std::string GetWifiIPAddress() override;
    std::string GetWifiSSID() override;

private:
    std::function<std::string()> scannerAddress_;
    SharedText ssid_;
    std::atomic<bool> querying_{false};
    std::jthread query_;
    int64_t lastQueryMs_ = -1000000;
};

}  // namespace tervalo::link
