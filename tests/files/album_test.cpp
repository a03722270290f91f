#include "files/album.hpp"

#include <gtest/gtest.h>

#include "files/project_list.hpp"
#include "files/run_files.hpp"
#include "saved_run_fixture.hpp"

namespace tervalo::files {
namespace {

class AlbumTest : public SavedRunTest {};

TEST_F(AlbumTest, PhoneTilesNewestFirstWithDurationAndThumbnail) {
    ProjectList list(app);
    // One run of the three gets a list entry, so the other two must show an empty duration instead
    // of being left out.
    list.AddFile("MT20240315-142501", "00:12:07", {});
    // The expected order is descending by name; neither this creation order nor its reverse
    // matches it, so an unsorted listing fails.
    for (const char* name : {"MT20240101-090000", "MT20240315-142501", "MT20231231-235959"}) {
        write(std::string("/record/") + name, "");
    }
    write("/sceenshot/MT20240101-090000.png", "png");
    // A folder inside the record folder is not a run: the count below stays 3, not 4.
    std::filesystem::create_directories(folder / "record" / "a-folder");

    const std::vector<PhoneTile> tiles = phoneTiles(app, list);
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0].name, "MT20240315-142501");
    EXPECT_EQ(tiles[0].duration, "00:12:07");
    EXPECT_FALSE(tiles[0].thumbnailPath);
    EXPECT_EQ(tiles[1].name, "MT20240101-090000");
    EXPECT_EQ(tiles[1].duration, "");
    EXPECT_EQ(tiles[1].thumbnailPath, app + "/sceenshot/MT20240101-090000.png");
    EXPECT_EQ(tiles[2].name, "MT20231231-235959");

    // A missing record folder lists as empty instead of failing.
    std::filesystem::remove_all(folder / "record");
    EXPECT_TRUE(mobileFileListRefresh(app).empty());
}

TEST(Album, SelectionInTapOrderAndTheFirmwareRule) {
    AlbumSelection s;
    EXPECT_TRUE(s.toggle("b"));
    EXPECT_TRUE(s.toggle("a"));
    EXPECT_TRUE(s.toggle("c"));
    EXPECT_FALSE(s.toggle("a"));  // a second tap unselects
    // Taps b, a, c and then a again leave b, c: taking a name out keeps the tap order of the rest.
    EXPECT_EQ(s.names(), (std::vector<std::string>{"b", "c"}));

    const auto newer = deviceRows({"p1", "p2"}, true);
    const auto older = deviceRows({"p1"}, false);
    EXPECT_FALSE(newer[0].deleteShown);
    EXPECT_TRUE(older[0].deleteShown);
    EXPECT_FALSE(newer[1].tickShown);

    // Newer firmware selects with boxes; older deletes row by row.
    const MultiSelectView enterNew = multiSelectView(false, true, true);
    EXPECT_EQ(enterNew.rowSelectorsShown, true);
    EXPECT_FALSE(enterNew.rowDeleteButtonsShown);
    EXPECT_EQ(enterNew.rowNameFieldsEnabled, false);
    EXPECT_EQ(enterNew.buttonLabelEn, "Cancel");
    // The arguments are, in order, phone page, entering selection, newer firmware. Leaving
    // selection on older firmware hides the row delete buttons that entering it shows.
    const MultiSelectView leaveOld = multiSelectView(false, false, false);
    EXPECT_EQ(leaveOld.rowDeleteButtonsShown, false);
    EXPECT_EQ(leaveOld.deleteAllShown, false);
    EXPECT_FALSE(leaveOld.deleteSelectedShown);
    EXPECT_EQ(leaveOld.buttonLabelZh, "选择");
    const MultiSelectView enterPhone = multiSelectView(true, true, false);
    EXPECT_EQ(enterPhone.tileSelectorsShown, true);
    EXPECT_EQ(enterPhone.deleteAllShown, true);
}

TEST(Album, RenamePattern) {
    struct Case {
        std::string text;
        RenameCheck check;
    };
    // The current name is "old" in each case, so only the first row is Unchanged. Dots are fine
    // inside a name, as in site_A-2.v1, but ".." alone would mean the parent folder, and a slash
    // would lead into another one.
    for (const Case& c : {
             Case{"old", RenameCheck::Unchanged},
             Case{"my file", RenameCheck::Refused},
             Case{"", RenameCheck::Refused},
             Case{"a/b", RenameCheck::Refused},
             Case{"林区", RenameCheck::Refused},
             Case{"..", RenameCheck::Refused},
             Case{"site_A-2.v1", RenameCheck::Accepted},
             // The cap of a run name holds for a new name too.
             Case{std::string(MaxRunNameBytes, 'a'), RenameCheck::Accepted},
             Case{std::string(MaxRunNameBytes + 1, 'a'), RenameCheck::Refused},
         }) {
        EXPECT_EQ(checkRename("old", c.text), c.check) << c.text;
    }
}

