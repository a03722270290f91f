#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// What the viewer downloads of a stored run: of the point record file every step-th record (the
// step the app's saved-run review takes for its point budget), of the path record file every
// record, each cut down to what the page draws. Points go out as 16 bytes (x, y, z as
// little-endian floats, then the four colour bytes), path positions as 12 (x, y, z).
namespace tervalo::cloud {

inline constexpr size_t PointOutBytes = 16;
inline constexpr size_t PathOutBytes = 12;

// A stored file mapped read-only. Stored files are only ever replaced by rename, never written
// in place, so the mapping stays whole while it is served.
class MappedFile {
public:
    // Nothing mapped (size() 0) for an empty file; throws std::runtime_error when it cannot be
    // opened or mapped.
    explicit MappedFile(const std::string& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    const std::byte* data() const { return data_; }
    uint64_t size() const { return size_; }

private:
    const std::byte* data_ = nullptr;
    uint64_t size_ = 0;
};

// Every `step`-th whole record of `recordBytes` bytes from the first, each giving `outBytes`
// bytes that start at `fieldOffset` in the record.
class StridedRecords {
public:
    StridedRecords(std::shared_ptr<const MappedFile> file, uint64_t recordBytes, uint64_t step,
                   uint64_t fieldOffset, uint64_t outBytes);
    uint64_t records() const { return records_; }  // whole records in the file
    uint64_t taken() const { return taken_; }      // records sent
    uint64_t outSize() const { return taken_ * outBytes_; }
    // Writes the output bytes [offset, offset + length) of the whole answer into `out`;
    // offset and length may cut records anywhere.
    void copy(uint64_t offset, uint64_t length, std::byte* out) const;

private:
    std::shared_ptr<const MappedFile> file_;
    uint64_t recordBytes_, step_, fieldOffset_, outBytes_;
    uint64_t records_ = 0;
    uint64_t taken_ = 0;
};

StridedRecords thinnedPoints(std::shared_ptr<const MappedFile> file, int budgetMillions);
StridedRecords pathPositions(std::shared_ptr<const MappedFile> file);

}  // namespace tervalo::cloud
