/*
 * Turns a heartbeat text into status values and events. The text is split first, then the fields
 * are read in order, and the first one missing or unreadable ends the call with an error text. The
 * card status of one call is kept in the status for the next, which is how a removal is noticed.
 */
#include "link/heartbeat.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace tervalo::link {

namespace {

// A decimal number with "." as separator, the whole field; nothing otherwise. Locale-free.
std::optional<float> parseNumber(std::string_view field) {
    // std::from_chars takes a leading minus but no plus.
    if (!field.empty() && field[0] == '+') field.remove_prefix(1);
    float value = 0;
    const auto r =
        std::from_chars(field.data(), field.data() + field.size(), value, std::chars_format::fixed);
    // The end check refuses trailing text, such as "36.5C", and exponents, since the fixed format
    // stops "1e3" at the e. "inf" and "nan" do parse, hence the finite check.
    if (field.empty() || r.ec != std::errc() || r.ptr != field.data() + field.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Yields gigabytes: "512M" becomes 0.512, while "29.7" without an M stays 29.7.
std::optional<float> parseStorage(std::string_view field) {
    if (field.find('M') == std::string_view::npos) return parseNumber(field);
    std::string digits;
    for (char c : field) {
        if (c != 'M') digits += c;
    }
    const auto mb = parseNumber(digits);
    if (!mb) return std::nullopt;
    return *mb / 1000.0f;
}

}  // namespace

std::optional<std::string> applyHeartbeat(std::string_view text, HeartbeatStatus& s,
                                          HeartbeatEvents& events) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (start <= text.size() && fields.size() < 7) {
        size_t end = text.find('/', start);
        if (end == std::string_view::npos) end = text.size();
        // Dropping an empty field moves the later ones forward: "1//36" gives "1" and "36", so 36
        // is read as the scan mode.
        if (end > start) fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    auto bad = [](std::string_view field, const char* what) {
        return std::string("the ") + what + " field \"" + std::string(field) + "\" is not a number";
    };
    auto need = [&](size_t i) -> std::optional<std::string> {
        if (i < fields.size()) return std::nullopt;
        return "the heartbeat has " + std::to_string(fields.size()) + " fields, not 7";
    };

    if (auto e = need(0)) return e;
    // The letter is stored as 5, below the 6 that sets insta360Status at the end.
    if (fields[0] == "B")
        s.deviceSensorStatus = 5;
    else if (auto v = parseNumber(fields[0]))
        s.deviceSensorStatus = *v;
    else
        return bad(fields[0], "sensor status");

    if (auto e = need(1)) return e;
    if (fields[1] == "R")
        s.deviceScanMode = -1;
    else if (auto v = parseNumber(fields[1]))
        s.deviceScanMode = *v;
    else
        return bad(fields[1], "scan mode");

    if (auto e = need(2)) return e;
    if (auto v = parseNumber(fields[2]))
        s.deviceCPUTemperature = *v;
    else
        return bad(fields[2], "temperature");

    if (auto e = need(3)) return e;
    if (auto v = parseStorage(fields[3]))
        s.diskSize = *v;
    else
        return bad(fields[3], "card size");

    if (auto e = need(4)) return e;
    if (auto v = parseStorage(fields[4]))
        s.diskUsed = *v;
    else
        return bad(fields[4], "card used");

    if (auto e = need(5)) return e;
    if (auto v = parseNumber(fields[5]))
        s.sdCardStatus = *v;
    else
        return bad(fields[5], "card status");
    // Compared before the old value is overwritten, so repeated zeros raise the event once. It is
    // only ever set here, never cleared.
    if (s.sdCardStatus == 0 && s.sdCardStatusBefore == 1) events.cardRemoved = true;
    s.sdCardStatusBefore = s.sdCardStatus;

    if (auto e = need(6)) return e;
    s.pcdIsSave = std::string(fields[6]);
    // Assigned either way, so any other text clears it.
    events.runInProgress = s.pcdIsSave == "PCDNOOK";

    s.insta360Status = s.deviceSensorStatus >= 6 ? 1 : 0;
    return std::nullopt;
}

}  // namespace tervalo::link
