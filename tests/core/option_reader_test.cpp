/*
 * Checks how OptionReader turns command-line words into callback calls, refusals and a help table,
 * and where the number parsers draw their limits. For the parsing cases, readWith registers the
 * same small options under a given syntax, and their results gather in one string, so a comparison
 * shows what was taken and in which order. A refusal is returned in place of that string. The help
 * table comes from registration alone, with no arguments read.
 */
#include "common/option_reader.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tervalo {
namespace {

using Refusal = std::optional<std::string>;

// What a small program of each syntax took from its command line, in one line.
std::string readWith(OptionReader::Syntax syntax, std::vector<std::string_view> args) {
    std::string taken;
    OptionReader reader(syntax);
    reader.flag("--quiet", [&] { taken += "quiet "; });
    reader.finalFlag("--help", [&] { taken += "help "; });
    reader.text("--name", taken);
    // The callback refuses by returning a message and accepts with nullopt. "0" parses but fails
    // the range test, giving "bad --count 0"; an empty value already fails the parse, which leaves
    // the message ending in a space.
    reader.value("--count", [&](const std::string& v) -> Refusal {
        const auto n = wholeNumber<int>(v);
        if (!n || *n < 1) return "bad --count " + v;
        taken += "count=" + std::to_string(*n) + " ";
        return std::nullopt;
    });
    if (syntax.positionals)
        reader.positional([&](const std::string& a) { taken += "[" + a + "] "; });
    const Refusal refusal = reader.read(std::span<const std::string_view>(args));
    return refusal ? "refused: " + *refusal : taken;
}

TEST(OptionReader, ReadsEachSyntaxAndNamesTheFirstMisuse) {
    // With positionals a bare word goes to the positional callback. In valueFirst it counts as an
    // unknown option name, and unknownTakesValue makes the missing value the first thing refused.
    const OptionReader::Syntax plain{}, inlined{.inlineValues = true},
        positional{.positionals = true, .unknownTakesValue = true},
        valueFirst{.unknownTakesValue = true};
    const struct {
        const char* name;
        OptionReader::Syntax syntax;
        std::vector<std::string_view> args;
        std::string expected;
    } cases[] = {
        {"flag and value", plain, {"--quiet", "--count", "3"}, "quiet count=3 "},
        {"a text value is taken whole", plain, {"--name", "--quiet"}, "--quiet"},
        {"a bad value is the reader's refusal", plain, {"--count", "0"}, "refused: bad --count 0"},
        {"missing value", plain, {"--count"}, "refused: --count needs a value"},
        {"unknown at once", plain, {"--bogus"}, "refused: unknown option --bogus"},
        {"a bare word is an option name", plain, {"x"}, "refused: unknown option x"},
        {"inline value", inlined, {"--count=4"}, "count=4 "},
        {"an empty inline value", inlined, {"--count="}, "refused: bad --count "},
        {"a flag takes no inline value", inlined, {"--quiet=1"}, "refused: --quiet takes no value"},
        {"no inline values without the syntax",
         plain,
         {"--count=4"},
         "refused: unknown option --count=4"},
        {"reading ends at the final flag", inlined, {"--help", "--bogus"}, "help "},
        {"a misuse before the final flag wins",
         inlined,
         {"--bogus", "--help"},
         "refused: unknown option --bogus"},
        {"positionals in order",
         positional,
         {"record", "--quiet", "a", "--count", "2"},
         "[record] quiet [a] count=2 "},
        {"an unknown name takes its value first",
         positional,
         {"record", "--bogus"},
         "refused: --bogus needs a value"},
        {"then it is unknown", positional, {"--bogus", "1"}, "refused: unknown option --bogus"},
        {"every bare word needs a value", valueFirst, {"x"}, "refused: x needs a value"},
    };
    for (const auto& c : cases) EXPECT_EQ(readWith(c.syntax, c.args), c.expected) << c.name;
}

TEST(OptionReader, TheHelpTableListsTheDocumentedOptionsUnderTheirHeadings) {
    bool quiet = false;
    std::string name;
    OptionReader reader(OptionReader::Syntax{});
    // Order matters here: the table lists headings and options as they were registered.
    reader.heading("Output:");
    reader.flag("--quiet", [&] { quiet = true; }, {"", "no log lines"});
    // The line break inside the help text must continue in the help column, not at the margin.
    reader.text("--name", name, {"NAME", "the run's name\n(default: the time)"});
    reader.flag("-q", [&] { quiet = true; });  // no help: not listed
    reader.heading("Exit codes: 0 done.");
    EXPECT_EQ(reader.helpTable(),
              "Output:\n"
              "  --quiet                    no log lines\n"
              "  --name NAME                the run's name\n"
              "                             (default: the time)\n"
              "Exit codes: 0 done.\n");
}

TEST(OptionReader, NumbersAreTheWholeText) {
    EXPECT_EQ(wholeNumber<int>("12"), 12);
    // The last text is all digits but exceeds the range of int, so it must be refused rather than
    // wrapped or clamped.
    for (const char* bad : {"", "12x", " 12", "1.5", "99999999999"}) {
        EXPECT_EQ(wholeNumber<int>(bad), std::nullopt) << bad;
    }
    EXPECT_EQ(nonNegativeNumber("2.5"), 2.5);
    for (const char* bad : {"-1", "nan", "", "1e", "inf", "infinity", "1e999"}) {
        EXPECT_EQ(nonNegativeNumber(bad), std::nullopt) << bad;
    }
    EXPECT_EQ(secondsNumber("0.5"), 0.5);
    // A day is accepted while 1e12, though finite, is refused below: seconds have an upper bound
    // as well as a lower one.
    EXPECT_EQ(secondsNumber("86400"), 86400);
    for (const char* bad : {"-1", "inf", "1e99", "1e12"}) {
        EXPECT_EQ(secondsNumber(bad), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace tervalo
