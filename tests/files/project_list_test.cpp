/*
 * Pins down the project list in two stages: as JSON text, written and parsed by two free
 * functions, and as Json/data.json under a temporary folder, loaded and saved by ProjectList. Disk
 * tests prepare the file first, call LoadData or a change, then compare the list in memory, the
 * name-to-duration dictionary, the file parsed again and the captured log lines. One table of
 * damaged texts serves both stages: the parser must refuse each text, and LoadData must keep the
 * same bytes aside. The logger is shared by the whole process, so the fixture attaches its sink
 * before a test and detaches it afterwards.
 */
#include "files/project_list.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "files/project_list_json.hpp"
#include "logging/logger.hpp"
#include "temp_dir.hpp"

namespace tervalo::files {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The order is x, y, z, w, as the expected JSON below shows. Sine and cosine of 45 degrees in x
// and w make it a quarter turn about x.
constexpr CameraRotation Down{0.7071068f, 0, 0, 0.7071068f};

// Leaving out rot gives Down, not zeros. Tests that expect a zero rotation, as after AddFile with
// an empty pose, spell the FileData out in braces instead.
FileData entry(std::string name, std::string duration, CameraPosition pos = {},
               CameraRotation rot = Down) {
    return {std::move(name), std::move(duration), pos, rot};
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, which onDisk then reports as unreadable JSON.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces whatever the file held. The stream is a temporary that closes at the end of its
// statement, so the bytes have reached the file before a ProjectList opens it.
void writeFile(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// ---- the text of the list

TEST(ProjectListJson, WritesTheCompactFormAndReadsItBack) {
    const std::vector<FileData> list = {
        entry("site_A_MT20240315-142501", "00:12:07", {1, 8.660254f, 4}),
        {"林区_MT20240316-090000", "00:00", {-0.1f, 1e-7f, 123456.79f}, {}},
        {"q\"uote\\", "\t\x01", {-0.0f, 3e38f, 1}, {1, 2, 3, 4}},
    };
    const std::string expected =
        R"({"fileDataList":[)"
        R"({"fileName":"site_A_MT20240315-142501","fileDuration":"00:12:07",)"
        R"("fileCameraPos":{"x":1,"y":8.660254,"z":4},)"
        R"("fileCameraRot":{"x":0.7071068,"y":0,"z":0,"w":0.7071068}},)"
        R"({"fileName":"林区_MT20240316-090000","fileDuration":"00:00",)"
        R"("fileCameraPos":{"x":-0.1,"y":1e-07,"z":123456.79},)"
        R"("fileCameraRot":{"x":0,"y":0,"z":0,"w":0}},)"
        R"({"fileName":"q\"uote\\","fileDuration":"\t\u0001",)"
        R"("fileCameraPos":{"x":0,"y":3e+38,"z":1},)"
        R"("fileCameraRot":{"x":1,"y":2,"z":3,"w":4}}]})";
    EXPECT_EQ(writeProjectListJson(list), expected);
    // An optional equals a plain vector only when it holds one, so a refused text fails here too.
    // The third entry's -0 was written as 0 and still matches, since the two compare equal.
    EXPECT_EQ(readProjectListJson(expected).list, list);
    EXPECT_EQ(writeProjectListJson({}), R"({"fileDataList":[]})");
}

TEST(ProjectListJson, EveryFloatReadsBackBitForBit) {
    // The edges come first: the smallest normal and subnormal values, both largest ones, and
    // neighbours one step apart that differ in the last bit. 16777217 is 2^24 + 1, which a float
    // already rounds to 16777216.
    std::vector<float> values = {std::numeric_limits<float>::min(),
                                 std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::max(),
                                 -std::numeric_limits<float>::max(),
                                 0.1f,
                                 1.0f / 3,
                                 16777217.0f,
                                 std::nextafter(1.0f, 2.0f),
                                 std::nextafter(0.7071068f, 0.0f)};
    // A stride through the bit patterns visits every exponent and many mantissas.
    for (uint64_t bits = 0; bits < (1ull << 32); bits += 40009) {
        // The counter has 64 bits because the bound 2^32 does not fit in 32. The stride must not
        // land on 0x80000000, the bits of -0, which the writer turns into 0: 2147483648 divided by
        // 40009 leaves 573, so it is passed over. Check this again before changing the stride.
        const float f = std::bit_cast<float>(static_cast<uint32_t>(bits));
        // Infinities and NaN have no JSON form, so they cannot take part in a round trip.
        if (std::isfinite(f)) values.push_back(f);
    }
    std::vector<FileData> list;
    // Seven successive values fill the seven floats of one entry. The modulo lets the last entry
    // wrap to the start of the values, so no field is left at its default.
    for (size_t i = 0; i < values.size(); i += 7) {
        FileData& d = list.emplace_back();
        // These pointers, like d, hold only until the next emplace_back, which may move the
        // entries. They are used up within the same pass.
        float* fields[] = {&d.fileCameraPos.x, &d.fileCameraPos.y, &d.fileCameraPos.z,
                           &d.fileCameraRot.x, &d.fileCameraRot.y, &d.fileCameraRot.z,
                           &d.fileCameraRot.w};
        for (size_t k = 0; k < 7; ++k) *fields[k] = values[(i + k) % values.size()];
    }
    const auto read = readProjectListJson(writeProjectListJson(list));
    ASSERT_TRUE(read.list) << read.error;
    ASSERT_EQ(read.list->size(), list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        // The floats are copied out into plain arrays, which have no padding, so that memcmp sees
        // 28 meaningful bytes. Comparing with == would let a lost sign of zero through.
        const FileData &a = list[i], &b = (*read.list)[i];
        const float as[] = {a.fileCameraPos.x, a.fileCameraPos.y, a.fileCameraPos.z,
                            a.fileCameraRot.x, a.fileCameraRot.y, a.fileCameraRot.z,
                            a.fileCameraRot.w};
        const float bs[] = {b.fileCameraPos.x, b.fileCameraPos.y, b.fileCameraPos.z,
                            b.fileCameraRot.x, b.fileCameraRot.y, b.fileCameraRot.z,
                            b.fileCameraRot.w};
        ASSERT_EQ(std::memcmp(as, bs, sizeof as), 0) << "entry " << i;
    }
}

TEST(ProjectListJson, ReadsAnyValidLayoutOfTheMembers) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<FileData> expected;
    };
    const std::vector<Case> cases = {
        {"whitespace, other order, integers",
         "\n{ \"fileDataList\" : [ { \"fileCameraRot\" : { \"w\" : 1, \"z\" : 0, \"y\" : 0, "
         "\"x\" : 0 }, \"fileCameraPos\" : { \"z\" : -2E1, \"y\" : 10, \"x\" : 0.5 }, "
         "\"fileDuration\" : \"01:00:00\", \"fileName\" : \"a\" } ] }\r\n",
         {{"a", "01:00:00", {0.5f, 10, -20}, {0, 0, 0, 1}}}},
        {"missing members are empty or zero",
         R"({"fileDataList":[{},{"fileCameraPos":{"y":2}}]})",
         {{}, {"", "", {0, 2, 0}, {}}}},
        {"unknown members are ignored",
         R"({"version":3,"fileDataList":[{"fileName":"b","extra":[null,{}]}]})",
         {{"b", "", {}, {}}}},
        {"escapes and a byte order mark",
         "\xEF\xBB\xBF{\"fileDataList\":[{\"fileName\":\"\\u6797\\ud83d\\ude00\\/\"}]}",
         {{"林😀/", "", {}, {}}}},
        {"no list member", "{}", {}},
        {"the ends of the float range",
         R"({"fileDataList":[{"fileCameraPos":{"x":3.4028235e38,"y":1e-50,"z":-18446744073709551615}}]})",
         {{"", "", {3.4028235e38f, 0, -18446744073709551615.0f}, {}}}},
    };
    for (const Case& c : cases) {
        const ProjectListRead read = readProjectListJson(c.text);
        // Stops the test on a refusal, since the next line dereferences the optional.
        ASSERT_TRUE(read.list) << c.name << ": " << read.error;
        EXPECT_EQ(*read.list, c.expected) << c.name;
    }
}

