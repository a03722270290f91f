#include "link/record_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "link/socket.hpp"

namespace tervalo::link {

std::optional<std::string> RecordFile::open(const std::string& path) {
    close();
    struct stat st {};
    created_ = ::stat(path.c_str(), &st) != 0;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) return errorText(errno);
    return std::nullopt;
}

std::optional<std::string> RecordFile::write(std::span<const std::byte> records) {
    if (fd_ < 0) return errorText(EBADF);
    struct stat st {};
    const off_t before = ::fstat(fd_, &st) == 0 ? st.st_size : -1;
    size_t done = 0;
    while (done < records.size()) {
        const ssize_t n = ::write(fd_, records.data() + done, records.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::string error = errorText(n < 0 ? errno : ENOSPC);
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
    if (::close(fd) != 0) return errorText(errno);
    return std::nullopt;
}

}  // namespace tervalo::link
