#pragma once

#include <optional>
#include <string>

namespace tervalo {

// One program at a time on an app data folder: a lock on the folder's "tervalo.lock", held for
// the life of this object and released by the kernel when the process ends, however it ends.
class InstanceLock {
public:
    // Why the lock was not had.
    enum class Failure {
        InUse,        // another process holds it
        NotWritable,  // the folder does not let this user create or write the lock file
        Other,
    };
    // Nothing when another process holds the lock or the file cannot be opened; `error` then
    // says which (with the holder's process id when it is known), and `failure` its kind.
    static std::optional<InstanceLock> acquire(const std::string& folder, std::string* error,
                                               Failure* failure = nullptr);

    InstanceLock(InstanceLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    InstanceLock& operator=(InstanceLock&&) = delete;
    InstanceLock(const InstanceLock&) = delete;
    ~InstanceLock();

private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace tervalo
