/*
 * Feeds setting texts to parseLocationSource and checks the kind, place and port it returns, or
 * that it returns nothing together with an error text.
 */
#include "location/location_source.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tervalo::location {
namespace {

TEST(LocationSourceSetting, ReadsEachFormAndRefusesTheRest) {
    using Kind = LocationSource::Kind;
    struct Case {
        const char* text;
        bool ok;
        Kind kind;
        const char* where;
        int port;
    };
    // An empty text means the system source, but a prefix with nothing after it is refused. Ports
    // 0 and 65536, just outside the valid range, are refused too, and an IPv6 host loses the
    // brackets that set its colons apart from the port's.
    const Case cases[] = {
        {"system", true, Kind::System, "", 0},
        {"", true, Kind::System, "", 0},
        {"nmea-file:/tmp/walk.nmea", true, Kind::NmeaFile, "/tmp/walk.nmea", 0},
        {"nmea-serial:/dev/ttyUSB0", true, Kind::NmeaSerial, "/dev/ttyUSB0", 0},
        {"nmea-tcp:127.0.0.2:7411", true, Kind::NmeaTcp, "127.0.0.2", 7411},
        {"nmea-tcp:[::1]:10110", true, Kind::NmeaTcp, "::1", 10110},
        {"nmea-file:", false, Kind::System, "", 0},
        {"nmea-tcp:127.0.0.2", false, Kind::System, "", 0},
        {"nmea-tcp:127.0.0.2:0", false, Kind::System, "", 0},
        {"nmea-tcp:127.0.0.2:65536", false, Kind::System, "", 0},
        {"nmea-tcp::7411", false, Kind::System, "", 0},
        {"gps", false, Kind::System, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto source = parseLocationSource(c.text, &error);
        ASSERT_EQ(source.has_value(), c.ok) << error;
        if (!source) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(source->kind, c.kind);
        // A TCP source keeps its address in host; the others use path, which stays empty for the
        // system source.
        EXPECT_EQ(source->kind == Kind::NmeaTcp ? source->host : source->path, c.where);
        EXPECT_EQ(source->port, c.port);
    }
}

}  // namespace
}  // namespace tervalo::location
