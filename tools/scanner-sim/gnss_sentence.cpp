/*
 * Formats a position fix as one checksummed GGA sentence and, separately, turns elapsed time into
 * a fix quality. Neither function keeps state. Time and angles are rounded to whole small units
 * before being split into digits, so a carry reaches the larger part.
 */
#include "gnss_sentence.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace tervalo::sim {

namespace {

// ddmm.mmmm (or dddmm.mmmm), rounded to the last digit before the degrees are split off so
// that the minutes never read 60.
std::string degreesMinutes(double degrees, int degreeDigits) {
    // One unit is a ten-thousandth of a minute, 600000 to a degree: 48.5 becomes 29100000, printed
    // as 4830.0000. The sign is dropped here; ggaSentence turns it into the hemisphere letter.
    const auto tenThousandths = static_cast<int64_t>(std::llround(std::abs(degrees) * 600000));
    char out[32];
    std::snprintf(out, sizeof out, "%0*lld%02lld.%04lld", degreeDigits,
                  static_cast<long long>(tenThousandths / 600000),
                  static_cast<long long>(tenThousandths % 600000 / 10000),
                  static_cast<long long>(tenThousandths % 10000));
    return out;
}

}  // namespace

std::string ggaSentence(const GnssFix& f) {
    // The modulo comes after rounding, so 86399.996 wraps to 000000.00 and not to 240000.00.
    const auto centiseconds = static_cast<long long>(std::llround(f.utcSeconds * 100)) % 8640000;
    char time[16];
    std::snprintf(time, sizeof time, "%02lld%02lld%02lld.%02lld", centiseconds / 360000,
                  centiseconds / 6000 % 60, centiseconds / 100 % 60, centiseconds % 100);
    char rest[96];
    std::snprintf(rest, sizeof rest, ",%d,%02d,%.1f,%.1f,M,%.1f,M,,", f.quality, f.satellites,
                  f.hdop, f.altitude, f.geoidSeparation);
    const std::string body = "GPGGA," + std::string(time) + "," + degreesMinutes(f.latitude, 2) +
                             (f.latitude < 0 ? ",S," : ",N,") + degreesMinutes(f.longitude, 3) +
                             (f.longitude < 0 ? ",W" : ",E") + rest;
    unsigned checksum = 0;
    for (const char c : body) checksum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", checksum);
    return "$" + body + tail;
}

int fixQualityAt(std::chrono::steady_clock::duration elapsed,
                 std::chrono::steady_clock::duration period) {
    constexpr int Cycle[] = {1, 5, 4};
    // A period of zero or less stays on the first step and avoids the division.
    const auto step = period.count() > 0 ? elapsed / period : 0;
    return Cycle[static_cast<size_t>(step < 0 ? 0 : step) % 3];
}

}  // namespace tervalo::sim
