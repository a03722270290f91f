/*
 * Checks how a list of run names is cut into socket writes and read back, and how an album edits
 * its names. The first test passes each list through albumReplyWrites and then
 * readAlbumAsTheAppDoes, so the expected result is the input itself rather than fixed bytes. The
 * second drives one Album through adding, renaming and removing, each step starting from the names
 * the step before left.
 */
#include "album.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_test_support.hpp"

namespace tervalo::sim {
namespace {

using test::readAlbumAsTheAppDoes;

std::vector<std::string> repeated(const std::string& name, size_t count) {
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i) names.push_back(name + std::to_string(i));
    return names;
}

TEST(SimAlbum, ListArrivesWholeOverWritesTheAppTakes) {
    std::vector<std::string> mixed = fakeRuns(120);
    const std::vector<std::string> plain = repeated("MT20240131-1545", 80);  // no "x" in these
    // The 80 plain names take 16 or 17 bytes plus a separator, 10 * 17 + 70 * 18 = 1430 in all.
    // That stretch cannot fit in one write of 1000, so this case lets a write run over.
    mixed.insert(mixed.begin() + 50, plain.begin(), plain.end());
    const struct {
        const char* name;
        std::vector<std::string> names;
        size_t writes;        // at least
        bool withinMaxWrite;  // every write at most the maximum
    } cases[] = {
        {"Empty", {}, 1, true},
        {"OneRunWithoutX", {"MT20240131-154512"}, 1, true},
        {"FewFakeRuns", fakeRuns(3), 1, true},
        {"ManyFakeRuns", fakeRuns(500), 5, true},
        {"Utf8Names", {"pl\xc3\xa9x_1", "\xc3\xa9t\xc3\xa9x"}, 1, true},
        {"StretchWithoutXInTheMiddle", mixed, 3, false},
        {"OnlyNamesWithoutX", plain, 1, false},
    };
    constexpr size_t MaxWrite = 1000;
    for (const auto& c : cases) {
        const std::vector<std::string> writes = albumReplyWrites(c.names, MaxWrite);
        size_t bytes = 0;
        for (const std::string& n : c.names) bytes += n.size() + 1;
        // The last name has no separator after it, hence the minus one. Lengths are bytes, not
        // characters: the Utf8Names pair gives 7 + 1 + 6 = 14, so "14&", and an empty list gives
        // "0&".
        const std::string count = std::to_string(bytes ? bytes - 1 : 0) + "&";
        ASSERT_FALSE(writes.empty()) << c.name;
        EXPECT_EQ(writes.front().substr(0, count.size()), count) << c.name;
        EXPECT_GE(writes.size(), c.writes) << c.name;
        for (const std::string& w : writes) {
            if (c.withinMaxWrite) {
                EXPECT_LE(w.size(), MaxWrite) << c.name;
            }
        }
        EXPECT_EQ(readAlbumAsTheAppDoes(writes), c.names) << c.name;
    }
}

TEST(SimAlbum, RenameAndDeleteChangeTheRuns) {
    Album album;
    for (const char* name : {"a", "b", "c", "b"}) album.add(name);
    // The second "b" is dropped and the first keeps its place.
    EXPECT_EQ(album.names(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(album.rename("b", "c"));
    EXPECT_EQ(album.names(), (std::vector<std::string>{"a", "c"})) << "the old c is replaced";
    EXPECT_FALSE(album.rename("zz", "y"));
    // Names that are not in the album do not count towards the result.
    EXPECT_EQ(album.remove({"a", "q"}), 1u);
    EXPECT_EQ(album.names(), (std::vector<std::string>{"c"}));
}

}  // namespace
}  // namespace tervalo::sim