// One text that must be refused. It is passed to the parser directly in one test and used as the
// bytes of data.json in another.
struct DamagedCase {
    const char* name;
    std::string text;
    std::string reason;  // the whole reason, or its start for the JSON parser's own messages
};

// Built once, on the first call, and shared by reference. For the JSON library's messages just the
// bracketed id is listed, so its wording may change; the reader's own messages are given whole and
// name the place with an index from 0, so the bad second entry is fileDataList[1]. 1e39 is a fine
// double but beyond the largest float, about 3.4e38, and the range error of the library is
// expected for it.
const std::vector<DamagedCase>& damagedCases() {
    static const std::vector<DamagedCase> cases = {
        {"empty file", "", "[json.exception.parse_error.101]"},
        {"cut short by a crash", R"({"fileDataList":[{"fileName":"a","fileDura)",
         "[json.exception.parse_error.101]"},
        {"not JSON", "fileName=a\n", "[json.exception.parse_error.101]"},
        {"two values", R"({"fileDataList":[]}{})", "[json.exception.parse_error.101]"},
        {"bad UTF-8", "{\"fileDataList\":[{\"fileName\":\"\xFF\"}]}",
         "[json.exception.parse_error.101]"},
        {"a bare array", R"([{"fileName":"a"}])", "the list: expected an object but got an array"},
        {"list not an array", R"({"fileDataList":{"fileName":"a"}})",
         "fileDataList: expected an array but got an object"},
        {"entry not an object", R"({"fileDataList":[{},"a"]})",
         "fileDataList[1]: expected an object but got a string"},
        {"name a number", R"({"fileDataList":[{"fileName":7}]})",
         "fileDataList[0].fileName: expected a string but got a number"},
        {"duration null", R"({"fileDataList":[{"fileDuration":null}]})",
         "fileDataList[0].fileDuration: expected a string but got null"},
        {"position an array", R"({"fileDataList":[{"fileCameraPos":[1,2,3]}]})",
         "fileDataList[0].fileCameraPos: expected an object but got an array"},
        {"coordinate a string", R"({"fileDataList":[{"fileCameraRot":{"w":"1"}}]})",
         "fileDataList[0].fileCameraRot.w: expected a number but got a string"},
        {"coordinate beyond a float", R"({"fileDataList":[{"fileCameraPos":{"z":1e39}}]})",
         "[json.exception.out_of_range.406]"},
        {"coordinate a boolean", R"({"fileDataList":[{},{"fileCameraPos":{"x":true}}]})",
         "fileDataList[1].fileCameraPos.x: expected a number but got a boolean"},
    };
    return cases;
}