// A name counts as taken if a point record, a path record or a list entry uses it, even when the
// other two are absent. The plain stamp is tried first, then -2, -3 and so on: with the stamp on
// disk and -2 only in the list, the answer is -3; with only -2 taken, the plain stamp is still
// free.
TEST_F(AlbumTest, ANewRunNeverTakesAnEarlierRunsName) {
    const std::string stamp = "MT20241027-023000";
    struct Case {
        const char* what;
        std::vector<std::string> recordFiles, pathFiles, listed;
        std::string expected;
    };
    for (const Case& c : {
             Case{"free", {}, {}, {}, stamp},
             Case{"record file", {stamp}, {}, {}, stamp + "-2"},
             Case{"path file", {}, {stamp}, {}, stamp + "-2"},
             Case{"list entry", {}, {}, {stamp}, stamp + "-2"},
             Case{"-2 taken too", {stamp}, {}, {stamp + "-2"}, stamp + "-3"},
             Case{"only -2 taken", {stamp + "-2"}, {}, {}, stamp},
         }) {
        SCOPED_TRACE(c.what);
        // The fixture is set up once per test, not once per case, so the folder is emptied and
        // SetUp called again by hand. Otherwise the record file of the second case would still
        // occupy the stamp in the later ones.
        std::filesystem::remove_all(folder);
        SetUp();
        ProjectList list(app);
        for (const std::string& n : c.recordFiles) write("/record/" + n, "points");
        for (const std::string& n : c.pathFiles) write("/pathRecord/" + n, "path");
        for (const std::string& n : c.listed) list.AddFile(n, "00:00:01", {});
        const std::string name = unusedRunName(app, list, stamp);
        EXPECT_EQ(name, c.expected);
        // The added suffix must not push the name outside the rules for run names.
        EXPECT_EQ(validateRunName(name), std::nullopt);
    }
}

TEST_F(AlbumTest, RenameMovesTheRunWithItsPathThumbnailAndEntry) {
    ProjectList list(app);
    const CameraPose pose{{1, 2, 3}, {0, 0, 0, 1}};
    list.AddFile("A", "00:01:02", pose);
    write("/record/A", "points");
    write("/pathRecord/A", "path");
    write("/nmeaRecord/A", "nmea");
    write("/sceenshot/A.png", "png");
    write("/record/taken", "other");

    // A rename onto a taken name must leave both runs' files as they were, not replace the other
    // run.
    const RenameOutcome taken = renamePhoneRun(app, list, "A", "taken");
    EXPECT_FALSE(taken.renamed);
    EXPECT_EQ(read("/record/taken"), "other");
    EXPECT_EQ(read("/record/A"), "points");

    const RenameOutcome done = renamePhoneRun(app, list, "A", "B");
    ASSERT_TRUE(done.renamed) << done.error;
    EXPECT_TRUE(done.warnings.empty());
    EXPECT_EQ(read("/record/B"), "points");
    EXPECT_EQ(read("/pathRecord/B"), "path");
    EXPECT_EQ(read("/nmeaRecord/B"), "nmea");
    EXPECT_EQ(read("/sceenshot/B.png"), "png");
    EXPECT_FALSE(exists("/record/A") || exists("/pathRecord/A") || exists("/sceenshot/A.png") ||
                 exists("/nmeaRecord/A"));
    EXPECT_EQ(list.GetDuration("B"), "00:01:02");
    // The entry keeps its camera position as well as its duration, so a rename has to carry the
    // old entry over rather than add a blank one.
    EXPECT_EQ(list.fileDataList()[0].fileCameraPos, pose.position);

    // A run without a path record or thumbnail renames all the same.
    write("/record/C", "c");
    // C has no project-list entry either, and that does not stop the rename.
    const RenameOutcome bare = renamePhoneRun(app, list, "C", "D");
    EXPECT_TRUE(bare.renamed);
    EXPECT_EQ(read("/record/D"), "c");
    EXPECT_EQ(renamePhoneRun(app, list, "D", "my file").check, RenameCheck::Refused);
    EXPECT_TRUE(exists("/record/D"));
}

