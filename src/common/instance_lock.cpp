/*
 * Takes an flock on a file in the data folder and keeps it for as long as the descriptor stays
 * open. The file also holds the owner's process id, which a second program reads for its error
 * message. The lock alone decides; the file's presence or text does not.
 */
#include "common/instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tervalo {

namespace {

// The errors of creating or opening a file for writing that mean the folder refuses writes.
bool refusesWrites(int e) {
    return e == EACCES || e == EPERM || e == EROFS || e == ENOSPC || e == EDQUOT;
}

}  // namespace

std::optional<InstanceLock> InstanceLock::acquire(const std::string& folder, std::string* error,
                                                  Failure* failure) {
    const std::string path = folder + "/tervalo.lock";
    // O_CLOEXEC keeps the descriptor out of programs started by exec, where an inherited copy
    // would hold the lock on.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int e = errno;
        const bool notWritable = refusesWrites(e);
        if (failure) *failure = notWritable ? Failure::NotWritable : Failure::Other;
        if (error) {
            *error = notWritable ? "the data folder " + folder + " cannot be written (" + path +
                                       ": " + std::strerror(e) + ")"
                                 : "cannot open " + path + ": " + std::strerror(e);
        }
        return std::nullopt;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because pread and close may change errno.
        const int e = errno;
        char text[32] = {};
        const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        ::close(fd);
        if (failure) *failure = e == EWOULDBLOCK ? Failure::InUse : Failure::Other;
        if (error) {
            if (e == EWOULDBLOCK) {
                std::string pid = n > 0 ? std::string(text, static_cast<size_t>(n)) : "";
                while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
                *error = "another instance is running on the data folder " + folder +
                         (pid.empty() ? "" : " (process " + pid + ")");
            } else {
                *error = "cannot lock " + path + ": " + std::strerror(e);
            }
        }
        return std::nullopt;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Emptied first, or a shorter id would leave old digits behind. A failed write is ignored,
    // since the lock is already held.
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t w = ::pwrite(fd, pid.data(), pid.size(), 0);
    }
    return InstanceLock(fd);
}

InstanceLock::~InstanceLock() {
    // A moved-from object holds -1 and closes nothing.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace tervalo
