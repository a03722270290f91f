/*
 * Covers the small parts the rest builds on: version and run-name text, UTF-8 decoding, the log
 * file, stored settings and the user interface's start-up. The settings and start-up tests run on
 * an in-memory store, so they show how stored or default text turns into running values, and how a
 * corrected resolution is written back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/run_name.hpp"
#include "common/utf8.hpp"
#include "common/version.hpp"
#include "logging/write_log.hpp"
#include "temp_dir.hpp"
#include "ui/ui.hpp"

namespace tervalo {
namespace {

namespace fs = std::filesystem;

// Reads in binary so the comparison sees the exact bytes. A file that cannot be opened gives an
// empty string, which then fails the caller's comparison.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Version, ParsesTwoToFourComponentsAndOrdersMissingAsLower) {
    // Too few or too many parts, empty parts, letters, a sign, a trailing dot and a leading space
    // are each refused.
    for (const char* bad : {"", "1", "1.2.3.4.5", "1..2", "a.b", "1.-2", "1.2.", " 1.2"}) {
        EXPECT_FALSE(Version::parse(bad)) << bad;
    }
    auto v = [](const char* text) { return *Version::parse(text); };
    EXPECT_LT(v("1.2"), v("1.2.0"));
    // Components compare as numbers: 4 is below 14, while plain text order would put "0.0.14"
    // first.
    EXPECT_LT(v("0.0.4"), v("0.0.14"));
    EXPECT_LT(v("2.1.5"), v("10.0"));
    EXPECT_EQ(v("1.2.3.4"), v("1.2.3.4"));
    // The second component decides, 1 against 0, although the left side has fewer components.
    EXPECT_GT(v("0.1"), v("0.0.9.9"));
    EXPECT_EQ(v("0.0.14").toString(), "0.0.14");
}

TEST(RunName, StampAndCustomName) {
    const LocalTime t{2024, 1, 31, 15, 45, 12};
    // Without the flag the custom name is ignored, even when one is given.
    EXPECT_EQ(runName(t, false, "plot7"), "MT20240131-154512");
    EXPECT_EQ(runName(t, true, "plot7"), "plot7_MT20240131-154512");
    EXPECT_EQ(recordStartTimeText({2024, 3, 5, 4, 2, 1}), "MT20240305-040201");
    for (const char* bad : {"", ".", "..", "a/b", "../x"}) EXPECT_FALSE(isSafeFileName(bad));
    EXPECT_TRUE(isSafeFileName("MT20240131-154512"));
}

TEST(Utf8, InvalidSequencesBecomeReplacementCharacters) {
    const std::string good = "OK 中文";
    EXPECT_EQ(decodeUtf8Lossy(reinterpret_cast<const std::byte*>(good.data()), good.size()), good);
    // 0xC3 announces a second byte, but 'b' follows: one replacement, and the 'b' is kept. 0xE4
    // 0xB8 is a three-byte character cut off by the end, and each of its two bytes is replaced.
    const unsigned char bad[] = {'a', 0xC3, 'b', 0xE4, 0xB8};
    // The expected literal is split before the b, because b is a hex digit and would otherwise be
    // read as part of the \xBD escape.
    EXPECT_EQ(decodeUtf8Lossy(reinterpret_cast<const std::byte*>(bad), sizeof bad),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(WriteLog, FileNameAndEntryFormat) {
    EXPECT_EQ(logging::WriteLog::fileNameFor({2024, 3, 15, 14, 25, 1}),
              "2024-03-15_14_25_01_Log.txt");
    // An empty source still prints its brackets, and a blank line ends the entry.
    EXPECT_EQ(
        logging::WriteLog::formatEntry({2025, 1, 2, 9, 5, 7}, logging::Level::Warning, "abc", ""),
        "2025-01-02 09:05:07 【Warning】【】:abc\n\n");
}

TEST(WriteLog, TwoLaunchesInOneSecondShareTheFileWithoutLosingEntries) {
    const support::TempDir dir;
    // The clock stands still, so both launches form the same file name, and the second has to
    // append instead of truncating.
    ManualClock clock({2024, 3, 15, 14, 25, 1});
    for (const char* message : {"first launch", "second launch 中文"}) {
        // Destroyed at the end of each round, so the first launch is over before the second opens
        // the file.
        logging::WriteLog log(clock);
        ASSERT_TRUE(log.LogStart(dir.string()));
        log.LogCallback(message, "at main", logging::Level::Log);
    }
    const std::string text = readFile(dir / "Log" / "2024-03-15_14_25_01_Log.txt");
    EXPECT_EQ(text,
              "2024-03-15 14:25:01 【Log】【at main】:first launch\n\n"
              "2024-03-15 14:25:01 【Log】【at main】:second launch 中文\n\n");
}

TEST(StoredSettings, DefaultsRoundTripAndTextForms) {
    settings::MemorySettingsStore store;
    settings::StoredSettings s(store);
    // Nothing has been stored yet, so these values are the built-in defaults.
    EXPECT_EQ(s.getString("ResolutionText"), "1");
    EXPECT_EQ(s.getFloat("Alpha"), 1.0f);
    EXPECT_EQ(s.getInt("pointLimitNum"), 1);
    EXPECT_EQ(s.getString("mobileSaveName"), "tmp");
    EXPECT_EQ(s.getString("recordStartTime"), "");
    EXPECT_EQ(s.getInt("SaveBag"), 0);
    EXPECT_EQ(s.getInt("MobileSave"), 1);
    EXPECT_EQ(s.getString("deviceFirmwareUpdateVersionNum"), "0.0.1");
    EXPECT_EQ(s.getInt("pointPort"), 8000);
    EXPECT_EQ(s.getInt("heartbeatPort"), 30021);
    EXPECT_FALSE(s.hasKey("forestModeTagList"));

    s.setFloat("Alpha", 0.35f);
    s.setBool("SaveBag", true);
    EXPECT_EQ(s.getFloat("Alpha"), 0.35f);
    EXPECT_EQ(s.getInt("SaveBag"), 1);
    EXPECT_EQ(store.saves(), 2);  // every writer saves

    // The result is true for a text that is no number and for an unknown key, and false for the
    // accepted "5", so it signals an error and not success.
    EXPECT_FALSE(s.setFromText("ResolutionText", "5"));
    EXPECT_TRUE(s.setFromText("pointLimitNum", "many"));
    EXPECT_TRUE(s.setFromText("noSuchKey", "1"));
    EXPECT_EQ(s.getString("ResolutionText"), "5");
}

TEST(UIStartUp, FirstStartWithAnEmptyStore) {
    settings::MemorySettingsStore store;
    ui::UI ui(store, "/data");
    ui.startUp();
    EXPECT_EQ(ui.resolutionText(), "1");
    // The text is in centimetres and the number in metres: "1" becomes 0.01.
    EXPECT_FLOAT_EQ(ui.run.resolutionNum, 0.01f);
    EXPECT_EQ(ui.viewerSettings().alpha, 1.0f);
    EXPECT_EQ(ui.gates.pointLimitNum, 1);
    EXPECT_FALSE(ui.runControl().saveBag);
    EXPECT_TRUE(ui.run.mobileSave);
    // The default name "tmp" ends this path and the two below, none of which includes the "/data"
    // folder given to the UI.
    EXPECT_EQ(ui.run.mobileSavePath.get(), "/record/tmp");
    EXPECT_EQ(ui.run.mobilePathSavePath.get(), "/pathRecord/tmp");
    EXPECT_EQ(ui.runControl().mobileCSVPath, "/CSV/tmp");
    EXPECT_EQ(ui.gates.deviceFirmwareUpdateVersionNum->toString(), "0.0.1");
}

TEST(UIStartUp, StoredValuesAndAStoppedRun) {
    settings::MemorySettingsStore store;
    store.setString("mobileSaveName", "");
    store.setInt("pointLimitNum", 7);
    store.setInt("MobileSave", 0);
    ui::UI ui(store, "/data");
    ui.startUp();
    EXPECT_EQ(ui.gates.pointLimitNum, 7);
    EXPECT_FALSE(ui.run.mobileSave);
    // With saving off and no name stored, the path is empty rather than a bare "/record/".
    EXPECT_EQ(ui.run.mobileSavePath.get(), "");
}

TEST(ResolutionChange, ClampsWithTheAlert) {
    struct Case {
        const char* text;
        float metres;
        // What the input field shows and the store keeps afterwards; a null alert means that none
        // may appear.
        const char* field;
        const char* alert;
    };
    const Case cases[] = {
        {"5.5", 0.055f, "5.5", nullptr},
        {"1", 0.01f, "1", nullptr},
        {"10", 0.1f, "10", nullptr},
        {"0.5", 0.01f, "1", "Resolution out of range, Set to 1 cm."},
        {"abc", 0.01f, "1", "Resolution out of range, Set to 1 cm."},
        {"nan", 0.01f, "1", "Resolution out of range, Set to 1 cm."},
        {"12", 0.1f, "10", "Resolution out of range, Set to 10 cm."},
    };
    // A new store and UI for each row, so no earlier resolution or alert carries over. Text that
    // is no number falls to the lower limit, as 0.5 does. "nan" has its own row because
    // comparisons with NaN are false, so a plain range check would let it through.
    for (const Case& c : cases) {
        settings::MemorySettingsStore store;
        ui::UI ui(store, "/data");
        std::vector<std::string> alerts;
        ui.onAlert = [&](const std::string& text, int seconds) {
            alerts.push_back(text);
            EXPECT_EQ(seconds, 2);
        };
        ui.viewerSettings().setResolutionText(c.text);
        EXPECT_FLOAT_EQ(ui.run.resolutionNum, c.metres) << c.text;
        EXPECT_EQ(ui.resolutionText(), c.field) << c.text;
        // The corrected text is stored, not the typed one, so "12" is kept as "10" for the next
        // start.
        EXPECT_EQ(*store.getString("ResolutionText"), c.field) << c.text;
        if (c.alert) {
            EXPECT_EQ(alerts, std::vector<std::string>{c.alert}) << c.text;
        } else {
            EXPECT_TRUE(alerts.empty()) << c.text;
        }
    }
}

TEST(ResolutionChange, ChineseAlert) {
    settings::MemorySettingsStore store;
    ui::UI ui(store, "/data");
    // Set before the change, since the alert's text is picked in the language current at that
    // moment.
    ui.setLanguage("zh");
    std::string shown;
    ui.onAlert = [&](const std::string& text, int) { shown = text; };
    ui.viewerSettings().setResolutionText("12");
    EXPECT_EQ(shown, "点云密度超限， 自动设置为 10 厘米.");
}

}  // namespace
}  // namespace tervalo
