/*
 * Joins plain values into slash- or sign-separated status strings, keeping no state and escaping
 * nothing.
 */
#include "scanner_status.hpp"

#include <charconv>

namespace tervalo::sim {

namespace {

std::string oneDecimal(double value) {
    char buffer[32];
    // to_chars writes no terminating zero, so the string is built up to end. A value too long for
    // the buffer, such as 1e40 with its 41 digits, gives 0.0.
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return ec == std::errc() ? std::string(buffer, end) : "0.0";
}

}  // namespace

std::string heartbeatText(const ScannerStatus& s) {
    return std::to_string(s.sensor) + "/" + std::to_string(s.scanMode) + "/" +
           oneDecimal(s.cpuTemperature) + "/" + oneDecimal(s.diskSizeG) + "/" +
           oneDecimal(s.diskUsedG) + "/" + std::to_string(s.sdStatus) + "/" +
           (s.runOpen ? "PCDNOOK" : "PCDOK");
}

std::string deviceInformation(std::string_view model, std::string_view firmware,
                              std::string_view serial) {
    return std::string(model) + "@" + std::string(firmware) + "&" + std::string(serial);
}

}  // namespace tervalo::sim