TEST(ProjectListJson, RefusesWhatIsNotAProjectList) {
    for (const DamagedCase& c : damagedCases()) {
        const ProjectListRead read = readProjectListJson(c.text);
        EXPECT_FALSE(read.list) << c.name;
        // Compares as many characters as the reason has. An error shorter than the reason gives a
        // shorter substring and fails as well.
        EXPECT_EQ(read.error.substr(0, c.reason.size()), c.reason) << c.name;
    }
}

// ---- the list on disk

class CapturedLog final : public logging::LogSink {
public:
    // Stores "Level: message", the form the tests compare, and drops the third argument. The text
    // is copied because a string_view need not outlive the call, while the lines are read much
    // later.
    void write(logging::Level level, std::string_view message, std::string_view) override {
        lines.push_back(std::string(logging::levelName(level)) + ": " + std::string(message));
    }
    std::vector<std::string> lines;
};

// googletest builds a new fixture object for each test, so every test gets its own folder and an
// empty log.
class ProjectListTest : public ::testing::Test {
protected:
    // Must stay declared before folder and json: members are initialised in order of declaration,
    // and each of those is built from the one above it.
    support::TempDir temp{"tervalo-files"};
    fs::path folder = temp.path();
    fs::path json = folder / "Json" / "data.json";
    std::shared_ptr<CapturedLog> log = std::make_shared<CapturedLog>();

