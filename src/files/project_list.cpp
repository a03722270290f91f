/*
 * Keeps the saved runs in two containers, the ordered vector that is written to disk and a map
 * from name to duration for lookups, and mirrors the vector to one JSON file. LoadData fills both
 * from that file; the changing methods edit memory first and then go through save(), which turns
 * SaveData's optional error text into a ChangeResult. When an unreadable file cannot be moved
 * aside, LoadData sets keepOffFile_, and SaveData refuses to write until another LoadData clears
 * it.
 */
#include "files/project_list.hpp"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "files/atomic_file.hpp"
#include "files/project_list_json.hpp"
#include "files/run_files.hpp"
#include "logging/logger.hpp"

namespace tervalo::files {

namespace {

// Far beyond any real list (an entry is about 150 bytes); a larger file is garbage that would
// only exhaust memory at every start.
constexpr size_t MaxListBytes = 64 << 20;

constexpr std::string_view KeptAsideSuffix = ".damaged";

}  // namespace

ProjectList::ProjectList(std::string appDataFolder)
    : path_(std::move(appDataFolder) + std::string(ProjectListPath)) {}

LoadResult ProjectList::LoadData() {
    logging::info("[InitializeLog] Load data.Json");
    // Each load judges the file afresh, so saving works again once the file was repaired or
    // removed.
    keepOffFile_ = false;

    const std::string temporary = temporaryPathFor(path_);
    if (::unlink(temporary.c_str()) == 0) {
        logging::warning("[InitializeLog] Removed data.json.tmp of a save that never finished");
    }

    const WholeFile file = readWholeFile(path_, MaxListBytes);
    if (!file.exists) {
        logging::info("[InitializeLog] data.json not exist");
        return {LoadStatus::Missing, {}, {}};
    }
    // A read error leaves `read` without a list, so it takes the same branch below as text that
    // does not parse.
    ProjectListRead read;
    if (file.error.empty()) read = readProjectListJson(file.bytes);
    if (!read.list) {
        const std::string reason = file.error.empty() ? read.error : file.error;
        // Both are emptied because, once the old file is moved, the next save creates a new one
        // from whatever is in memory.
        fileDataList_.clear();
        fileNameToDuration_.clear();
        const KeptAside kept = keepAside(path_, KeptAsideSuffix);
        if (!kept.path) {
            // From here on changes still reach memory, but each save comes back as SaveFailed
            // instead of replacing the only copy of the old data.
            keepOffFile_ = true;
            logging::error("[InitializeError] data.json is not a readable project list and " +
                           kept.error + "; it is left in place, not written over : " + reason);
            return {LoadStatus::LeftInPlace, reason, {}};
        }
        logging::error(
            "[InitializeError] data.json is not a readable project list, kept aside as " +
            std::filesystem::path(*kept.path).filename().string() + " : " + reason);
        return {LoadStatus::KeptAside, reason, *kept.path};
    }

    fileDataList_ = std::move(*read.list);
    fileNameToDuration_.clear();
    // With entries (a, 00:10) and (a, 00:20) the map ends with 00:20 for a, while the vector keeps
    // both.
    for (const FileData& data : fileDataList_) {
        fileNameToDuration_.insert_or_assign(data.fileName, data.fileDuration);
    }
    logging::info("[InitializeLog] Load data.Json Compelete");
    return {LoadStatus::Loaded, {}, {}};
}

std::optional<std::string> ProjectList::SaveData() {
    std::optional<std::string> error;
    if (keepOffFile_) {
        error = "data.json could not be read nor moved aside; it is not written over";
    } else {
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
        // A folder that already exists is no error here, so this can run before every write.
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            error = "create " + folder.string() + ": " + ec.message();
        } else {
            error = writeFileAtomically(path_, writeProjectListJson(fileDataList_));
        }
    }
    if (error) logging::error("[SaveDataError] Save data.json Error : " + *error);
    return error;
}

ChangeResult ProjectList::save() {
    if (auto error = SaveData()) return {ChangeStatus::SaveFailed, std::move(*error)};
    return {ChangeStatus::Saved, {}};
}

ChangeResult ProjectList::AddFile(const std::string& fileName, const std::string& fileDuration,
                                  const CameraPose& camera) {
    // A default ChangeResult means Unchanged, so a known name returns before the file is touched.
    if (fileNameToDuration_.contains(fileName)) return {};
    fileNameToDuration_.emplace(fileName, fileDuration);
    fileDataList_.push_back({fileName, fileDuration, camera.position, camera.rotation});
    return save();
}

ChangeResult ProjectList::DeleteFile(const std::string& fileName) {
    // The map alone decides whether the name is known; duplicates can exist only in the vector.
    if (fileNameToDuration_.erase(fileName) == 0) return {};
    std::erase_if(fileDataList_, [&](const FileData& data) { return data.fileName == fileName; });
    return save();
}

ChangeResult ProjectList::RenameFile(const std::string& oldName, const std::string& newName) {
    const auto old = fileNameToDuration_.find(oldName);
    if (old == fileNameToDuration_.end()) return {};
    std::string duration = std::move(old->second);
    // The erase must come before the insert: when both names are equal, the other order would
    // delete the duration just stored.
    fileNameToDuration_.erase(old);
    fileNameToDuration_.insert_or_assign(newName, std::move(duration));
    const auto first = std::ranges::find(fileDataList_, oldName, &FileData::fileName);
    if (first != fileDataList_.end()) first->fileName = newName;
    return save();
}

ChangeResult ProjectList::changeFileCamera(const std::string& fileName, const CameraPose& camera) {
    const auto first = std::ranges::find(fileDataList_, fileName, &FileData::fileName);
    if (first != fileDataList_.end()) {
        first->fileCameraPos = camera.position;
        first->fileCameraRot = camera.rotation;
    }
    return save();
}

// An unknown name gives nothing, whereas an exception, for instance from copying the text, gives
// the placeholder "00:00".
std::optional<std::string> ProjectList::GetDuration(const std::string& fileName) const {
    try {
        const auto it = fileNameToDuration_.find(fileName);
        if (it == fileNameToDuration_.end()) return std::nullopt;
        return it->second;
    } catch (const std::exception& e) {
        logging::error(std::string("[GetDurationError] Error : ") + e.what());
        return "00:00";
    }
}

}  // namespace tervalo::files
