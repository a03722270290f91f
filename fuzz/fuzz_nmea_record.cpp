// A run's NMEA record and the GGA fixes in it: any bytes read as whole lines or are counted
// unreadable without fault; a fix read is a position on the earth.
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "georef/gga_fix.hpp"
#include "types/nmea_record.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tervalo;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t unreadable = 0;
    for (const NmeaRecordLine& line : parseNmeaRecord(text, &unreadable)) {
        if (line.sentence.find('\n') != std::string::npos) std::abort();
        const auto fix = georef::parseGgaFix(line.sentence);
        if (fix && !(std::abs(fix->latitude) <= 90 && std::abs(fix->longitude) <= 180)) {
            std::abort();
        }
    }
    if (const auto fix = georef::parseGgaFix(text)) {
        if (!std::isfinite(fix->altitude)) std::abort();
    }
    return 0;
}