// A rename cut off before each of its steps (the app killed): the next start-up finds the run
// whole under one name, with its list entry, path record and thumbnail.
TEST_F(AlbumTest, ARenameCutOffBetweenItsStepsIsFinishedAtTheNextStartUp) {
    // The callback is asked before each step, and false ends the rename there, leaving earlier
    // steps done. Stopped at Thumbnail, for example, the point record is already B while the
    // thumbnail and the list entry are still A.
    for (const RenameStep stop : {RenameStep::PointRecord, RenameStep::PathRecord,
                                  RenameStep::Thumbnail, RenameStep::ProjectList}) {
        SCOPED_TRACE(static_cast<int>(stop));
        std::filesystem::remove_all(folder);
        SetUp();
        {
            ProjectList list(app);
            list.AddFile("A", "00:01:02", {});
            write("/record/A", "points");
            write("/pathRecord/A", "path");
            write("/nmeaRecord/A", "nmea");
            write("/sceenshot/A.png", "png");
            renamePhoneRun(app, list, "A", "B", [&](RenameStep step) { return step != stop; });
        }
        // The first list is gone with its scope, so this one knows only what reached the disk. It
        // is loaded before the finish, which works on the list it is given.
        ProjectList restarted(app);
        restarted.LoadData();
        EXPECT_TRUE(finishInterruptedRename(app, restarted).empty());
        // The move of the point record decides the direction: stopped before it, the run stays A;
        // stopped at a later step, the rest is carried forward to B.
        const std::string name = stop == RenameStep::PointRecord ? "A" : "B";
        const std::string gone = name == "A" ? "B" : "A";
        EXPECT_EQ(read("/record/" + name), "points");
        EXPECT_EQ(read("/pathRecord/" + name), "path");
        EXPECT_EQ(read("/nmeaRecord/" + name), "nmea");
        EXPECT_EQ(read("/sceenshot/" + name + ".png"), "png");
        EXPECT_EQ(restarted.GetDuration(name), "00:01:02");
        EXPECT_EQ(restarted.GetDuration(gone), std::nullopt);
        // A third list, read from disk, shows that the finish saved the entry and did not just
        // change it in memory.
        ProjectList reread(app);
        reread.LoadData();
        EXPECT_EQ(reread.GetDuration(name), "00:01:02");
        EXPECT_FALSE(exists("/record/" + gone) || exists("/pathRecord/" + gone) ||
                     exists("/sceenshot/" + gone + ".png"));
        // The journal must be gone once the rename is settled, or a later start-up would find it
        // again.
        EXPECT_FALSE(exists(std::string(RenameJournalPath)));
    }
    // Cut off before a rename onto a taken name, which would have been refused: both runs stay.
    write("/record/A", "other points");
    // The loop's last pass ended with the run as B, so the A just written is a different run under
    // a taken name.
    ProjectList before(app);
    before.LoadData();
    // The callback refuses at once, so no file of B has moved when the next start-up looks.
    renamePhoneRun(app, before, "B", "A", [](RenameStep) { return false; });
    ProjectList restarted(app);
    restarted.LoadData();
    finishInterruptedRename(app, restarted);
    EXPECT_EQ(read("/record/A"), "other points");
    EXPECT_EQ(read("/record/B"), "points");
    EXPECT_EQ(read("/pathRecord/B"), "path");
    EXPECT_EQ(restarted.GetDuration("B"), "00:01:02");
}

TEST_F(AlbumTest, DeletesExactNamesAndDeleteAllKeepsTheList) {
    ProjectList list(app);
    // A_1 and A_2 start with the name deleted below, so matching by prefix instead of by whole
    // name would take them too.
    for (const char* name : {"A", "A_1", "A_2"}) {
        write(std::string("/record/") + name, "x");
        write(std::string("/sceenshot/") + name + ".png", "x");
        list.AddFile(name, "00:00:01", {});
    }
    write("/pathRecord/A", "p");
    write("/nmeaRecord/A", "n");
    const FileChange selected = deleteSelectedPhoneRuns(app, list, {"A"});
    EXPECT_TRUE(selected.ok);
    EXPECT_FALSE(exists("/record/A") || exists("/sceenshot/A.png"));
    EXPECT_TRUE(exists("/pathRecord/A"));  // the path record stays
    EXPECT_TRUE(exists("/nmeaRecord/A"));  // and the NMEA record with it
    EXPECT_TRUE(exists("/record/A_1") && exists("/record/A_2"));
    EXPECT_FALSE(list.GetDuration("A"));
    EXPECT_EQ(list.fileDataList().size(), 2u);

    // Joined to the record folder, this name would lead to the file in /Json; it is refused and
    // that file stays.
    EXPECT_FALSE(deleteSelectedPhoneRuns(app, list, {"../Json/data.json"}).ok);
    EXPECT_TRUE(exists("/Json/data.json"));

    // No list is passed, so the entries of A_1 and A_2 outlive their files and the count stays 2.
    // Unlike the selected delete, this also removes the path and NMEA records left over from A.
    const FileChange all = deleteAllPhoneRuns(app);
    EXPECT_TRUE(all.ok);
    EXPECT_TRUE(mobileFileListRefresh(app).empty());
    EXPECT_FALSE(exists("/pathRecord/A") || exists("/sceenshot/A_1.png") ||
                 exists("/nmeaRecord/A"));
    EXPECT_EQ(list.fileDataList().size(), 2u);
    EXPECT_TRUE(exists("/Json/data.json"));
}

}  // namespace
}  // namespace tervalo::files
