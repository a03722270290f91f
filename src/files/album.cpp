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

void removeEveryFileIn(const std::string& folder, FileChange& change) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.is_regular_file(ec) || entry.is_symlink(ec)) {
            removeFile(entry.path().string(), change);
        }
    }
}

}  // namespace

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
        tile.duration = list.GetDuration(name).value_or("");
        const std::string thumbnail = thumbnailPath(appDataFolder, name);
        if (exists(thumbnail)) tile.thumbnailPath = thumbnail;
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

bool renamePatternAccepts(std::string_view name) {
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '.' || c == '-';
    });
}

RenameCheck checkRename(std::string_view currentName, std::string_view fieldText) {
    if (fieldText == currentName) return RenameCheck::Unchanged;
    if (checkTypedRunName(fieldText) != TypedNameProblem::None) return RenameCheck::Refused;
    return RenameCheck::Accepted;
}

FileChange deleteSelectedPhoneRuns(const std::string& appDataFolder, ProjectList& list,
                                   const std::vector<std::string>& names) {
    FileChange change;
    for (const std::string& name : names) {
        if (const auto why = validateRunName(name)) {
            change.ok = false;
            change.errors.push_back(name + ": " + *why);
            continue;
        }
        removeFile(appDataFolder + runPaths(name).mobileSavePath, change);
        const ChangeResult removed = list.DeleteFile(name);
        if (removed.status == ChangeStatus::SaveFailed) {
            change.ok = false;
            change.errors.push_back("project list: " + removed.error);
        }
        removeFile(thumbnailPath(appDataFolder, name), change);
    }
    return change;
}

FileChange deleteAllPhoneRuns(const std::string& appDataFolder) {
    FileChange change;
    removeEveryFileIn(appDataFolder + "/record", change);
    removeEveryFileIn(appDataFolder + "/sceenshot", change);
    removeEveryFileIn(appDataFolder + "/pathRecord", change);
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

RenameOutcome renamePhoneRun(const std::string& appDataFolder, ProjectList& list,
                             const std::string& oldName, const std::string& newName) {
    RenameOutcome out;
    out.check = checkRename(oldName, newName);
    if (out.check != RenameCheck::Accepted) return out;
    for (const std::string* name : {&oldName, &newName}) {
        if (const auto why = validateRunName(*name)) {  // the pattern allows any length
            out.error = *why;
            return out;
        }
    }
    const RunPaths from = runPaths(oldName), to = runPaths(newName);
    if (const int error = renameNoReplace(appDataFolder + from.mobileSavePath,
                                          appDataFolder + to.mobileSavePath)) {
        out.error = std::strerror(error);
        logging::error("[UIErr] Rename File Error : " + out.error);
        return out;
    }
    out.renamed = true;
    // The run's other files follow where they exist; a part that cannot is reported, the run
    // keeps its new name.
    const auto follow = [&](const std::string& a, const std::string& b) {
        if (!exists(a)) return;
        if (const int error = renameNoReplace(a, b)) {
            out.warnings.push_back(b + ": " + std::strerror(error));
            logging::error("[UIErr] Rename File Error : " + out.warnings.back());
        }
    };
    follow(appDataFolder + from.mobilePathSavePath, appDataFolder + to.mobilePathSavePath);
    follow(thumbnailPath(appDataFolder, oldName), thumbnailPath(appDataFolder, newName));
    const ChangeResult renamed = list.RenameFile(oldName, newName);
    if (renamed.status == ChangeStatus::SaveFailed) {
        out.warnings.push_back("project list: " + renamed.error);
        logging::error("[UIErr] Rename File Error : project list : " + renamed.error);
    }
    return out;
}

}  // namespace tervalo::files
