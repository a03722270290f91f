#pragma once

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

    // Returns the error text when the file cannot be opened.
    std::optional<std::string> open(const std::string& path);
    // Returns the error text of a failed write.
    std::optional<std::string> write(std::span<const std::byte> records);
    // Returns the error text of a failed close (which can report a failed delayed write).
    std::optional<std::string> close();
    // The file did not exist before open().
    bool created() const { return created_; }

private:
    int fd_ = -1;
    bool created_ = false;
};

}  // namespace tervalo::link
