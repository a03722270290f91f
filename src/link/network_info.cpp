/*
 * Finds the phone's own address by asking which local address faces the scanner, and gives an
 * empty string when the scanner's address does not parse.
 */
#include "link/network_info.hpp"

#include "logging/logger.hpp"
#include "net/socket.hpp"

namespace tervalo::link {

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

}  // namespace tervalo::link
