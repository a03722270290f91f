/*
 * Checks how tag names are read and kept: raw file bytes parsed into a list, that list written as
 * JSON and read back, and a short history of paths. Parsing answers with names and an error text
 * together, so the table compares both for every input, and a refused file must yield no names.
 * The history is checked both by pushing paths and by building it from a stored list.
 */
#include "forest/tag_list.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tervalo::forest {
namespace {

struct TagListCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> names;
    std::string error;
};

TEST(TagList, FilesGiveTheirNamesOrAreRefused) {
    // The Latin-1 bytes are split into two literals because a hex escape takes in every hex digit
    // that follows: unsplit, \xE4 would swallow the f and the e of "fer".
    const std::vector<TagListCase> cases = {
        {"one line", "Pine,Oak", {"Pine", "Oak"}, ""},
        {"blanks kept", "Pine, Oak", {"Pine", " Oak"}, ""},
        {"several lines", "Pine,Oak\nBirch\n", {"Pine", "Oak", "Birch"}, ""},
        {"byte-order mark", "\xEF\xBB\xBFPine,Oak", {"Pine", "Oak"}, ""},
        {"CRLF", "Pine,Oak\r\nBirch\r\n", {"Pine", "Oak", "Birch"}, ""},
        {"trailing comma", "Pine,Oak,", {"Pine", "Oak"}, ""},
        {"blank line", "Pine\n\n\nOak", {"Pine", "Oak"}, ""},
        {"Chinese", "松树,橡树", {"松树", "橡树"}, ""},
        {"empty file", "", {}, "no tag names"},
        {"only separators", ",\r\n,\n", {}, "no tag names"},
        {"byte-order mark alone", "\xEF\xBB\xBF", {}, "no tag names"},
        {"Latin-1",
         "Fichte,K\xE4"
         "fer",
         {},
         "not UTF-8 text"},
        {"cut sequence", "Pine,\xE6\x9D", {}, "not UTF-8 text"},
        {"overlong slash", "\xC0\xAF", {}, "not UTF-8 text"},
        {"over the size limit", std::string(MaxTagListBytes + 1, 'a'), {}, "larger than 64 KB"},
    };
    for (const TagListCase& c : cases) {
        const TagListRead read = parseTagList(c.bytes);
        EXPECT_EQ(read.names, c.names) << c.name;
        EXPECT_EQ(read.error, c.error) << c.name;
    }
    // Exactly MaxTagListBytes is still accepted; with the table's case of one byte more, this pins
    // the limit from both sides.
    EXPECT_TRUE(parseTagList(std::string(MaxTagListBytes, 'a')).ok());
}

TEST(TagList, StoredFormReadsBackAndRefusesOtherJson) {
    const std::vector<std::string> names = {"Pine", " Oak", "a\"b", "松树"};
    const std::string json = stringListJson(names);
    EXPECT_EQ(json, R"({"stringList":["Pine"," Oak","a\"b","松树"]})");
    std::string error;
    EXPECT_EQ(parseStringListJson(json, error), names);
    EXPECT_EQ(stringListJson({}), R"({"stringList":[]})");
    for (const char* bad : {"", "[]", R"({"list":[]})", R"({"stringList":[1]})", "{"}) {
        // Cleared so that each bad text has to set its own message and cannot pass on the previous
        // one's.
        error.clear();
        EXPECT_FALSE(parseStringListJson(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(TagHistory, KeepsTheLastFourOldestFirstWithRepeats) {
    TagHistory history;
    // Five pushes into four places: /a falls out, and the second /c takes a place of its own.
    for (const char* path : {"/a", "/b", "/c", "/c", "/e"}) history.push(path);
    EXPECT_EQ(history.paths(), (std::vector<std::string>{"/b", "/c", "/c", "/e"}));
    // A stored history longer than four (written by hand) keeps its newest four.
    EXPECT_EQ(TagHistory({"1", "2", "3", "4", "5", "6"}).paths(),
              (std::vector<std::string>{"3", "4", "5", "6"}));
}

}  // namespace
}  // namespace tervalo::forest
