#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo::survey {

// The seven RTK settings in the order of the "RTK/" command and of the "CFGRTK/" reply: Wi-Fi
// name and password, caster address, port, mount point, user name, caster password.
using RtkFields = std::array<std::string, 7>;

// The RTK page's rules: what a save may send, how long it waits for the scanner's echo, and
// which replies may fill the page. The page's pending flag is the caller's (the link reads it
// to tell an echo from a refresh), so the form only reads and writes it.
class RtkSettingsForm {
public:
    static constexpr int64_t TimeoutMs = 20000;  // a save without an echo has failed
    static constexpr int64_t BlinkMs = 1000;     // the save button's busy blink

    enum class Check {
        Ok,
        Incomplete,   // the Wi-Fi name, the caster address, the port or the mount point is empty
        StringError,  // a field holds "/" or a control character, or the port is not 1-65535
    };
    // The scanner takes the fields as they are, so a save that would erase its Wi-Fi or caster
    // settings, or shift its fields, is refused before anything is sent.
    static Check validate(const RtkFields& inputs);

    enum class Tick { None, Blink, TimedOut };

    explicit RtkSettingsForm(std::atomic<bool>& pending) : pending_(pending) {}

    // A save went out at steady `nowMs`.
    void sent(int64_t nowMs);
    // The send failed: no echo is awaited.
    void sendFailed() { pending_ = false; }
    // Every frame while a save is pending: a blink each BlinkMs; at a blink after TimeoutMs the
    // wait ends.
    Tick tick(int64_t nowMs);
    bool pending() const { return pending_; }

    // A "CFGRTK/…" reply while no save is pending: the page is filled only from a reply of
    // exactly eight "/" fields; any other count would put values in the wrong fields, which
    // the next save writes back. False (and the page unchanged) for such a reply.
    static bool fill(std::string_view reply, RtkFields& inputs);

    // The "RTK/" command's fields.
    static std::vector<std::string> commandFields(const RtkFields& inputs) {
        return {inputs.begin(), inputs.end()};
    }

private:
    std::atomic<bool>& pending_;
    int64_t rtkCfgTime_ = 0;
    int64_t sendingRTKCFGAnimeTime_ = 0;
};

}  // namespace tervalo::survey
