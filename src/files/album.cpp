/*
 * Lists, deletes and renames the runs kept under the app data folder, and works out what the album
 * shows in multi-select mode. The files in the record folder decide which runs get a tile; the
 * project list only adds their durations. Deletions note each failure in a FileChange and carry
 * on. A rename writes a note, moves the point record, then the path record, NMEA record and
 * thumbnail, then the project list entry, and removes the note last. At start-up
 * finishInterruptedRename uses a note left behind to complete or drop that rename, so this order
 * must be kept.
 */
#include "files/album.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "files/atomic_file.hpp"
#include "files/run_files.hpp"
#include "files/screenshots.hpp"
#include "logging/logger.hpp"

namespace tervalo::files {

namespace {

// Uses lstat, so a symbolic link counts as present even when its target is gone. Any failure, not
// just a missing file, reads as absent.
bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string errorText() { return std::strerror(errno); }

// Removes a file; one that is not there is no failure.
void removeFile(const std::string& path, FileChange& change) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return;
    change.ok = false;
    change.errors.push_back(path + ": " + errorText());
}

// Does not descend: subfolders and their contents stay. Links are removed themselves, not what
// they point to. A folder that does not exist gives an empty loop and no error.
void removeEveryFileIn(const std::string& folder, FileChange& change) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.is_regular_file(ec) || entry.is_symlink(ec)) {
            removeFile(entry.path().string(), change);
        }
    }
}

}  // namespace

// Returns names in descending byte order, so "run_2" comes before "run_10". A missing folder gives
// an empty list.
std::vector<std::string> mobileFileListRefresh(const std::string& appDataFolder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(appDataFolder + "/record", ec)) {
        std::error_code typeError;
        if (entry.is_regular_file(typeError)) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end(), std::greater<>());
    return names;
}

std::vector<PhoneTile> phoneTiles(const std::string& appDataFolder, const ProjectList& list) {
    std::vector<PhoneTile> tiles;
    for (std::string& name : mobileFileListRefresh(appDataFolder)) {
        PhoneTile tile;
        // A run the project list has no duration for still gets its tile, with an empty text.
        tile.duration = list.GetDuration(name).value_or("");
        const std::string thumbnail = thumbnailPath(appDataFolder, name);
        if (exists(thumbnail)) tile.thumbnailPath = thumbnail;
        // Moved last, because the duration and thumbnail lookups above still need the name.
        tile.name = std::move(name);
        tiles.push_back(std::move(tile));
    }
    return tiles;
}

std::vector<DeviceRow> deviceRows(const std::vector<std::string>& items,
                                  bool isNewFirmwareVersion) {
    std::vector<DeviceRow> rows;
    rows.reserve(items.size());
    for (const std::string& name : items) rows.push_back({name, false, !isNewFirmwareVersion});
    return rows;
}

// Fields that a branch does not assign keep the defaults of MultiSelectView. On the phone tab the
// three controls simply follow `entering`. On the device tab the firmware decides between row
// selectors and a delete button per row, and the delete-selected or delete-all button is only set
// on leaving, to hide it.
MultiSelectView multiSelectView(bool phoneTab, bool entering, bool isNewFirmwareVersion) {
    MultiSelectView v;
    v.buttonLabelEn = entering ? "Cancel" : "Select";
    v.buttonLabelZh = entering ? "取消" : "选择";
    if (phoneTab) {
        v.tileSelectorsShown = entering;
        v.deleteSelectedShown = entering;
        v.deleteAllShown = entering;
        return v;
    }
    v.rowNameFieldsEnabled = !entering;
    if (isNewFirmwareVersion) {
        v.rowSelectorsShown = entering;
        if (!entering) v.deleteSelectedShown = false;
    } else {
        v.rowDeleteButtonsShown = entering;
        if (!entering) v.deleteAllShown = false;
    }
    return v;
}

// Returns whether the name is selected afterwards. Names stay in the order they were picked, and
// toggling one off and on again moves it to the end.
bool AlbumSelection::toggle(const std::string& name) {
    const auto it = std::find(names_.begin(), names_.end(), name);
    if (it != names_.end()) {
        names_.erase(it);
        return false;
    }
    names_.push_back(name);
    return true;
}

bool AlbumSelection::contains(const std::string& name) const {
    return std::find(names_.begin(), names_.end(), name) != names_.end();
}

