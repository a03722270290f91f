/*
 * Checks the two parts that need no running service: the rule for names and the reading of the
 * command line. Both report a problem as a value instead of throwing it, an empty optional or an
 * empty error string meaning that the input is accepted.
 */
#include "cloud_names.hpp"

#include <gtest/gtest.h>

#include <string>

#include "command_line.hpp"

namespace tervalo::cloud {
namespace {

TEST(CloudNames, OnlyTheCloudNamePatternPasses) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string name;
        bool ok;
    };
    // The first underscore after "ts_" ends the device, so the run may hold more of them. The NUL
    // case needs the s suffix: without it the string would stop at "ts_abc_a", which is a valid
    // name.
    const Case cases[] = {
        {"a run of the app", "ts_4f2a9c0de1b34c5a_MT20240315-142501", true},
        {"a typed name before the stamp", "ts_abc-123_site_A_MT20240315-142501", true},
        {"a Chinese run name", "ts_abc_测区_MT20240315-142501", true},
        {"dots inside a name are no path", "ts_abc_a..b", true},
        {"a folder up", "ts_abc_../../etc/passwd", false},
        {"a slash", "ts_abc_a/b", false},
        {"a backslash", "ts_abc_a\\b", false},
        {"the run is ..", "ts_abc_..", false},
        {"the run is .", "ts_abc_.", false},
        {"a NUL", "ts_abc_a\0b"s, false},
        {"a newline", "ts_abc_a\nb", false},
        {"not UTF-8", "ts_abc_a\xff", false},
        {"no prefix", "abc_run", false},
        {"another prefix", "TS_abc_run", false},
        {"no device", "ts__run", false},
        {"no run", "ts_abc_", false},
        {"no separator", "ts_abc", false},
        {"a dot in the device", "ts_a.b_run", false},
        {"a slash in the device", "ts_a/b_run", false},
        {"empty", "", false},
        {"too long for a file name", "ts_" + std::string(52, 'a') + "_" + std::string(200, 'x'),
         false},
        {"a run name over 200 bytes", "ts_abc_" + std::string(201, 'x'), false},
        {"a device id over 64 bytes", "ts_" + std::string(65, 'a') + "_run", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(!cloudNameProblem(c.name).has_value(), c.ok) << c.what;
    }
    // 3 + 51 + 1 + 200 = 255. With 52 letters, as in the table, both parts keep their own limits
    // and only the total of 256 is too long.
    EXPECT_EQ(cloudNameProblem("ts_" + std::string(51, 'a') + "_" + std::string(200, 'x')),
              std::nullopt)
        << "255 bytes in all fit";
}

CommandLine parse(std::initializer_list<std::string_view> args) {
    // The views point at string literals, which outlive the list. "/web" stands in config.webDir
    // when no argument sets it.
    const std::vector<std::string_view> list(args);
    return parseCommandLine(list, "/web");
}

TEST(CloudCommandLine, DefaultsAndRefusals) {
    // Takes in both spellings, "--cert=value" and "--key value", and a repeated --firmware, which
    // adds a model each time.
    const CommandLine line = parse({"--data-dir", "/d", "--cert=/c.pem", "--key", "/k.pem",
                                    "--firmware", "orbisk=1.2.3", "--firmware", "kestra=2.0"});
    ASSERT_EQ(line.error, "");
    EXPECT_EQ(line.config.apiPort, 8866);
    EXPECT_EQ(line.config.viewerPort, 443);
    EXPECT_EQ(line.config.webDir, "/web");
    EXPECT_EQ(line.config.firmwareVersions.at("orbisk"), "1.2.3");
    EXPECT_EQ(line.config.firmwareVersions.at("kestra"), "2.0");

    EXPECT_NE(parse({"--cert", "/c", "--key", "/k"}).error, "") << "no data folder";
    EXPECT_NE(parse({"--data-dir", "/d"}).error, "") << "a viewer without a certificate";
    EXPECT_EQ(parse({"--data-dir", "/d", "--no-viewer"}).error, "");
    // --no-viewer lifts the need for a certificate, as the line above shows, so each refusal from
    // here comes from the last option alone. 65536 is one past the highest port.
    EXPECT_NE(parse({"--data-dir", "/d", "--no-viewer", "--port", "65536"}).error, "");
    EXPECT_NE(parse({"--data-dir", "/d", "--no-viewer", "--firmware", "=1.0"}).error, "");
    EXPECT_NE(parse({"--data-dir", "/d", "--no-viewer", "--max-upload-mb", "0"}).error, "");
    EXPECT_NE(parse({"--data-dir", "/d", "--no-viewer", "--bogus"}).error, "");
    EXPECT_TRUE(parse({"--help"}).help);
}

}  // namespace
}  // namespace tervalo::cloud
