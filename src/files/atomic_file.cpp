/*
 * Replaces, reads and sets aside whole files through POSIX calls, reporting failures as text
 * instead of throwing them. A replacement goes through writeAndSync into a temporary file, then a
 * rename over the real path, then syncFolder for the directory entry. Up to the rename an error
 * removes the temporary file and leaves the old content alone. Setting aside tries numbered names
 * in turn with a rename that refuses to overwrite, so finding a free name and taking it are one
 * step.
 */
#include "files/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "logging/logger.hpp"

namespace tervalo::files {

namespace {

std::string failure(const char* what, const std::string& path, int error) {
    return std::string(what) + " " + path + ": " + std::generic_category().message(error);
}

// Owns one descriptor and closes it on every return path; copying is disabled because two owners
// would close the same number twice.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Returns the errno of a failed close (which can report a delayed write), else 0.
    int close() {
        const int result = ::close(fd_);
        // Cleared even after a failed close, so the destructor does not close a number that may
        // already belong to another file.
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

std::optional<std::string> syncFolder(const std::string& folder) {
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return failure("open folder", folder, errno);
    if (::fsync(dir.get()) != 0) return failure("fsync folder", folder, errno);
    return std::nullopt;
}

std::optional<std::string> writeAndSync(const std::string& path, std::string_view bytes) {
    Fd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (file.get() < 0) return failure("open", path, errno);
    // write() may take fewer bytes than offered: of 10 bytes with 4 written, the next pass offers
    // the last 6. Empty input skips the loop and leaves an empty file.
    while (!bytes.empty()) {
        const ssize_t written = ::write(file.get(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return failure("write", path, errno);
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    // Must come before the caller's rename; otherwise a power cut could leave the new name
    // pointing at content that never reached the disk.
    if (::fsync(file.get()) != 0) return failure("fsync", path, errno);
    if (const int error = file.close()) return failure("close", path, error);
    return std::nullopt;
}

// rename() that fails with EEXIST instead of replacing `to`. A file system without
// RENAME_NOREPLACE gets a hard link and an unlink, which refuse an existing name the same way.
int renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // Only these two errors mean the flag is unsupported; any other, EEXIST included, is the final
    // answer.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    if (::unlink(from.c_str()) != 0) return errno;
    return 0;
}

}  // namespace

std::string temporaryPathFor(const std::string& path) { return path + ".tmp"; }

std::optional<std::string> writeFileAtomically(const std::string& path, std::string_view bytes) {
    const std::string temporary = temporaryPathFor(path);
    if (auto error = writeAndSync(temporary, bytes)) {
        ::unlink(temporary.c_str());
        return error;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        // Saved first because the unlink below may overwrite errno.
        const int error = errno;
        ::unlink(temporary.c_str());
        return failure("rename to", path, error);
    }
    // The new content is in place; only its survival of a power cut waits on the folder.
    if (auto error = syncFolder(std::filesystem::path(path).parent_path().string())) {
        logging::warning("[FileWriteError] " + path +
                         " is written but not yet durable : " + *error);
    }
    return std::nullopt;
}

WholeFile readWholeFile(const std::string& path, size_t maxBytes) {
    Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        // A missing file is no error: exists stays false and the error text empty, unlike a file
        // that cannot be opened.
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
        // Checked before appending, so a file of exactly maxBytes passes: with a limit of 20000,
        // reads of 16384 and 3616 are accepted, and one more byte is refused.
        if (bytes.size() + static_cast<size_t>(got) > maxBytes) {
            return {
                true, {}, "read " + path + ": longer than " + std::to_string(maxBytes) + " bytes"};
        }
        bytes.append(buffer, static_cast<size_t>(got));
    }
    return {true, std::move(bytes), {}};
}

KeptAside keepAside(const std::string& path, std::string_view suffix) {
    const std::string stem = path + std::string(suffix) + "-";
    for (int number = 1;; ++number) {
        const std::string target = stem + std::to_string(number);
        const int error = renameNoReplace(path, target);
        if (error == 0) return {target, {}};
        // Only a taken name moves on to the next number, so with -1 and -2 present the file
        // becomes -3. Other errors, such as a missing source, end the search at once, and 9999
        // bounds it.
        if (error != EEXIST || number == 9999)
            return {std::nullopt, failure("rename", path, error)};
    }
}

}  // namespace tervalo::files
