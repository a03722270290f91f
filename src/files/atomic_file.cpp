/*
 * Replaces files through a temporary sibling and a rename, reads files whole up to a limit, and
 * moves files aside without overwriting. A pending file goes through create, then writes, finish,
 * commit and, for durability, the folder sync; each step returns an error or nothing, and the
 * caller stops at the first error. Two descriptors and the temporary path are the state these
 * steps share, and discard undoes whatever of it is still set. Writers with unique names hold a
 * flock on their temporary file, which is how the clean-up in create tells a live write from an
 * abandoned one.
 */
#include "files/atomic_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "logging/logger.hpp"

namespace tervalo::files {

namespace {

// Gives texts such as "open /a/b: Permission denied". The error number is passed in because errno
// may change before the text is built.
std::string failure(const char* what, const std::string& path, int error) {
    return std::string(what) + " " + path + ": " + std::generic_category().message(error);
}

// Closes its descriptor on every way out of a scope, including early returns and continue. Copying
// is deleted because two owners would close the same number twice, the second time perhaps hitting
// a file opened since.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// Wording that FileError::text() puts before the path; "rename to" fits because commit() reports
// the final path, not the temporary one.
const char* stepName(FileError::Step step) {
    switch (step) {
        case FileError::Step::Open:
            return "open";
        case FileError::Step::Read:
            return "read";
        case FileError::Step::Write:
            return "write";
        case FileError::Step::Sync:
            return "fsync";
        case FileError::Step::Close:
            return "close";
        case FileError::Step::Rename:
            return "rename to";
        case FileError::Step::OpenFolder:
            return "open folder";
        case FileError::Step::SyncFolder:
            return "fsync folder";
    }
    return "write";
}

// A temporary name PendingFile::withUniqueName gives `finalName`: it, ".", six letters or
// digits, ".tmp".
bool isUniqueTemporaryOf(std::string_view name, std::string_view finalName) {
    constexpr std::string_view Tail = ".tmp";
    // The length is checked first, which keeps the index and the substr below in range. For "run"
    // the name must have 3 + 1 + 6 + 4 = 14 characters, as "run.a1B2c3.tmp" has; the fixed name
    // "run.tmp" has 7 and is left alone.
    if (name.size() != finalName.size() + 1 + 6 + Tail.size()) return false;
    if (!name.starts_with(finalName) || name[finalName.size()] != '.' || !name.ends_with(Tail)) {
        return false;
    }
    const std::string_view letters = name.substr(finalName.size() + 1, 6);
    return std::all_of(letters.begin(), letters.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// Removes the unique temporary files of `finalPath` that no writer holds locked: those of a
// writer that was killed. Only regular files go.
void removeStaleTemporaries(const std::string& finalPath) {
    const std::filesystem::path final(finalPath);
    const std::string folder =
        final.has_parent_path() ? final.parent_path().string() : std::string(".");
    const std::string finalName = final.filename().string();
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be opened ends the clean-up silently; create() then reports its own
    // error if the folder is unusable.
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isUniqueTemporaryOf(entry->d_name, finalName)) continue;
        const std::string path = folder + "/" + entry->d_name;
        // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open from waiting on a FIFO
        // that happens to have a matching name.
        Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // The lock is held through the unlink and released when fd closes at the end of the
        // iteration. A writer waiting for it in create() then finds its name gone and starts over.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a writer holds it
        if (::unlink(path.c_str()) == 0) {
            logging::warning("Removed " + path + " of a write that never finished");
        }
    }
    ::closedir(dir);
}

// Whether `path` still names the file open as `fd`.
bool namesFile(const std::string& path, int fd) {
    struct stat byName {
    }, open{};
    return ::stat(path.c_str(), &byName) == 0 && ::fstat(fd, &open) == 0 &&
           byName.st_dev == open.st_dev && byName.st_ino == open.st_ino;
}

}  // namespace

std::string FileError::message() const { return std::generic_category().message(code); }

std::string FileError::text() const { return failure(stepName(step), path, code); }

PendingFile::PendingFile(std::string finalPath, std::string temporaryPath)
    : final_(std::move(finalPath)), fixedTemporary_(std::move(temporaryPath)) {}

PendingFile::PendingFile(UniqueName, std::string finalPath) : final_(std::move(finalPath)) {}

// Starts from a clean state, so a second call drops the unfinished file of the first.
std::optional<FileError> PendingFile::create() {
    discard();
    if (!fixedTemporary_.empty()) {
        // The name is this file's own: whatever a failed open leaves there goes with discard().
        temporary_ = fixedTemporary_;
        // O_TRUNC empties a leftover of an earlier write under the same fixed name.
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd_ < 0) return FileError{FileError::Step::Open, temporary_, errno};
        return std::nullopt;
    }
    removeStaleTemporaries(final_);
    for (;;) {
        std::string name = final_ + ".XXXXXX.tmp";
        // The 4 is the length of ".tmp", which mkostemps leaves in place while it fills in the six
        // X before it. On failure temporary_ is still empty, so discard() unlinks nothing.
        fd_ = ::mkostemps(name.data(), 4, O_CLOEXEC);
        if (fd_ < 0) return FileError{FileError::Step::Open, name, errno};
        temporary_ = std::move(name);
        ::fchmod(fd_, 0644);
        // A lock of its own open file, so that closing the written file keeps it.
        // A file system without locks takes none; its clean-up cannot lock either and removes
        // nothing.
        lockFd_ = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
        if (lockFd_ < 0) return FileError{FileError::Step::Open, temporary_, errno};
        if (::flock(lockFd_, LOCK_EX) != 0) return std::nullopt;
        // Another writer's clean-up may have taken the name between its creation and the lock.
        if (namesFile(temporary_, lockFd_)) return std::nullopt;
        ::close(std::exchange(fd_, -1));
        ::close(std::exchange(lockFd_, -1));
        temporary_.clear();
    }
}

