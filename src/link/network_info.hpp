#pragma once

#include <functional>
#include <string>

namespace tervalo::link {

// The phone's network as the link needs it: its Wi-Fi IPv4 address (dotted) and network name.
class NetworkInfo {
public:
    virtual ~NetworkInfo() = default;
    // Empty when there is none.
    virtual std::string GetWifiIPAddress() = 0;
    virtual std::string GetWifiSSID() = 0;
};

// On a desktop the address is the local address the kernel would use toward the scanner.
class RouteNetworkInfo final : public NetworkInfo {
public:
    explicit RouteNetworkInfo(std::function<std::string()> scannerAddress)
        : scannerAddress_(std::move(scannerAddress)) {}
    std::string GetWifiIPAddress() override;
    std::string GetWifiSSID() override { return {}; }

private:
    std::function<std::string()> scannerAddress_;
};

}  // namespace tervalo::link
