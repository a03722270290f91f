#pragma once

#include <cerrno>
#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace tervalo::link {

// A file of fixed-size records: created when missing, else appended to. Writes are whole: a
// write that fails part-way (a full disk) is cut back to its last whole record, so a file never
// ends in a partial record.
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
    // Appends the pieces, in order, as one write. Returns the error text of a failed write;
    // `kept` (when given) receives the bytes of the pieces that stayed in the file.
    std::optional<std::string> write(std::span<const std::span<const std::byte>> pieces,
                                     size_t* kept = nullptr);
    std::optional<std::string> write(std::span<const std::byte> records, size_t* kept = nullptr) {
        return write(std::span<const std::span<const std::byte>>(&records, 1), kept);
    }
    // Returns the error text of a failed close (which can report a failed delayed write).
    std::optional<std::string> close();

    bool isOpen() const { return fd_ >= 0; }
    // The file did not exist (or was empty) before open().
    bool created() const { return created_; }
    // The open file is still the one at `path` (it was neither removed nor replaced).
    bool isAt(const std::string& path) const;
    // The errno of the last failure (EFBIG and ENOSPC mean the storage is full).
    int lastError() const { return lastError_; }

private:
    int fd_ = -1;
    size_t recordSize_ = 1;
    bool created_ = false;
    int lastError_ = 0;
};

// A write error that means the storage (or the file-size limit) is full.
inline bool isStorageFull(int error) {
    return error == ENOSPC || error == EFBIG || error == EDQUOT;
}

}  // namespace tervalo::link