std::optional<FileError> PendingFile::reserve(uint64_t bytes) {
    // fallocate rejects a length of zero, so an empty reservation succeeds here.
    if (bytes == 0) return std::nullopt;
    // Mode 0 also extends the file's length to `bytes`. Content that turns out shorter leaves
    // zeros at the end until rewrite() cuts the file.
    if (::fallocate(fd_, 0, 0, static_cast<off_t>(bytes)) == 0) return std::nullopt;
    if (errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) return std::nullopt;
    return FileError{FileError::Step::Write, temporary_, errno};
}

std::optional<FileError> PendingFile::write(const void* data, size_t bytes) {
    const auto* p = static_cast<const std::byte*>(data);
    // One call may take only part of the data: if 6 of 10 bytes are written, p moves on by 6 and
    // the loop writes the other 4.
    while (bytes > 0) {
        const ssize_t done = ::write(fd_, p, bytes);
        if (done < 0 && errno == EINTR) continue;
        // A result of zero sets no errno, so it is reported as a full disk instead of looping
        // forever.
        if (done <= 0)
            return FileError{FileError::Step::Write, temporary_, done < 0 ? errno : ENOSPC};
        p += done, bytes -= static_cast<size_t>(done);
    }
    return std::nullopt;
}

std::optional<FileError> PendingFile::copyFrom(const std::string& source) {
    Fd from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (from.get() < 0) return FileError{FileError::Step::Open, source, errno};
    std::vector<std::byte> buffer(size_t{1} << 16);
    for (;;) {
        const ssize_t got = ::read(from.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return FileError{FileError::Step::Read, source, errno};
        if (got == 0) return std::nullopt;
        if (auto error = write(buffer.data(), static_cast<size_t>(got))) return error;
    }
}

std::optional<FileError> PendingFile::rewrite(std::string_view start, uint64_t size) {
    // pwrite leaves the file offset where it was, so a later write() continues from there, not
    // after `start`.
    if (::pwrite(fd_, start.data(), start.size(), 0) != static_cast<ssize_t>(start.size()) ||
        ::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
        return FileError{FileError::Step::Write, temporary_, errno};
    }
    return std::nullopt;
}

std::optional<FileError> PendingFile::finish(bool sync) {
    if (sync && ::fsync(fd_) != 0) return FileError{FileError::Step::Sync, temporary_, errno};
    // fd_ is cleared before the close is checked, because Linux releases the descriptor even when
    // close fails; discard() must not close that number again.
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) return FileError{FileError::Step::Close, temporary_, errno};
    return std::nullopt;
}

