/*
 * Table-driven checks of the rules for naming a recorded run and of the small arithmetic done for
 * its files. The name tests follow a run name from the start stamp, through the optional custom
 * prefix, to its three save paths, then hold it to a 200-byte cap twice: as typed, with room left
 * for what is added later, and as a finished name. The remaining tests cover the free-space
 * threshold, the count of whole records in a file and the camera pose above a run. The tests pass
 * plain values in and create no files themselves.
 */
#include "files/run_files.hpp"

#include <gtest/gtest.h>

#include <string>

#include "files/file_data.hpp"

namespace tervalo::files {
namespace {

using namespace std::string_literals;

TEST(RunName, CustomNameAndStartStamp) {
    const std::string stamp = recordStartTimeText({2024, 3, 15, 14, 25, 1});
    // Single digits are padded: month 3 becomes 03 and second 1 becomes 01, which keeps the stamp
    // at a fixed length.
    EXPECT_EQ(stamp, "MT20240315-142501");
    struct Case {
        bool customToggle;
        std::string customName;
        std::string expected;
    };
    // The toggle alone decides whether the custom name is used. Off, "site_A" is dropped; on, even
    // an empty name keeps the joining underscore.
    for (const Case& c : {
             Case{true, "site_A", "site_A_MT20240315-142501"},
             Case{false, "site_A", "MT20240315-142501"},
             Case{true, "", "_MT20240315-142501"},
             Case{true, "林区 3", "林区 3_MT20240315-142501"},
         }) {
        EXPECT_EQ(makeRunName(c.customToggle, c.customName, stamp), c.expected) << c.customName;
    }
    const RunPaths paths = runPaths("site_A_MT20240315-142501");
    EXPECT_EQ(paths.mobileSavePath, "/record/site_A_MT20240315-142501");
    EXPECT_EQ(paths.mobilePathSavePath, "/pathRecord/site_A_MT20240315-142501");
    EXPECT_EQ(paths.mobileCSVPath, "/CSV/site_A_MT20240315-142501");
}

TEST(RunName, OneCheckOfTypedNamesWithTheCap) {
    using P = TypedNameProblem;
    // "林" is three bytes: at the cap it still is refused for its characters, not its length.
    std::string chineseAtCap;
    while (chineseAtCap.size() < MaxRunNameBytes) chineseAtCap += "林";
    struct Case {
        size_t bytes;  // of 'a'
        // Bytes to be joined to the typed name later. They count towards the cap, so the sum may
        // reach 200 but not 201.
        size_t added;
        P problem;
    };
    for (const Case& c : {
             Case{199, 0, P::None},
             Case{200, 0, P::None},
             Case{201, 0, P::TooLong},
             Case{300, 0, P::TooLong},
             Case{MaxRunNameBytes - AddedToCustomNameAtStart, AddedToCustomNameAtStart, P::None},
             Case{MaxRunNameBytes - AddedToCustomNameAtStart + 1, AddedToCustomNameAtStart,
                  P::TooLong},
             Case{0, 0, P::Empty},
         }) {
        EXPECT_EQ(checkTypedRunName(std::string(c.bytes, 'a'), c.added), c.problem)
            << c.bytes << " + " << c.added;
    }
    // The loop above ends at 67 characters, 201 bytes, so cutting to 198 keeps 66 whole ones.
    // validateRunName accepts that same text below: the typed check is the stricter of the two.
    EXPECT_EQ(checkTypedRunName(chineseAtCap.substr(0, 198)), P::Characters);
    EXPECT_EQ(checkTypedRunName(".."), P::Characters);
    // The longest name the start takes, with its stamp and the longest suffix, is a good name.
    const std::string longest =
        std::string(MaxRunNameBytes - AddedToCustomNameAtStart, 'a') + "_MT20240315-142501-999";
    // The stamp with its underscore takes 18 bytes and "-999" takes 4, so 22 are reserved and 178
    // are left to type. The constant has to change together with either format.
    EXPECT_EQ(longest.size(), MaxRunNameBytes);
    EXPECT_EQ(validateRunName(longest), std::nullopt);
}

TEST(RunName, RefusesWhatCannotBeOnePlainFileName) {
    const std::string longest(MaxRunNameBytes, 'a');
    // Three bytes a character: 66 of them are 198 bytes, 67 are 201.
    std::string chinese66;
    for (int i = 0; i < 66; ++i) chinese66 += "林";
    // Leading dots are fine; just the exact names "." and ".." are refused. The s suffix gives the
    // literals the same type as longest, which the braced list needs.
    for (const std::string& good :
         {"MT20240315-142501"s, "site A_MT20240315-142501"s, "林区_MT20240315-142501"s, "naïve-Ω"s,
          "...x"s, ".hidden"s, longest, chinese66}) {
        EXPECT_EQ(validateRunName(good), std::nullopt) << good;
    }
    struct Case {
        const char* name;
        std::string text;
        std::string reason;
    };
    // Some inputs are delicate. Without its s suffix "a\0b" would end at the NUL and test plain
    // "a". C2 85 is well-formed UTF-8, so it must be refused as a control character, while E6 9E
    // is "林" without its last byte.
    for (const Case& c : {
             Case{"empty", "", "the name is empty"},
             Case{"dot", ".", "the name is ."},
             Case{"dot dot", "..", "the name is .."},
             Case{"slash", "../record", "the name holds a / or \\"},
             Case{"backslash", "a\\b", "the name holds a / or \\"},
             Case{"NUL", "a\0b"s, "the name holds a control character"},
             Case{"new line", "a\nb", "the name holds a control character"},
             Case{"DEL", "a\x7f", "the name holds a control character"},
             Case{"C1 control (NEL)", "a\xC2\x85", "the name holds a control character"},
             Case{"bad UTF-8", "a\xFF", "the name is not valid UTF-8 text"},
             Case{"cut UTF-8", "\xE6\x9E", "the name is not valid UTF-8 text"},
             Case{"201 bytes", longest + "b",
                  "the name is 201 bytes long, at most 200 are allowed"},
             Case{"67 Chinese", chinese66 + "林",
                  "the name is 201 bytes long, at most 200 are allowed"},
         }) {
        EXPECT_EQ(validateRunName(c.text), c.reason) << c.name;
    }
}

TEST(PhoneSpace, FullBelow300MegabytesFree) {
    struct Case {
        // Signed, so that 100 total with 200 used gives -100 free and counts as full; an unsigned
        // difference would wrap to a huge free space.
        int64_t totalMb, usedMb;
        bool full;
    };
    for (const Case& c : {
             Case{64000, 63700, false},  // exactly 300 free
             Case{64000, 63701, true}, Case{64000, 0, false}, Case{0, 0, true},
             Case{100, 200, true},  // a query that reports more used than total
         }) {
        EXPECT_EQ(phoneSpaceIsFull(c.totalMb, c.usedMb), c.full) << c.totalMb << " " << c.usedMb;
    }
}

TEST(RecordFiles, OnlyWholeRecordsCount) {
    struct Case {
        // Both counts divide the same size and round down: 69 bytes are 3 records of 20 with 9
        // left over, or 2 of 32 with 5 left over.
        uint64_t bytes, points, poses;
    };
    for (const Case& c : {
             Case{0, 0, 0}, Case{19, 0, 0}, Case{20, 1, 0}, Case{31, 1, 0}, Case{32, 1, 1},
             Case{69, 3, 2}, Case{20ull << 30, 1ull << 30, 640ull << 20},  // past 32 bits
         }) {
        EXPECT_EQ(pointRecordCount(c.bytes), c.points) << c.bytes;
        EXPECT_EQ(pathRecordCount(c.bytes), c.poses) << c.bytes;
    }
}

TEST(TopDownCamera, CentredAboveTheExtentAtTheHeightThatFitsItsDiagonal) {
    // 8 by 6 metres: a 10 m diagonal, seen whole at 5 / tan(30°) = 5·√3 metres.
    const CameraPose pose = topDownCameraPose(-3, 5, 1, 7);
    // The arguments are low and high x, then low and high z: -3 to 5 centres on 1, and 1 to 7 on
    // 4.
    EXPECT_FLOAT_EQ(pose.position.x, 1);
    EXPECT_FLOAT_EQ(pose.position.y, 8.660254f);
    EXPECT_FLOAT_EQ(pose.position.z, 4);
    // 0.7071068 is both the sine and the cosine of 45°, the half angle of a quarter turn.
    EXPECT_EQ(pose.rotation, (CameraRotation{0.7071068f, 0, 0, 0.7071068f}));
    // A run with no extent (all zero) is looked at from its origin.
    EXPECT_EQ(topDownCameraPose(0, 0, 0, 0).position, (CameraPosition{0, 0, 0}));
}

}  // namespace
}  // namespace tervalo::files
