/*
 * Checks the RTK settings page in its three stages: validating the typed fields, waiting for the
 * scanner to confirm a save, and filling the page from the scanner's reply. The fields travel as
 * one text split at slashes, which is why a slash inside a value is refused and why a reply must
 * have an exact number of parts. The waiting state is an atomic flag that the form shares with its
 * owner.
 */
#include "survey/rtk_settings_form.hpp"

#include <gtest/gtest.h>

namespace tervalo::survey {
namespace {

using Check = RtkSettingsForm::Check;

// Each case changes one field of a page that passes, so the result comes from that field alone.
// Incomplete is for a required field left empty, StringError for a value that is present but
// unusable.
TEST(RtkSettingsForm, SaveRefusesWhatWouldEraseOrShiftTheScannersSettings) {
    const RtkFields minimal{"site-wifi", "", "caster.example", "2101", "MP01", "", ""};
    struct Case {
        const char* name;
        size_t field;
        std::string value;
        Check expected;
    };
    const Case cases[] = {
        {"the minimal page", 0, "site-wifi", Check::Ok},
        {"every field filled, spaces and at-signs", 6, "p@ss word!", Check::Ok},
        {"no Wi-Fi name", 0, "", Check::Incomplete},
        {"no caster address", 2, "", Check::Incomplete},
        {"no port", 3, "", Check::Incomplete},
        {"no mount point", 4, "", Check::Incomplete},
        {"a slash in the caster password", 6, "pa/ss", Check::StringError},
        {"a slash in the Wi-Fi password", 1, "a/b", Check::StringError},
        {"a newline in the user", 5, "user\nRTK", Check::StringError},
        {"a port of letters", 3, "21O1", Check::StringError},
        {"port 0", 3, "0", Check::StringError},
        {"port 65536", 3, "65536", Check::StringError},
        {"port 65535", 3, "65535", Check::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RtkFields page = minimal;
        page[c.field] = c.value;
        EXPECT_EQ(RtkSettingsForm::validate(page), c.expected);
    }
    EXPECT_EQ(RtkSettingsForm::validate(RtkFields{}), Check::Incomplete);
}

TEST(RtkSettingsForm, PendingSaveBlinksAndFailsAfterTwentySeconds) {
    std::atomic<bool> pending{false};
    RtkSettingsForm form(pending);
    form.sent(1000);
    EXPECT_TRUE(pending);
    EXPECT_EQ(form.tick(2000), RtkSettingsForm::Tick::None);
    EXPECT_EQ(form.tick(2001), RtkSettingsForm::Tick::Blink);
    // Frames every 100 ms: a blink each second, the failure at the first blink past 20 s.
    int blinks = 0;
    int64_t t = 2001;
    RtkSettingsForm::Tick tick = RtkSettingsForm::Tick::None;
    // The time limit in the condition ends the loop even if the form never times out.
    while (tick != RtkSettingsForm::Tick::TimedOut && t < 60000) {
        t += 100;
        tick = form.tick(t);
        blinks += tick == RtkSettingsForm::Tick::Blink;
    }
    EXPECT_FALSE(pending);
    // A blink needs more than 1000 ms since the last, so with 100 ms frames they fall 1100 ms
    // apart: 3101, 4201 and so on to 20701. The next would be at 21801, 20801 ms after the save,
    // and is the timeout instead.
    EXPECT_EQ(blinks, 17);  // 2.1 s to 19.7 s after the save
    EXPECT_GT(t - 1000, RtkSettingsForm::TimeoutMs);
    EXPECT_LE(t - 1000, RtkSettingsForm::TimeoutMs + 1200);
    EXPECT_EQ(form.tick(t + 5000), RtkSettingsForm::Tick::None);
}

TEST(RtkSettingsForm, FillsOnlyFromExactlyEightFields) {
    const RtkFields typed{"a", "b", "c", "1", "e", "f", "g"};
    struct Case {
        const char* name;
        std::string reply;
        bool filled;
    };
    const Case cases[] = {
        {"eight fields", "CFGRTK/w/wp/host/2101/MP/u/p", true},
        {"eight fields, empty ones kept", "CFGRTK/w//host/2101/MP//", true},
        {"nine fields", "CFGRTK/w/wp/host/2101/MP/u/p/extra", false},
        {"seven fields", "CFGRTK/w/wp/host/2101/MP/u", false},
        {"another keyword", "CFGRTKX/w/wp/host/2101/MP/u/p", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RtkFields page = typed;
        EXPECT_EQ(RtkSettingsForm::fill(c.reply, page), c.filled);
        // A rejected reply must leave what the user typed untouched, with no field partly filled.
        if (!c.filled) {
            EXPECT_EQ(page, typed);
        }
    }
    // Empty parts overwrite too: the typed "b", "f" and "g" become empty, and the closing slash
    // yields the last empty field.
    RtkFields page = typed;
    RtkSettingsForm::fill("CFGRTK/w//host/2101/MP//", page);
    EXPECT_EQ(page, (RtkFields{"w", "", "host", "2101", "MP", "", ""}));
}

}  // namespace
}  // namespace tervalo::survey
