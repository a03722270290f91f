#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tervalo::files {

// What a step of writing a file failed on: the step, the file it concerned and the system's
// error number.
struct FileError {
    enum class Step { Open, Read, Write, Sync, Close, Rename, OpenFolder, SyncFolder };
    Step step;
    std::string path;
    int code;

    // The system's text for the error ("No space left on device").
    std::string message() const;
    // The step, the file and the message: "write /a/data.json.tmp: No space left on device".
    std::string text() const;
};

// A file written under a temporary name beside its final one and renamed into place by commit(),
// so that the final name holds either the old content or the new one whole. Until commit(), and
// whenever anything fails, the temporary file is removed when the pending file goes.
class PendingFile {
public:
    // Writes to `temporaryPath`, a name of this file's own on the final file's file system (a
    // rename across file systems would not replace the file in one step).
    PendingFile(std::string finalPath, std::string temporaryPath);
    // Writes under a name no other writer has: the final name + ".XXXXXX.tmp". create() first
    // removes such names of the same final name that no writer holds (left by a writer that was
    // killed): each writer holds a lock on its file until the file is committed or goes.
    static PendingFile withUniqueName(std::string finalPath) {
        return PendingFile(UniqueName{}, std::move(finalPath));
    }
    ~PendingFile() { discard(); }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    std::optional<FileError> create();
    // Sets aside room for the whole file at once: a full disk fails here, before any work, and
    // the writes that follow need not find blocks one page at a time. A file system that
    // cannot set room aside finds it as the writes go.
    std::optional<FileError> reserve(uint64_t bytes);
    std::optional<FileError> write(const void* data, size_t bytes);
    std::optional<FileError> write(std::string_view text) {
        return write(text.data(), text.size());
    }
    // Appends the whole content of the file at `source`.
    std::optional<FileError> copyFrom(const std::string& source);
    // Writes `start` over the file's first bytes and cuts the file to `size` bytes.
    std::optional<FileError> rewrite(std::string_view start, uint64_t size);
    // Closes the file (after syncing it, when asked to) so that every error of a delayed write
    // shows before the file takes its name.
    std::optional<FileError> finish(bool sync);
    // Renames the finished file over the final name.
    std::optional<FileError> commit();
    // Syncs the final file's folder, so that the new name survives a power cut.
    std::optional<FileError> syncFolder() const;
    void discard();

    const std::string& finalPath() const { return final_; }

private:
    struct UniqueName {};
    PendingFile(UniqueName, std::string finalPath);

    std::string final_;
    std::string fixedTemporary_;  // empty: create() picks a unique name
    std::string temporary_;       // empty: there is no temporary file to remove
    int fd_ = -1;
    int lockFd_ = -1;  // a unique name's own lock, held past finish() until commit or discard
};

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

// rename() that never replaces a file at `to`: returns 0, or the error number (EEXIST when `to`
// is taken).
int renameNoReplace(const std::string& from, const std::string& to);

struct KeptAside {
    std::optional<std::string> path;  // the file's new path, nothing when it could not be moved
    std::string error;
};

// Moves the file at `path` out of the way to `path` + suffix + "-1" (or -2, -3, ..., the first
// name that is free), never replacing an existing file.
KeptAside keepAside(const std::string& path, std::string_view suffix);

}  // namespace tervalo::files
