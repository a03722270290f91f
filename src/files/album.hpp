#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/project_list.hpp"

// The file album's logic below its screen: the phone tab's runs, the device tab's rows, the
// multi-select mode, renaming and deleting.
namespace tervalo::files {

// mobileFileListRefresh: the names of the files directly in "/record/", sorted by name in
// descending order (so runs named "MT" + start time come newest first). No folder, no names.
std::vector<std::string> mobileFileListRefresh(const std::string& appDataFolder);

// One phone tile: the run, its duration for the tile (GetDuration; empty for a run without an
// entry) and its thumbnail file when there is one (the screen decodes it; one that does not
// decode leaves the tile without a picture).
struct PhoneTile {
    std::string name;
    std::string duration;
    std::optional<std::string> thumbnailPath;
};
std::vector<PhoneTile> phoneTiles(const std::string& appDataFolder, const ProjectList& list);

// One device row from the scanner's file list. Firmware newer than 0.0.4 deletes several
// packages at once through the selection boxes and shows no per-row delete button; older
// firmware deletes one package at a time with the row's button.
struct DeviceRow {
    std::string name;
    bool tickShown = false;    // hidden when built, whatever the firmware
    bool deleteShown = false;  // the per-row delete button: older firmware only
};
std::vector<DeviceRow> deviceRows(const std::vector<std::string>& items, bool isNewFirmwareVersion);

// What the screen shows when the multi-select mode is entered or left. A field with no value
// stays as it is.
struct MultiSelectView {
    std::string buttonLabelEn, buttonLabelZh;
    std::optional<bool> tileSelectorsShown;     // phone tiles' selection boxes
    std::optional<bool> rowNameFieldsEnabled;   // device rows' name fields
    std::optional<bool> rowSelectorsShown;      // device rows' selection boxes
    std::optional<bool> rowDeleteButtonsShown;  // device rows' delete buttons
    std::optional<bool> deleteSelectedShown;
    std::optional<bool> deleteAllShown;
};
MultiSelectView multiSelectView(bool phoneTab, bool entering, bool isNewFirmwareVersion);

// fileAlbumSelectFile: the names selected in multi-select mode, in tap order.
class AlbumSelection {
public:
    // A tap: selects an unselected name (appended) or unselects a selected one. Returns whether
    // the name is selected now (the tick shown).
    bool toggle(const std::string& name);
    bool contains(const std::string& name) const;
    void clear() { names_.clear(); }
    const std::vector<std::string>& names() const { return names_; }

private:
    std::vector<std::string> names_;
};

// New names must match ^[a-zA-Z0-9_.-]+$: they travel to the scanner and into file names.
bool renamePatternAccepts(std::string_view name);

enum class RenameCheck {
    Unchanged,  // the field holds the current name: nothing happens
    Refused,    // the field is set back to the current name
    Accepted,
};
RenameCheck checkRename(std::string_view currentName, std::string_view fieldText);

struct FileChange {
    bool ok = true;
    std::vector<std::string> errors;  // one per file that could not be changed
};

// Delete selected (phone): for each name its point record file, its project-list entry and its
// thumbnail; its path record file stays. Only the exact name: A goes, A_1 and A_2 stay.
FileChange deleteSelectedPhoneRuns(const std::string& appDataFolder, ProjectList& list,
                                   const std::vector<std::string>& names);
// Delete all (phone): every file in "/record/", "/sceenshot/" and "/pathRecord/"; the project
// list keeps its entries.
FileChange deleteAllPhoneRuns(const std::string& appDataFolder);
// The file-information panel's delete (phone): the point record file and the thumbnail.
FileChange deletePhoneRunFromPanel(const std::string& appDataFolder, const std::string& name);

struct RenameOutcome {
    RenameCheck check = RenameCheck::Unchanged;
    bool renamed = false;               // the point record file has the new name
    std::string error;                  // why nothing was renamed
    std::vector<std::string> warnings;  // parts that could not follow (the run itself did)
};

// The steps of a phone run's rename, in order.
enum class RenameStep { PointRecord, PathRecord, Thumbnail, ProjectList };
// Asked before each step; false stops the rename there, as if the app were killed (tests).
using RenameStepGate = std::function<bool(RenameStep)>;

// Renames a phone run (the album panel's name field and the viewer's alike): checks the text,
// then moves the point record file (a name that is taken refuses the rename and changes
// nothing), its path record file and its thumbnail where they exist, and renames its
// project-list entry, so the run keeps its trajectory, picture, duration and camera pose.
// The old and new names are written to RenameJournalPath first, and the note removed once the
// list is saved, so that a rename cut off between its steps is finished at the next start-up
// (finishInterruptedRename).
RenameOutcome renamePhoneRun(const std::string& appDataFolder, ProjectList& list,
                             const std::string& oldName, const std::string& newName,
                             const RenameStepGate& gate = {});

// The note of a rename in progress, below the app data folder: the old name and the new one, a
// line each.
inline constexpr std::string_view RenameJournalPath = "/Json/rename.txt";

// Start-up, after the project list is loaded: a rename that did not finish (its note is still
// there) is finished when its point record file has the new name and no longer the old one (the
// path record file and the thumbnail follow, the list entry takes the new name), else dropped.
// Returns what could not be done.
std::vector<std::string> finishInterruptedRename(const std::string& appDataFolder,
                                                 ProjectList& list);

}  // namespace tervalo::files
