#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_data.hpp"

namespace tervalo::files {

enum class LoadStatus {
    Loaded,   // the list was read
    Missing,  // there is no list yet; the first save creates it
    // The file was not a project list (cut short, not JSON, a member of the wrong type) or could
    // not be read: it was moved aside to keptAsidePath and the list starts empty.
    KeptAside,
    // As KeptAside, but the file could not be moved either: it is left where it is and SaveData
    // refuses to write over it until a LoadData finds it gone or readable.
    LeftInPlace,
};

struct LoadResult {
    LoadStatus status = LoadStatus::Missing;
    std::string error;          // why the file was not read (KeptAside, LeftInPlace)
    std::string keptAsidePath;  // KeptAside: where the old file is now
};

enum class ChangeStatus {
    Unchanged,   // nothing to do for that name: nothing was written
    Saved,       // the list changed and is written
    SaveFailed,  // the list changed in memory, but the file still holds the list before
};

struct ChangeResult {
    ChangeStatus status = ChangeStatus::Unchanged;
    std::string error;  // SaveFailed: the save's error text
};

// The project list: one FileData per run, kept in memory as fileDataList (in file order) with
// fileNameToDuration beside it, and written whole to "/Json/data.json" below the app data folder
// after every change. Names compare exactly (bytes, case-sensitive). Main thread only.
//
// Writes are atomic, so a crash or a full disk never costs the entries already saved; a file
// that is not a list is kept aside, never deleted or written over. Each change keeps the two
// containers in step even when its save fails; the next save that succeeds writes it.
class ProjectList {
public:
    using DurationByName = std::map<std::string, std::string, std::less<>>;

    explicit ProjectList(std::string appDataFolder);

    // Reads the file into the list and rebuilds the dictionary (a later entry of a name wins).
    // A missing file keeps the current list; a leftover temporary file of a save that never
    // finished is removed first.
    LoadResult LoadData();
    // Writes the whole list, creating "/Json/" when missing. Returns the error text of a failed
    // write, which leaves the previous file as it was.
    std::optional<std::string> SaveData();

    // Appends an entry unless the name is known (then neither the entry nor the file changes).
    ChangeResult AddFile(const std::string& fileName, const std::string& fileDuration,
                         const CameraPose& camera);
    // Removes every entry of that name.
    ChangeResult DeleteFile(const std::string& fileName);
    // Moves the duration to the new name (replacing one stored there) and renames the first
    // entry of the old name only.
    ChangeResult RenameFile(const std::string& oldName, const std::string& newName);
    // Gives the first entry of that name the camera pose. Saves also when no entry matches.
    ChangeResult changeFileCamera(const std::string& fileName, const CameraPose& camera);
    // The duration for the album tile; nothing for an unknown name.
    std::optional<std::string> GetDuration(const std::string& fileName) const;

    const std::vector<FileData>& fileDataList() const { return fileDataList_; }
    const DurationByName& fileNameToDuration() const { return fileNameToDuration_; }
    const std::string& path() const { return path_; }

private:
    ChangeResult save();

    std::string path_;
    std::vector<FileData> fileDataList_;
    DurationByName fileNameToDuration_;
    // The file could be neither read nor moved aside: writing would destroy it.
    bool keepOffFile_ = false;
};

}  // namespace tervalo::files