    // The sink has to leave again in TearDown. The logger outlives the fixture, and a sink left
    // behind would go on collecting the lines of later tests.
    void SetUp() override { logging::Logger::instance().addSink(log); }
    void TearDown() override { logging::Logger::instance().removeSink(log.get()); }

    // A list loaded from a file holding these entries.
    ProjectList loaded(const std::vector<FileData>& entries) {
        // Goes through LoadData instead of AddFile, because AddFile refuses a known name and
        // several tests need the same name twice.
        writeFile(json, writeProjectListJson(entries));
        ProjectList list(folder.string());
        // EXPECT, because the ASSERT macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_EQ(list.LoadData().status, LoadStatus::Loaded);
        // Drops the two lines of the load, so that a test sees just what its own calls log.
        log->lines.clear();
        return list;
    }

    // Parses the file without a ProjectList, so looking at the disk adds no log lines and cannot
    // change the file. An unreadable file records a failure and counts as an empty list.
    std::vector<FileData> onDisk() const {
        const ProjectListRead read = readProjectListJson(readFile(json));
        EXPECT_TRUE(read.list) << read.error;
        return read.list.value_or(std::vector<FileData>{});
    }

    // Lists whatever is in Json, so a forgotten temporary file shows up. Sorting is needed because
    // directory_iterator gives no fixed order. The folder must exist, or the iterator throws.
    std::vector<std::string> folderNames() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder / "Json"))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ProjectListTest, LoadDataRebuildsTheDictionaryALaterEntryWinning) {
    writeFile(json, writeProjectListJson(
                        {entry("a", "00:01:00"), entry("b", "00:02:00"), entry("a", "00:03:00")}));
    ProjectList list(folder.string());
    EXPECT_EQ(list.LoadData().status, LoadStatus::Loaded);
    // Both entries named "a" stay in the list while the dictionary has room for one: 3 entries, 2
    // names, and the later duration 00:03:00.
    EXPECT_EQ(list.fileDataList().size(), 3u);
    EXPECT_EQ(list.fileNameToDuration(),
              (ProjectList::DurationByName{{"a", "00:03:00"}, {"b", "00:02:00"}}));
    EXPECT_EQ(list.GetDuration("a"), "00:03:00");
    EXPECT_EQ(list.GetDuration("A"), std::nullopt);
    EXPECT_EQ(log->lines,
              (std::vector<std::string>{"Log: [InitializeLog] Load data.Json",
                                        "Log: [InitializeLog] Load data.Json Compelete"}));
}

TEST_F(ProjectListTest, AMissingListStartsEmptyAndTheFirstAddCreatesIt) {
    ProjectList list(folder.string());
    EXPECT_EQ(list.LoadData().status, LoadStatus::Missing);
    EXPECT_EQ(log->lines, (std::vector<std::string>{"Log: [InitializeLog] Load data.Json",
                                                    "Log: [InitializeLog] data.json not exist"}));
    // Loading must not create the folder; that is left to the first save.
    EXPECT_FALSE(fs::exists(folder / "Json"));
    EXPECT_EQ(list.AddFile("a", "00:00:09", {{1, 2, 3}, Down}).status, ChangeStatus::Saved);
    EXPECT_EQ(onDisk(), (std::vector<FileData>{entry("a", "00:00:09", {1, 2, 3})}));
    // Also shows that the save's temporary file is gone once AddFile returns.
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"data.json"}));
}

