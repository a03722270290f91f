#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tervalo::link {

// An NMEA GGA sentence as the RTK pop-up reads it: the fields as received (counted from 1:
// latitude 3, hemisphere 4, longitude 5, hemisphere 6, fix quality 7, satellites 8, altitude 10)
// and the position in decimal degrees where the texts allow.
struct GgaSentence {
    std::string latitude, northSouth, longitude, eastWest, quality, satellites, altitude;
    // Degrees and decimal minutes turned into degrees, without the hemisphere's sign; nothing
    // when the latitude, longitude or altitude is empty or not a number.
    std::optional<double> latitudeDegrees, longitudeDegrees;
};

// Nothing when the text is not a GGA sentence (characters 4 to 6 of its first comma-separated
// field are "GGA") of at least ten fields.
std::optional<GgaSentence> parseGga(std::string_view text);

// "ddmm.mmmm" / "dddmm.mmmm" to degrees; nothing when the text is not of that form.
std::optional<double> nmeaDegrees(std::string_view text, size_t degreeDigits);

}  // namespace tervalo::link
