/*
 * Reads the location setting's text into a LocationSource, choosing the kind by prefix. File and
 * serial sources fill only the path, TCP only host and port. Each failure leaves through refuse,
 * which stores the reason if the caller passed a string; on success that string is left untouched.
 */
#include "location/location_source.hpp"

#include <charconv>

namespace tervalo::location {

namespace {
std::optional<LocationSource> refuse(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return std::nullopt;
}

// substr shortens to what is there, so a text shorter than the prefix just compares unequal.
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}
}  // namespace

std::optional<LocationSource> parseLocationSource(std::string_view text, std::string* error) {
    LocationSource source;
    if (text.empty() || text == "system") return source;
    if (startsWith(text, "nmea-file:") || startsWith(text, "nmea-serial:")) {
        const bool file = startsWith(text, "nmea-file:");
        source.kind = file ? LocationSource::Kind::NmeaFile : LocationSource::Kind::NmeaSerial;
        // The first colon is the prefix's own, so later colons stay in the path.
        source.path = std::string(text.substr(text.find(':') + 1));
        if (source.path.empty()) return refuse(error, "the location source names no file");
        return source;
    }
    if (!startsWith(text, "nmea-tcp:")) {
        return refuse(error, "unknown location source \"" + std::string(text) +
                                 "\" (system, nmea-file:PATH, nmea-serial:DEVICE or "
                                 "nmea-tcp:HOST:PORT)");
    }
    std::string_view rest = text.substr(9);
    // The last colon separates the port, so "[::1]:2947" gives "[::1]" and "2947".
    const size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos || colon == 0) {
        return refuse(error, "the location source's TCP address is not HOST:PORT");
    }
    std::string_view host = rest.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    const std::string_view port = rest.substr(colon + 1);
    int value = 0;
    // from_chars stops at the first character that is no digit, so "2947x" is caught by comparing
    // the end, and a number too big for an int by the error code.
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value < 1 ||
        value > 65535) {
        return refuse(error, "the location source's port is not 1 to 65535");
    }
    source.kind = LocationSource::Kind::NmeaTcp;
    source.host = std::string(host);
    source.port = value;
    return source;
}

}  // namespace tervalo::location
