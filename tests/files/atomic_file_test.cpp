/*
 * Checks that a file's new content appears under its final name in one step or not at all. A
 * PendingFile goes through create, write and finish on a temporary file beside the target, and
 * commit then puts that under the final name; each step returns an empty optional on success and a
 * FileError otherwise. The tests look at the folder between steps to see the old content still in
 * place and which temporary files remain. The no-replace rename is tested on its own.
 */
#include "files/atomic_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "temp_dir.hpp"

namespace tervalo::files {
namespace {

namespace fs = std::filesystem;

class PendingFileTest : public ::testing::Test {
protected:
    // The order of these three members matters: each initialiser uses the one before it.
    support::TempDir temp{"tervalo-pending"};
    fs::path folder = temp.path();
    std::string target = (folder / "run.ply").string();

    void SetUp() override { write(target, "old"); }

    static void write(const std::string& path, const std::string& bytes) {
        // The unnamed stream closes at the end of the statement, so the bytes are in the file
        // before the caller goes on. Existing content is replaced.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Sorted, because a directory iterator gives names in no fixed order and the tests compare
    // whole lists.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Both ways of naming the temporary file: the final name keeps its old content until the commit,
// and no temporary file outlives the pending one, committed or dropped.
TEST_F(PendingFileTest, TheFinalNameChangesOnlyOnCommitAndNoTemporaryStays) {
    const auto fixedName = [&] { return PendingFile(target, target + ".tmp"); };
    const auto uniqueName = [&] { return PendingFile::withUniqueName(target); };
    for (const bool commit : {false, true}) {
        for (const bool unique : {false, true}) {
            const std::string name =
                std::string(unique ? "unique" : "fixed") + (commit ? ", committed" : ", dropped");
            write(target, "old");
            {
                // Both branches return a new object by value, so the file is built in place and
                // its destructor runs once, at the end of this block.
                PendingFile file = unique ? uniqueName() : fixedName();
                ASSERT_EQ(file.create(), std::nullopt) << name;
                ASSERT_EQ(file.write("new bytes"), std::nullopt) << name;
                ASSERT_EQ(file.finish(true), std::nullopt) << name;
                // The new bytes are complete by now, but under the temporary name; readers of the
                // target still get the old ones.
                EXPECT_EQ(read(target), "old") << name;
                if (commit) {
                    ASSERT_EQ(file.commit(), std::nullopt) << name;
                }
            }
            // The block has ended, so an uncommitted file has been dropped here, and its temporary
            // must be gone too.
            EXPECT_EQ(read(target), commit ? "new bytes" : "old") << name;
            EXPECT_EQ(names(), std::vector<std::string>{"run.ply"}) << name;
        }
    }
}

// A writer killed during its write leaves its unique temporary file; the next write of the same
// file removes it, and only it: a live writer's file, another file's and other names stay.
TEST_F(PendingFileTest, TheNextWriteRemovesAKilledWritersTemporary) {
    PendingFile live = PendingFile::withUniqueName(target);
    ASSERT_EQ(live.create(), std::nullopt);
    ASSERT_EQ(live.write("live"), std::nullopt);
    ASSERT_EQ(live.finish(false), std::nullopt);  // closed, still held
    // Has the form of a unique temporary name: the target, a dot, six letters or digits, and .tmp.
    // No writer holds it.
    write(target + ".Ab3dE9.tmp", "killed");
    // Near misses, each off in one respect: five characters, a dash among the six, two other
    // target names, a longer ending.
    for (const char* other : {"run.ply.Ab3dE.tmp", "run.ply.Ab-dE9.tmp", "run.plyx.Ab3dE9.tmp",
                              "other.ply.Ab3dE9.tmp", "run.ply.Ab3dE9.tmpx"}) {
        write((folder / other).string(), "other");
    }
    // Taken before the next writer starts. It reads the folder because the live writer's temporary
    // has a name the test cannot know.
    const std::vector<std::string> expectedAfter = [&] {
        std::vector<std::string> out = names();
        std::erase(out, "run.ply.Ab3dE9.tmp");
        return out;
    }();
    {
        PendingFile next = PendingFile::withUniqueName(target);
        // The clean-up belongs to create: the folder is checked right after it, with nothing
        // written yet.
        ASSERT_EQ(next.create(), std::nullopt);
        std::vector<std::string> now = names();
        EXPECT_EQ(now.size(), expectedAfter.size() + 1);  // with the next writer's own file
        for (const std::string& name : expectedAfter) {
            EXPECT_NE(std::find(now.begin(), now.end(), name), now.end()) << name;
        }
        EXPECT_EQ(std::find(now.begin(), now.end(), "run.ply.Ab3dE9.tmp"), now.end());
    }
    // The live writer can still commit, so its temporary kept both name and content through the
    // other writer's clean-up.
    ASSERT_EQ(live.commit(), std::nullopt);
    EXPECT_EQ(read(target), "live");
}

TEST_F(PendingFileTest, AFailedStepNamesItselfAndTheFile) {
    fs::create_directories(target + ".tmp");  // the temporary name is taken by a folder
    PendingFile file(target, target + ".tmp");
    const std::optional<FileError> error = file.create();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->text(), "open " + target + ".tmp: " + error->message());
    // writeFileAtomically uses the same fixed temporary name, so it meets the same folder and
    // returns the same text.
    EXPECT_EQ(writeFileAtomically(target, "new"), error->text());
    EXPECT_EQ(read(target), "old");
}

TEST_F(PendingFileTest, RenameNoReplaceRefusesATakenName) {
    const std::string other = (folder / "other").string();
    write(other, "other");
    // A plain POSIX rename would replace the other file without a word; this one returns the errno
    // value, or 0 once the name is free.
    EXPECT_EQ(renameNoReplace(target, other), EEXIST);
    EXPECT_EQ(read(target), "old");
    EXPECT_EQ(read(other), "other");
    fs::remove(other);
    EXPECT_EQ(renameNoReplace(target, other), 0);
    EXPECT_EQ(read(other), "old");
    EXPECT_FALSE(fs::exists(target));
}

}  // namespace
}  // namespace tervalo::files