// Tests ASCII ranges directly, so the result does not depend on the locale, and every byte of a
// non-ASCII UTF-8 character is refused. "run_1.2-a" passes, "run 1" fails on the space.
bool renamePatternAccepts(std::string_view name) {
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '.' || c == '-';
    });
}

RenameCheck checkRename(std::string_view currentName, std::string_view fieldText) {
    // Comes first so that leaving the field as it was is never refused, even when the current name
    // would not pass the rules for typed names.
    if (fieldText == currentName) return RenameCheck::Unchanged;
    if (checkTypedRunName(fieldText) != TypedNameProblem::None) return RenameCheck::Refused;
    return RenameCheck::Accepted;
}

FileChange deleteSelectedPhoneRuns(const std::string& appDataFolder, ProjectList& list,
                                   const std::vector<std::string>& names) {
    FileChange change;
    for (const std::string& name : names) {
        // The name becomes part of a path, so it is checked before any file is touched. A bad one
        // is reported and skipped, and the remaining names are still handled.
        if (const auto why = validateRunName(name)) {
            change.ok = false;
            change.errors.push_back(name + ": " + *why);
            continue;
        }
        removeFile(appDataFolder + runPaths(name).mobileSavePath, change);
        const ChangeResult removed = list.DeleteFile(name);
        // Only a failed save counts as an error; the other statuses let the deletion go on to the
        // thumbnail.
        if (removed.status == ChangeStatus::SaveFailed) {
            change.ok = false;
            change.errors.push_back("project list: " + removed.error);
        }
        removeFile(thumbnailPath(appDataFolder, name), change);
    }
    return change;
}

// Works on the files alone: the project list is not passed in and keeps its entries.
FileChange deleteAllPhoneRuns(const std::string& appDataFolder) {
    FileChange change;
    removeEveryFileIn(appDataFolder + "/record", change);
    removeEveryFileIn(appDataFolder + "/sceenshot", change);
    removeEveryFileIn(appDataFolder + "/pathRecord", change);
    removeEveryFileIn(appDataFolder + "/nmeaRecord", change);  // georeference: with the path
    return change;
}

FileChange deletePhoneRunFromPanel(const std::string& appDataFolder, const std::string& name) {
    FileChange change;
    if (const auto why = validateRunName(name)) {
        change.ok = false;
        change.errors.push_back(name + ": " + *why);
        return change;
    }
    removeFile(appDataFolder + runPaths(name).mobileSavePath, change);
    removeFile(thumbnailPath(appDataFolder, name), change);
    return change;
}

namespace {

// Moves the run's path record file and thumbnail where they exist and the new name is free;
// a part that cannot follow is reported, the run keeps its new name. False: the gate stopped it.
bool followRename(const std::string& appDataFolder, const std::string& oldName,
                  const std::string& newName, const RenameStepGate& gate,
                  std::vector<std::string>& warnings) {
    const RunPaths from = runPaths(oldName), to = runPaths(newName);
    const auto follow = [&](const std::string& a, const std::string& b) {
        // Skipping a missing source makes this repeatable: when start-up finishes a rename, the
        // parts that had already moved are passed over.
        if (!exists(a)) return;
        if (const int error = renameNoReplace(a, b)) {
            warnings.push_back(b + ": " + std::strerror(error));
            logging::error("[UIErr] Rename File Error : " + warnings.back());
        }
    };
    if (gate && !gate(RenameStep::PathRecord)) return false;
    follow(appDataFolder + from.mobilePathSavePath, appDataFolder + to.mobilePathSavePath);
    // Georeference: the NMEA record goes with the path record.
    follow(appDataFolder + from.mobileNmeaSavePath, appDataFolder + to.mobileNmeaSavePath);
    if (gate && !gate(RenameStep::Thumbnail)) return false;
    follow(thumbnailPath(appDataFolder, oldName), thumbnailPath(appDataFolder, newName));
    return true;
}

// No separator is added, so RenameJournalPath has to begin with its own slash.
std::string journalPath(const std::string& appDataFolder) {
    return appDataFolder + std::string(RenameJournalPath);
}

// The result is not checked. A note that stays behind is looked at again by
// finishInterruptedRename at the next start-up.
void removeJournal(const std::string& appDataFolder) {
    ::unlink(journalPath(appDataFolder).c_str());
}

}  // namespace