TEST_F(ProjectListTest, AddFileOfAKnownNameChangesNothing) {
    ProjectList list = loaded({entry("a", "00:01:00", {1, 1, 1})});
    const std::string before = readFile(json);
    // Duration, position and rotation all differ from the stored entry, so overwriting any of them
    // would show in the list, the dictionary or the file.
    const ChangeResult again = list.AddFile("a", "00:09:00", {{7, 7, 7}, {}});
    EXPECT_EQ(again.status, ChangeStatus::Unchanged);
    EXPECT_EQ(list.fileDataList(), (std::vector<FileData>{entry("a", "00:01:00", {1, 1, 1})}));
    EXPECT_EQ(list.GetDuration("a"), "00:01:00");
    EXPECT_EQ(readFile(json), before);
}

TEST_F(ProjectListTest, DeleteFileRemovesEveryEntryOfTheName) {
    ProjectList list = loaded({entry("a", "1"), entry("b", "2"), entry("a", "3")});
    // An unknown name is reported as Unchanged; the known one below takes both of its entries and
    // its dictionary key with it.
    EXPECT_EQ(list.DeleteFile("c").status, ChangeStatus::Unchanged);
    EXPECT_EQ(list.DeleteFile("a").status, ChangeStatus::Saved);
    const std::vector<FileData> left = {entry("b", "2")};
    EXPECT_EQ(list.fileDataList(), left);
    EXPECT_EQ(list.GetDuration("a"), std::nullopt);
    EXPECT_EQ(onDisk(), left);
}

TEST_F(ProjectListTest, RenameFileRenamesTheFirstEntryAndMovesTheDuration) {
    // Loading gives the dictionary a = 3 and b = 2. Renaming a to b then touches the name of the
    // first entry alone, while the dictionary moves the 3 to b. The third entry keeps the name a,
    // which the dictionary no longer has.
    ProjectList list = loaded({entry("a", "1"), entry("b", "2"), entry("a", "3")});
    EXPECT_EQ(list.RenameFile("c", "d").status, ChangeStatus::Unchanged);
    EXPECT_EQ(list.RenameFile("a", "b").status, ChangeStatus::Saved);
    // The dictionary held the later "a"; the new name's own duration is replaced by it.
    const std::vector<FileData> renamed = {entry("b", "1"), entry("b", "2"), entry("a", "3")};
    EXPECT_EQ(list.fileDataList(), renamed);
    EXPECT_EQ(list.fileNameToDuration(), (ProjectList::DurationByName{{"b", "3"}}));
    EXPECT_EQ(onDisk(), renamed);
}

TEST_F(ProjectListTest, ChangeFileCameraSetsTheFirstEntryAndSavesAlways) {
    ProjectList list = loaded({entry("a", "1"), entry("a", "2")});
    const CameraPose pose{{1, 2, 3}, {0, 1, 0, 0}};
    EXPECT_EQ(list.changeFileCamera("a", pose).status, ChangeStatus::Saved);
    const std::vector<FileData> changed = {{"a", "1", {1, 2, 3}, {0, 1, 0, 0}}, entry("a", "2")};
    EXPECT_EQ(list.fileDataList(), changed);
    EXPECT_EQ(onDisk(), changed);
    // With the file gone, its return proves that the call for an unknown name really saved, which
    // the status alone would not show.
    fs::remove(json);
    EXPECT_EQ(list.changeFileCamera("nobody", pose).status, ChangeStatus::Saved);
    EXPECT_EQ(onDisk(), changed);
}

TEST_F(ProjectListTest, WhatJsonCannotHoldIsWrittenSoTheListStaysReadable) {
    ProjectList list(folder.string());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Two of the three coordinates cannot be written, and each gets its own log line. They stay as
    // they are in memory, so the second AddFile, which saves the whole list again, repeats both
    // lines: 2 + 2, plus one for the name of the second entry.
    EXPECT_EQ(list.AddFile("a", "1", {{nan, 1, -inf}, Down}).status, ChangeStatus::Saved);
    EXPECT_EQ(list.AddFile("b\xFF", "2", {}).status, ChangeStatus::Saved);
    EXPECT_EQ(log->lines,
              (std::vector<std::string>{
                  "Error: [SaveDataError] camera value of a is not a finite number, written as 0",
                  "Error: [SaveDataError] camera value of a is not a finite number, written as 0",
                  "Error: [SaveDataError] camera value of a is not a finite number, written as 0",
                  "Error: [SaveDataError] camera value of a is not a finite number, written as 0",
                  "Error: [SaveDataError] fileName is not valid UTF-8, written with U+FFFD : "
                  "b\uFFFD",
              }));
    // A second ProjectList sees just the file: NaN and -infinity have become 0, the 1 between them
    // is kept, and the stray byte is now U+FFFD.
    ProjectList again(folder.string());
    EXPECT_EQ(again.LoadData().status, LoadStatus::Loaded);
    EXPECT_EQ(again.fileDataList(),
              (std::vector<FileData>{entry("a", "1", {0, 1, 0}), {"b\uFFFD", "2", {}, {}}}));
}

