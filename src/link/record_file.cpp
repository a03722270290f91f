/*
 * Appends fixed-size records to a file and keeps its length a whole number of records, even when a
 * write stops halfway. Opening cuts off a partial record left at the end, and a failed write cuts
 * back to the last whole record it added. Errors come back as text, with the errno kept in
 * lastError_. One descriptor is held from open to close, and isAt tells whether a path still leads
 * to that same file.
 */
#include "link/record_file.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "logging/logger.hpp"
#include "net/socket.hpp"

namespace tervalo::link {

std::optional<std::string> RecordFile::open(const std::string& path, size_t recordSize) {
    close();
    recordSize_ = std::max<size_t>(recordSize, 1);
    // With O_APPEND each write lands at the current end, so after a cut the next record follows
    // the last whole one without a seek.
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
    // With 20-byte records, a file of 50 bytes has a tail of 10 and is cut to 40.
    const off_t tail = st.st_size % static_cast<off_t>(recordSize_);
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

std::optional<std::string> RecordFile::write(std::span<const std::span<const std::byte>> pieces,
                                             size_t* kept) {
    if (kept) *kept = 0;
    if (fd_ < 0) return net::errorText(EBADF);
    std::vector<iovec> iov;
    iov.reserve(pieces.size());
    for (const auto& piece : pieces) {
        if (!piece.empty()) iov.push_back({const_cast<std::byte*>(piece.data()), piece.size()});
    }
    struct stat st {};
    const off_t before = ::fstat(fd_, &st) == 0 ? st.st_size : -1;
    size_t done = 0;
    for (size_t first = 0; first < iov.size();) {
        const int count = static_cast<int>(std::min<size_t>(iov.size() - first, IOV_MAX));
        const ssize_t n = ::writev(fd_, iov.data() + first, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Empty pieces were left out above, so a return of 0 means no progress; it sets no
            // errno and is reported as a full storage.
            lastError_ = n < 0 ? errno : ENOSPC;
            std::string error = net::errorText(lastError_);
            // Keep the whole records that made it; cut the partial one.
            const size_t whole = done - done % recordSize_;
            // With 20-byte records and 47 bytes written, 40 are kept and the file ends at before +
            // 40.
            if (whole != done &&
                (before < 0 || ::ftruncate(fd_, before + static_cast<off_t>(whole)) != 0)) {
                error += " (the partial record could not be removed)";
            }
            if (kept) *kept = whole;
            return error;
        }
        done += static_cast<size_t>(n);
        // Step past what was written, leaving a partly written piece's rest in place.
        for (size_t left = static_cast<size_t>(n); left > 0;) {
            // For pieces of 20 and 30 bytes and n = 25, the first is used up and the second
            // resumes at its byte 5.
            iovec& v = iov[first];
            const size_t step = std::min(left, v.iov_len);
            v.iov_base = static_cast<std::byte*>(v.iov_base) + step;
            v.iov_len -= step;
            left -= step;
            if (v.iov_len == 0) ++first;
        }
    }
    if (kept) *kept = done;
    return std::nullopt;
}

std::optional<std::string> RecordFile::close() {
    if (fd_ < 0) return std::nullopt;
    const int fd = fd_;
    // Cleared before the close, so a failed close is not repeated on a number the system may have
    // reused.
    fd_ = -1;
    if (::close(fd) != 0) {
        lastError_ = errno;
        return net::errorText(errno);
    }
    return std::nullopt;
}

bool RecordFile::isAt(const std::string& path) const {
    struct stat open {
    }, named{};
    if (fd_ < 0 || ::fstat(fd_, &open) != 0 || ::stat(path.c_str(), &named) != 0) return false;
    // Device and inode identify the file itself, so a file deleted or replaced under the same name
    // does not match.
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace tervalo::link
