#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tervalo::files {

// Replaces the file at `path` with `bytes` so that after a crash at any moment the path holds
// either the old or the new content whole: the bytes go to `path` + ".tmp" in the same folder,
// are synced, and the temporary file is renamed over `path`; then the folder is synced (a failure
// of that last step is only logged: the new content is in place). On failure (a full disk) the
// temporary file is removed, the old file is untouched, and the error text is returned.
std::optional<std::string> writeFileAtomically(const std::string& path, std::string_view bytes);

// The temporary name writeFileAtomically uses; one left behind is a write that never finished.
std::string temporaryPathFor(const std::string& path);

struct WholeFile {
    bool exists = false;
    std::string bytes;
    std::string error;  // the file exists but could not be read whole
};

// Reads the whole file, refusing one longer than `maxBytes`.
WholeFile readWholeFile(const std::string& path, size_t maxBytes);

struct KeptAside {
    std::optional<std::string> path;  // the file's new path, nothing when it could not be moved
    std::string error;
};

// Moves the file at `path` out of the way to `path` + suffix + "-1" (or -2, -3, ..., the first
// name that is free), never replacing an existing file.
KeptAside keepAside(const std::string& path, std::string_view suffix);

}  // namespace tervalo::files
