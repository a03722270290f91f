#pragma once

#include <chrono>
#include <string>

namespace tervalo::sim {

// One position of the scanner's GNSS receiver.
struct GnssFix {
    double utcSeconds = 0;  // since midnight
    double latitude = 0;    // degrees, north positive
    double longitude = 0;   // degrees, east positive
    int quality = 1;        // 0 none, 1 GPS, 4 RTK fixed, 5 RTK float
    int satellites = 0;
    double hdop = 0;
    double altitude = 0;  // metres above mean sea level
    double geoidSeparation = 0;
};

// $GPGGA,hhmmss.ss,ddmm.mmmm,N,dddmm.mmmm,E,q,nn,h.h,a.a,M,g.g,M,,*CS with the NMEA checksum
// (no line end: one sentence per datagram).
std::string ggaSentence(const GnssFix& fix);

// The receiver's fix going from GPS to RTK float to RTK fixed and round again, one step per
// period, as it does while the correction stream comes and goes.
int fixQualityAt(std::chrono::steady_clock::duration elapsed,
                 std::chrono::steady_clock::duration period);

}  // namespace tervalo::sim
