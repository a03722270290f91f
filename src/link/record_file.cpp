#include "link/record_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "logging/logger.hpp"
#include "net/socket.hpp"

namespace tervalo::link {

std::optional<std::string> RecordFile::open(const std::string& path, size_t recordSize) {
    close();
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        lastError_ = errno;
        return net::errorText(errno);
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        lastError_ = errno;
        return net::errorText(errno);
    }
    created_ = st.st_size == 0;
    const off_t tail = recordSize > 0 ? st.st_size % static_cast<off_t>(recordSize) : 0;
    if (tail != 0) {
        const off_t whole = st.st_size - tail;
        if (::ftruncate(fd_, whole) != 0) {
            lastError_ = errno;
            return "the partial record at its end cannot be cut: " + net::errorText(errno);
        }
        logging::warning("[RecordFile] " + path + " ended in a partial record of " +
                         std::to_string(tail) + " bytes; cut back to " + std::to_string(whole) +
                         " bytes");
    }
    return std::nullopt;
}

std::optional<std::string> RecordFile::write(std::span<const std::byte> records) {
    if (fd_ < 0) return net::errorText(EBADF);
    struct stat st {};
    const off_t before = ::fstat(fd_, &st) == 0 ? st.st_size : -1;
    size_t done = 0;
    while (done < records.size()) {
        const ssize_t n = ::write(fd_, records.data() + done, records.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            lastError_ = n < 0 ? errno : ENOSPC;
            std::string error = net::errorText(lastError_);
            if (done > 0 && (before < 0 || ::ftruncate(fd_, before) != 0)) {
                error += " (the partial write could not be removed)";
            }
            return error;
        }
        done += static_cast<size_t>(n);
    }
    return std::nullopt;
}

std::optional<std::string> RecordFile::close() {
    if (fd_ < 0) return std::nullopt;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        lastError_ = errno;
        return net::errorText(errno);
    }
    return std::nullopt;
}

}  // namespace tervalo::link
