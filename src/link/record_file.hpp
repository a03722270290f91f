#pragma once

#include <cerrno>
#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace tervalo::link {

// A record file opened for one datagram: created when missing, else appended to, and closed
// again. Writes are whole: a write that fails part-way (a full disk) is cut back to the records
// that were there before, so a file never ends in a partial record.
class RecordFile {
public:
    RecordFile() = default;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    ~RecordFile() { close(); }

    // Returns the error text when the file cannot be opened. A file that ends in a partial
    // record of `recordSize` bytes (a crash in the middle of a write) is cut back to its whole
    // records first, so that appended records stay aligned; the cut is logged.
    std::optional<std::string> open(const std::string& path, size_t recordSize);
    // Returns the error text of a failed write.
    std::optional<std::string> write(std::span<const std::byte> records);
    // Returns the error text of a failed close (which can report a failed delayed write).
    std::optional<std::string> close();
    // The file did not exist before open().
    bool created() const { return created_; }
    // The errno of the last failure (EFBIG and ENOSPC mean the storage is full).
    int lastError() const { return lastError_; }

private:
    int fd_ = -1;
    bool created_ = false;
    int lastError_ = 0;
};

// A write error that means the storage (or the file-size limit) is full.
inline bool isStorageFull(int error) {
    return error == ENOSPC || error == EFBIG || error == EDQUOT;
}

}  // namespace tervalo::link
