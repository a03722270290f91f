/*
 * Checks the RTK fields before a save, times the wait for the echo and takes a reply apart into
 * fields. A call to sent starts both the blink clock and the timeout clock that tick reads. The
 * pending flag is a reference shared with the caller, so clearing it outside silences tick as
 * well.
 */
#include "survey/rtk_settings_form.hpp"

#include <charconv>

namespace tervalo::survey {

namespace {

bool plainText(const std::string& field) {
    for (const char c : field) {
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and
        // fail the 0x20 test.
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || u < 0x20 || u == 0x7f) return false;
    }
    return true;
}

bool portNumber(const std::string& field) {
    int port = 0;
    const char* end = field.data() + field.size();
    const auto [next, error] = std::from_chars(field.data(), end, port);
    return error == std::errc() && next == end && port >= 1 && port <= 65535;
}

std::vector<std::string_view> fieldsOf(std::string_view text) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('/', start);
        // Empty fields are kept, so "a//b" gives three; for the last field the length runs past
        // the end and substr clamps it.
        fields.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return fields;
        start = end + 1;
    }
}

}  // namespace

RtkSettingsForm::Check RtkSettingsForm::validate(const RtkFields& inputs) {
    for (const size_t required : {0, 2, 3, 4}) {
        if (inputs[required].empty()) return Check::Incomplete;
    }
    for (const std::string& field : inputs) {
        if (!plainText(field)) return Check::StringError;
    }
    return portNumber(inputs[3]) ? Check::Ok : Check::StringError;
}

void RtkSettingsForm::sent(int64_t nowMs) {
    pending_ = true;
    rtkCfgTime_ = nowMs;
    sendingRTKCFGAnimeTime_ = nowMs;
}

RtkSettingsForm::Tick RtkSettingsForm::tick(int64_t nowMs) {
    if (!pending_ || nowMs - sendingRTKCFGAnimeTime_ <= BlinkMs) return Tick::None;
    sendingRTKCFGAnimeTime_ = nowMs;
    // The timeout is tested only when a blink is due: with a tick every 500 ms, blinks fall 1500
    // ms apart and the wait ends at 21000, not 20000.
    if (nowMs - rtkCfgTime_ <= TimeoutMs) return Tick::Blink;
    pending_ = false;
    return Tick::TimedOut;
}

bool RtkSettingsForm::fill(std::string_view reply, RtkFields& inputs) {
    const std::vector<std::string_view> fields = fieldsOf(reply);
    if (fields.size() != inputs.size() + 1 || fields[0] != "CFGRTK") return false;
    for (size_t i = 0; i < inputs.size(); ++i) inputs[i] = std::string(fields[i + 1]);
    return true;
}

}  // namespace tervalo::survey
