#pragma once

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

}  // namespace tervalo::link
