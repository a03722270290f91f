#include "link/network_info.hpp"

#include "link/socket.hpp"
#include "logging/logger.hpp"

namespace tervalo::link {

std::string RouteNetworkInfo::GetWifiIPAddress() {
    const std::string address = scannerAddress_();
    const auto scanner = Endpoint::parse(address, 9);
    if (!scanner) {
        logging::error("[GetWifiIPAddressError] Error : scanner address " + address +
                       " is not an IPv4 address");
        return {};
    }
    return localAddressToward(*scanner);
}

}  // namespace tervalo::link