RenameOutcome renamePhoneRun(const std::string& appDataFolder, ProjectList& list,
                             const std::string& oldName, const std::string& newName,
                             const RenameStepGate& gate) {
    RenameOutcome out;
    out.check = checkRename(oldName, newName);
    if (out.check != RenameCheck::Accepted) return out;
    // Both names go into paths and into the note, so the old one is checked as well.
    for (const std::string* name : {&oldName, &newName}) {
        if (const auto why = validateRunName(*name)) {  // the pattern allows any length
            out.error = *why;
            return out;
        }
    }
    const RunPaths from = runPaths(oldName), to = runPaths(newName);
    // The note first: a rename cut off after any step is finished at the next start-up.
    std::error_code ec;
    std::filesystem::create_directories(appDataFolder + "/Json", ec);
    if (const auto error =
            writeFileAtomically(journalPath(appDataFolder), oldName + "\n" + newName + "\n")) {
        out.error = *error;
        logging::error("[UIErr] Rename File Error : " + out.error);
        return out;
    }
    if (gate && !gate(RenameStep::PointRecord)) return out;
    // This move decides the rename. If it fails, for instance because the new name is taken,
    // nothing has moved yet, so the note is dropped and the old name stands.
    if (const int error = renameNoReplace(appDataFolder + from.mobileSavePath,
                                          appDataFolder + to.mobileSavePath)) {
        removeJournal(appDataFolder);
        out.error = std::strerror(error);
        logging::error("[UIErr] Rename File Error : " + out.error);
        return out;
    }
    // From here on the run counts as renamed, even if a later step fails or the gate stops it;
    // those returns leave the note in place.
    out.renamed = true;
    if (!followRename(appDataFolder, oldName, newName, gate, out.warnings)) return out;
    if (gate && !gate(RenameStep::ProjectList)) return out;
    const ChangeResult renamed = list.RenameFile(oldName, newName);
    if (renamed.status == ChangeStatus::SaveFailed) {
        // The note stays: the next start-up renames the entry again.
        out.warnings.push_back("project list: " + renamed.error);
        logging::error("[UIErr] Rename File Error : project list : " + renamed.error);
        return out;
    }
    removeJournal(appDataFolder);
    return out;
}

std::vector<std::string> finishInterruptedRename(const std::string& appDataFolder,
                                                 ProjectList& list) {
    std::vector<std::string> problems;
    // The limit leaves room for two names of the greatest length and the newline after each.
    const WholeFile note = readWholeFile(journalPath(appDataFolder), 2 * MaxRunNameBytes + 2);
    if (!note.exists) return problems;
    if (!note.error.empty()) return {"rename note: " + note.error};
    // For "a\nb\n" the split is at 1, which gives "a" and "b\n", and the last newline is then cut
    // off. Without any newline the new name stays empty.
    const size_t split = note.bytes.find('\n');
    const std::string oldName = note.bytes.substr(0, split);
    std::string newName = split == std::string::npos ? "" : note.bytes.substr(split + 1);
    if (!newName.empty() && newName.back() == '\n') newName.pop_back();
    // A note that cannot be used is removed, otherwise every start-up would report it again.
    if (validateRunName(oldName) || validateRunName(newName)) {
        removeJournal(appDataFolder);
        return {"rename note: not two run names"};
    }
    // The point record file moved when the old name is gone and the new one there; else (the
    // new name was another run's, or nothing had moved) the rename never happened.
    const RunPaths from = runPaths(oldName), to = runPaths(newName);
    if (!exists(appDataFolder + from.mobileSavePath) && exists(appDataFolder + to.mobileSavePath)) {
        logging::warning("[InitializeLog] Finishing the rename of " + oldName + " to " + newName);
        // The empty gate lets every step run. Parts that cannot follow are reported in `problems`
        // but do not keep the note.
        followRename(appDataFolder, oldName, newName, {}, problems);
        const ChangeResult renamed = list.RenameFile(oldName, newName);
        if (renamed.status == ChangeStatus::SaveFailed) {
            problems.push_back("project list: " + renamed.error);
            return problems;  // the note stays for the next start-up
        }
    }
    removeJournal(appDataFolder);
    return problems;
}

}  // namespace tervalo::files