TEST_F(ProjectListTest, ATemporaryFileLeftByACrashIsIgnoredAndRemoved) {
    // The crash came after the temporary file was written and before the rename.
    const std::vector<FileData> saved = {entry("a", "1"), entry("b", "2")};
    writeFile(json, writeProjectListJson(saved));
    // The first leftover is a complete, valid list and the second is cut short. Neither may win
    // over data.json, so a readable temporary file is no reason to use it.
    for (const std::string& left : {writeProjectListJson({entry("c", "3")}), R"({"fileDataLi)"s}) {
        writeFile(json.string() + ".tmp", left);
        ProjectList list(folder.string());
        EXPECT_EQ(list.LoadData().status, LoadStatus::Loaded);
        EXPECT_EQ(list.fileDataList(), saved);
        EXPECT_EQ(folderNames(), (std::vector<std::string>{"data.json"}));
        EXPECT_EQ(log->lines.at(1),
                  "Warning: [InitializeLog] Removed data.json.tmp of a save that never finished");
        log->lines.clear();
    }
}

TEST_F(ProjectListTest, ADamagedListIsKeptAsideNeverOverwrittenAndTheListStartsEmpty) {
    // A list damaged at an earlier start is already kept aside.
    const fs::path earlier = folder / "Json" / "data.json.damaged-1";
    // Takes the number 1, so the damaged list has to go to the next free one, damaged-2, without
    // touching this file.
    writeFile(earlier, "earlier");
    for (const DamagedCase& c : damagedCases()) {
        SCOPED_TRACE(c.name);
        // From the second case on this replaces the good list that the previous round's AddFile
        // saved.
        writeFile(json, c.text);
        ProjectList list(folder.string());
        const LoadResult load = list.LoadData();
        ASSERT_EQ(load.status, LoadStatus::KeptAside);
        EXPECT_EQ(load.error.substr(0, c.reason.size()), c.reason);
        const fs::path kept = folder / "Json" / "data.json.damaged-2";
        EXPECT_EQ(load.keptAsidePath, kept.string());
        // The kept file must hold the damaged bytes unchanged, as they may be all that is left of
        // the user's list.
        EXPECT_EQ(readFile(kept), c.text);
        EXPECT_EQ(readFile(earlier), "earlier");
        EXPECT_TRUE(list.fileDataList().empty());
        EXPECT_TRUE(list.fileNameToDuration().empty());
        EXPECT_EQ(log->lines.at(1),
                  "Error: [InitializeError] data.json is not a readable project list, "
                  "kept aside as data.json.damaged-2 : " +
                      load.error);
        // The next change starts a new list beside the kept files.
        EXPECT_EQ(list.AddFile("new", "1", {}).status, ChangeStatus::Saved);
        EXPECT_EQ(onDisk(), (std::vector<FileData>{{"new", "1", {}, {}}}));
        EXPECT_EQ(folderNames(), (std::vector<std::string>{"data.json", "data.json.damaged-1",
                                                           "data.json.damaged-2"}));
        // Frees the number 2 for the next case; otherwise the kept file's number would grow with
        // each round.
        fs::remove(kept);
        log->lines.clear();
    }
}

