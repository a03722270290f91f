// The cloud service's addresses, names and answers, apart from any request.
#include "ui/cloud_service.hpp"

#include <algorithm>
#include <cstdio>

namespace tervalo::ui {

// All four fields are overwritten from the settings, so the struct's own default values only hold
// for an object built another way.
CloudService CloudService::fromSettings(const settings::StoredSettings& settings) {
    CloudService s;
    s.host = settings.getString("cloudHost");
    s.apiPort = settings.getInt("cloudApiPort");
    s.viewerScheme = settings.getString("cloudViewerScheme");
    s.viewerPort = settings.getInt("cloudViewerPort");
    return s;
}

// Ends without a slash, so each caller appends a path that starts with one, as in "/upload/".
std::string CloudService::apiBase() const {
    std::string base = "http://";
    base += host;
    base += ":";
    base += std::to_string(apiPort);
    return base;
}

std::string CloudService::viewerLink(const std::string& name) const {
    std::string link = viewerScheme;
    link += "://";
    link += host;
    // A port is dropped only for its own scheme: https with 443 shows none, while http with 443
    // keeps ":443".
    const bool defaultPort = (viewerScheme == "https" && viewerPort == 443) ||
                             (viewerScheme == "http" && viewerPort == 80);
    if (!defaultPort) {
        link += ":";
        link += std::to_string(viewerPort);
    }
    link += "/viewer/?load=data/";
    link += percentEncode(name);
    return link;
}

// Built from nothing but its two arguments, so a second upload of the same run asks for the same
// name and the check can find the first. The name is raw here; whoever puts it in a query encodes
// it.
std::string cloudName(const std::string& deviceId, const std::string& runName) {
    std::string name = "ts_";
    name += deviceId;
    name += "_";
    name += runName;
    return name;
}

std::string percentEncode(std::string_view text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, a byte from 0x80 up would be negative and b >> 4 would index
        // before Hex. As unsigned, 0xC3 gives "%C3".
        const auto b = static_cast<unsigned char>(c);
        const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                                (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_' ||
                                b == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            out += Hex[b >> 4];
            out += Hex[b & 0xF];
        }
    }
    return out;
}

// The result points into the caller's text, which must outlive it. For " 12\n", first is 1 and
// last is 2, so two characters remain.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view Blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(Blanks);
    return text.substr(first, last - first + 1);
}

CheckAnswer checkAnswer(const HttpResult& result) {
    if (!result.ok) return CheckAnswer::Failed;
    const std::string_view body = trimmed(result.body);
    if (body == "notexist") return CheckAnswer::Absent;
    // The digits are tested but never converted, so a long number cannot overflow.
    const bool size =
        !body.empty() && body.size() <= 20 &&
        std::all_of(body.begin(), body.end(), [](char c) { return c >= '0' && c <= '9'; });
    return size ? CheckAnswer::Present : CheckAnswer::Failed;
}

UploadOutcome uploadOutcome(bool pointsOk, bool pathOk) {
    if (!pointsOk) return UploadOutcome::Failed;
    return pathOk ? UploadOutcome::Complete : UploadOutcome::PathFailed;
}

int uploadDotsCount(int64_t steadyMs) {
    // Whole half-seconds, kept non-negative for a clock that starts below zero.
    const int64_t halves = steadyMs >= 0 ? steadyMs / 500 : (steadyMs - 499) / 500;
    // C++ keeps the sign in a remainder: at -1 ms halves is -1, -1 % 4 is -1, and adding 4 gives
    // 3. At 1700 ms halves is 3, and at 2000 ms the count is back to 0.
    return static_cast<int>(((halves % 4) + 4) % 4);
}

std::string uploadTitle(double percent, int dots) {
    char number[32];
    std::snprintf(number, sizeof number, "%.1f", percent);
    std::string title = number;
    title += " %";
    // Clamping comes before the cast, since a negative count would turn into a huge size_t. A
    // percent of 42.5 with 2 dots gives "42.5 %..".
    title.append(static_cast<size_t>(std::clamp(dots, 0, 3)), '.');
    return title;
}

}  // namespace tervalo::ui
