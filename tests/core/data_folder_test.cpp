/*
 * Checks the permission bits that preparePrivateDataFolder leaves on real folders, and its refusal
 * when a plain file occupies the path. Each table row builds its starting state in a temporary
 * directory, makes the call and compares the resulting mode.
 */
#include "common/data_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_dir.hpp"

namespace tervalo {
namespace {

namespace fs = std::filesystem;

// The mask also keeps the set-id and sticky bits, so a stray one would fail the comparison.
fs::perms modeOf(const fs::path& p) { return fs::status(p).permissions() & fs::perms::mask; }

constexpr fs::perms OwnerOnly = fs::perms::owner_all;
constexpr fs::perms Shared = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec;

TEST(DataFolder, ItsLogsAndRunsStayPrivateToTheUser) {
    struct Case {
        const char* name;
        bool exists;
        bool tightenExisting;
        fs::perms expected;
    };
    const Case cases[] = {
        {"a new folder is made owner-only", false, false, OwnerOnly},
        {"the platform's own folder is tightened", true, true, OwnerOnly},
        {"a folder the user chose is left as it is", true, false, Shared},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each row, so that "parent" is absent again when the row expects it
        // to be created.
        support::TempDir dir{"tervalo-data-folder"};
        const fs::path folder = dir.path() / "parent" / "data";
        if (c.exists) {
            fs::create_directories(folder);
            // Set explicitly, because the mode create_directories gives depends on the process's
            // umask.
            fs::permissions(folder, Shared, fs::perm_options::replace);
        }
        std::string error;
        ASSERT_TRUE(preparePrivateDataFolder(folder.string(), c.tightenExisting, &error)) << error;
        EXPECT_EQ(modeOf(folder), c.expected);
        if (!c.exists) {
            EXPECT_EQ(modeOf(folder.parent_path()), OwnerOnly);  // made on the way
        }
    }
}

TEST(DataFolder, AFileWhereTheFolderShouldBeIsRefusedWithTheReason) {
    support::TempDir dir{"tervalo-data-folder"};
    const fs::path file = dir.write("data", "not a folder");
    std::string error;
    EXPECT_FALSE(preparePrivateDataFolder(file.string(), true, &error));
    EXPECT_NE(error.find("cannot create the data folder " + file.string()), std::string::npos)
        << error;
}

}  // namespace
}  // namespace tervalo