std::optional<FileError> PendingFile::commit() {
    if (::rename(temporary_.c_str(), final_.c_str()) != 0) {
        return FileError{FileError::Step::Rename, final_, errno};
    }
    // The temporary name no longer exists, and clearing it keeps discard() from unlinking it. If
    // the rename failed, it stays set and the file is removed later.
    temporary_.clear();
    if (lockFd_ >= 0) ::close(std::exchange(lockFd_, -1));
    return std::nullopt;
}

std::optional<FileError> PendingFile::syncFolder() const {
    const std::filesystem::path parent = std::filesystem::path(final_).parent_path();
    // A bare file name has no parent path, so its folder is the current one.
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return FileError{FileError::Step::OpenFolder, folder, errno};
    if (::fsync(dir.get()) != 0) return FileError{FileError::Step::SyncFolder, folder, errno};
    return std::nullopt;
}

// The unlink comes before the lock is released: otherwise another writer's clean-up could remove
// the file, and the name could be reused before this unlink. Each member is reset, so repeated
// calls do nothing.
void PendingFile::discard() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    if (lockFd_ >= 0) ::close(std::exchange(lockFd_, -1));
}

int renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // Only these two errors mean that the flag is unsupported; others, EEXIST among them, are the
    // final answer.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without RENAME_NOREPLACE: a hard link and an unlink refuse an existing name
    // the same way; one without hard links either gets a look before the rename.
    if (::link(from.c_str(), to.c_str()) == 0) return ::unlink(from.c_str()) == 0 ? 0 : errno;
    if (errno != EPERM && errno != EOPNOTSUPP) return errno;
    struct stat st {};
    // lstat does not follow links, so a dangling symbolic link also counts as a taken name.
    if (::lstat(to.c_str(), &st) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::string temporaryPathFor(const std::string& path) { return path + ".tmp"; }

std::optional<std::string> writeFileAtomically(const std::string& path, std::string_view bytes) {
    // Each step runs only if those before it succeeded; on an early return the destructor discards
    // the temporary file.
    PendingFile file(path, temporaryPathFor(path));
    std::optional<FileError> error = file.create();
    if (!error) error = file.write(bytes);
    if (!error) error = file.finish(true);
    if (!error) error = file.commit();
    if (error) return error->text();
    // The new content is in place; only its survival of a power cut waits on the folder.
    if (auto folderError = file.syncFolder()) {
        logging::warning("[FileWriteError] " + path +
                         " is written but not yet durable : " + folderError->text());
    }
    return std::nullopt;
}

WholeFile readWholeFile(const std::string& path, size_t maxBytes) {
    Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        // A missing file is no error: exists stays false and the error empty. Other open failures
        // report exists as true, so a caller can tell an unreadable file from an absent one.
        if (errno == ENOENT) return {};
        return {true, {}, failure("open", path, errno)};
    }
    std::string bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return {true, {}, failure("read", path, errno)};
        }
        if (got == 0) break;
        // Checked before appending, so the result never outgrows the limit. With a limit of 20000,
        // 16384 bytes and then 3616 are accepted; one byte more is refused, and what was read is
        // dropped.
        if (bytes.size() + static_cast<size_t>(got) > maxBytes) {
            return {
                true, {}, "read " + path + ": longer than " + std::to_string(maxBytes) + " bytes"};
        }
        bytes.append(buffer, static_cast<size_t>(got));
    }
    return {true, std::move(bytes), {}};
}

// With path "/a/list" and suffix ".bad" the names tried are "/a/list.bad-1", "/a/list.bad-2" and
// so on.
KeptAside keepAside(const std::string& path, std::string_view suffix) {
    const std::string stem = path + std::string(suffix) + "-";
    for (int number = 1;; ++number) {
        const std::string target = stem + std::to_string(number);
        const int error = renameNoReplace(path, target);
        if (error == 0) return {target, {}};
        // Only a taken name moves on to the next number; another error, such as a missing source,
        // would recur for each. The search ends at 9999.
        if (error != EEXIST || number == 9999)
            return {std::nullopt, failure("rename", path, error)};
    }
}

}  // namespace tervalo::files
