/*
 * Makes and checks run names and maps them to the places where a run's files lie. A name is both a
 * file name and a key in the project list, so unusedRunName asks the disk and the list before it
 * calls one free. runPaths checks nothing itself: names from outside should pass validateRunName
 * first, as a separator in one would lead to another folder.
 */
#include "files/run_files.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/utf8.hpp"
#include "files/project_list.hpp"

namespace tervalo::files {

namespace {

// C0 controls, DEL, and the C1 controls U+0080..U+009F (UTF-8 C2 80..C2 9F).
bool holdsControlCharacter(std::string_view name) {
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F) return true;
        if (c == 0xC2 && i + 1 < name.size()) {
            const auto next = static_cast<unsigned char>(name[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return true;
        }
    }
    return false;
}

// Text is valid when decoding gives back the same bytes.
bool isValidUtf8(std::string_view text) {
    return decodeUtf8Lossy(reinterpret_cast<const std::byte*>(text.data()), text.size()) == text;
}

}  // namespace

std::string makeRunName(bool customToggle, std::string_view customName,
                        std::string_view recordStartTime) {
    std::string name;
    if (customToggle) {
        name += customName;
        name += '_';
    }
    name += recordStartTime;
    return name;
}

std::optional<std::string> validateRunName(std::string_view name) {
    if (name.size() > MaxRunNameBytes) {
        return "the name is " + std::to_string(name.size()) + " bytes long, at most " +
               std::to_string(MaxRunNameBytes) + " are allowed";
    }
    if (holdsControlCharacter(name)) return "the name holds a control character";
    if (!isValidUtf8(name)) return "the name is not valid UTF-8 text";
    if (!isSafeFileName(name)) {
        // Only words the refusal: once the empty and dot names are ruled out, a separator is the
        // reason given.
        if (name.empty()) return "the name is empty";
        if (name == "." || name == "..") return "the name is " + std::string(name);
        return "the name holds a / or \\";
    }
    return std::nullopt;
}

TypedNameProblem checkTypedRunName(std::string_view name, size_t addedBytes) {
    if (name.empty()) return TypedNameProblem::Empty;
    // Only ASCII passes, so the byte count below is also the number of characters.
    const bool patternOk = std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '.' || c == '-';
    });
    // "." and ".." pass the pattern but name folders, not runs.
    if (!patternOk || name == "." || name == "..") return TypedNameProblem::Characters;
    // The added bytes count against the same limit that validateRunName applies to a whole name.
    if (name.size() + addedBytes > MaxRunNameBytes) return TypedNameProblem::TooLong;
    return TypedNameProblem::None;
}

std::string unusedRunName(const std::string& appDataFolder, const ProjectList& list,
                          const std::string& name) {
    // symlink_status does not follow links, so a dangling link also takes the name. A lookup that
    // fails for another reason than absence counts as taken too, which errs towards keeping
    // existing files.
    const auto taken = [&](const std::string& candidate) {
        const RunPaths paths = runPaths(candidate);
        std::error_code ec;
        return std::filesystem::symlink_status(appDataFolder + paths.mobileSavePath, ec).type() !=
                   std::filesystem::file_type::not_found ||
               std::filesystem::symlink_status(appDataFolder + paths.mobilePathSavePath, ec)
                       .type() != std::filesystem::file_type::not_found ||
               // Georeference: nor another run's NMEA record.
               std::filesystem::symlink_status(appDataFolder + paths.mobileNmeaSavePath, ec)
                       .type() != std::filesystem::file_type::not_found ||
               std::any_of(list.fileDataList().begin(), list.fileDataList().end(),
                           [&](const FileData& d) { return d.fileName == candidate; }) ||
               list.fileNameToDuration().contains(candidate);
    };
    if (!taken(name)) return name;
    // Numbering starts at 2, the plain name being the first: "scan" becomes "scan-2", then
    // "scan-3".
    for (int n = 2;; ++n) {
        std::string candidate = name + "-" + std::to_string(n);
        if (!taken(candidate)) return candidate;
    }
}

RunPaths runPaths(std::string_view runName) {
    const std::string name(runName);
    return {"/record/" + name, "/pathRecord/" + name, "/CSV/" + name, "/nmeaRecord/" + name};
}

}  // namespace tervalo::files
