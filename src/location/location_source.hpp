#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tervalo::location {

// Where the phone's position comes from: the platform's own service, or an NMEA stream (a file
// played in real time, a serial device, or a TCP server that sends sentences).
struct LocationSource {
    enum class Kind { System, NmeaFile, NmeaSerial, NmeaTcp };
    Kind kind = Kind::System;
    std::string path;  // file or device
    std::string host;  // TCP
    int port = 0;
};

// "system", "nmea-file:PATH", "nmea-serial:DEVICE", "nmea-tcp:HOST:PORT" (an IPv6 host in
// brackets). Nothing, with the reason in `error`, for any other text.
std::optional<LocationSource> parseLocationSource(std::string_view text, std::string* error);

}  // namespace tervalo::location
