#include "link/network_info.hpp"

#include "link/socket.hpp"
#include "logging/logger.hpp"

namespace tervalo::link {

std::string RouteNetworkInfo::GetWifiIPAddress() {
    const auto scanner = Endpoint::parse(scannerAddress_.get(), 9);
    if (!scanner) {
        logging::error("[GetWifiIPAddressError] Error : scanner address " + scannerAddress_.get() +
                       " is not an IPv4 address");
        return {};
    }
    return localAddressToward(*scanner);
}

}  // namespace tervalo::link