TEST_F(ProjectListTest, AListThatCanBeNeitherReadNorMovedIsNeverWrittenOver) {
    // A path so long that the kept-aside name would pass the system's limit of 4096 bytes.
    fs::path deep = folder;
    // The suffix has 15 characters, so the folder's own path must have 4080. The loop adds a slash
    // and 200 letters at a time, and the last component fills the rest with at most 200, which
    // keeps each name within the usual limit of 255.
    const size_t target = 4095 - std::string("/Json/data.json").size();
    while (deep.string().size() + 201 < target) deep /= std::string(200, 'd');
    deep /= std::string(target - deep.string().size() - 1, 'e');
    // On Linux the limit of 4096 includes the closing zero byte. So 4095 characters can still be
    // opened, while any ending added for a kept-aside name makes the path too long.
    ASSERT_EQ((deep / "Json" / "data.json").string().size(), 4095u);
    const fs::path file = deep / "Json" / "data.json";
    writeFile(file, "not a list");

    ProjectList list(deep.string());
    const LoadResult load = list.LoadData();
    EXPECT_EQ(load.status, LoadStatus::LeftInPlace);
    const ChangeResult add = list.AddFile("a", "1", {});
    // The entry cannot be saved because the unreadable file still lies under the final name, and
    // replacing it would destroy the one copy.
    EXPECT_EQ(add.status, ChangeStatus::SaveFailed);
    EXPECT_EQ(add.error, "data.json could not be read nor moved aside; it is not written over");
    EXPECT_EQ(readFile(file), "not a list");
}

// Makes a save fail the way a full disk does, or by a name in the way.
struct SaveFailure {
    const char* name;
    void (*arrange)(const fs::path& json);
    // The step that fails. In the error it is followed by the path of the temporary file.
    const char* errorStart;
};

// Going over the limit raises SIGXFSZ, which ends the process by default; ignored, it lets the
// write fail with an error instead. 16 bytes is less than any list with an entry needs. The hard
// limit stays unlimited so that the test can raise the soft one again.
void limitFileSize(const fs::path&) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{16, RLIM_INFINITY};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
}

// A folder under the temporary name cannot be opened for writing, and the folder inside it keeps a
// plain remove from clearing it away.
void occupyTemporaryName(const fs::path& json) {
    fs::create_directories(json.string() + ".tmp/in-the-way");
}

TEST_F(ProjectListTest, AFailedSaveLeavesTheOldFileAndSaysWhy) {
    rlimit unlimited{};
    // Keeps the limits as they were, to be put back straight after the failing call. Left in
    // force, the small limit would break the later writes of this process too.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    for (const SaveFailure& f : {
             SaveFailure{"full disk", limitFileSize, "write "},
             SaveFailure{"temporary name taken", occupyTemporaryName, "open "},
         }) {
        SCOPED_TRACE(f.name);
        ProjectList list = loaded({entry("a", "1")});
        const std::string before = readFile(json);
        f.arrange(json);
        const ChangeResult add = list.AddFile("b", "2", {});
        ::setrlimit(RLIMIT_FSIZE, &unlimited);
        EXPECT_EQ(add.status, ChangeStatus::SaveFailed);
        // rfind with position 0 tests for a prefix. The path in it is that of the .tmp file: the
        // save fails there, before data.json is touched.
        EXPECT_EQ(add.error.rfind(f.errorStart + json.string() + ".tmp: ", 0), 0u) << add.error;
        EXPECT_EQ(log->lines, (std::vector<std::string>{
                                  "Error: [SaveDataError] Save data.json Error : " + add.error}));
        EXPECT_EQ(readFile(json), before);
        // The change stays in memory and the next save that works writes it.
        fs::remove_all(json.string() + ".tmp");
        // No value means success. No entry is added again here, so "b" can reach the disk just
        // from memory.
        EXPECT_EQ(list.SaveData(), std::nullopt);
        EXPECT_EQ(onDisk(), (std::vector<FileData>{entry("a", "1"), {"b", "2", {}, {}}}));
    }
}

}  // namespace
}  // namespace tervalo::files
