/*
 * Cuts stored record files down to the bytes the viewer draws, without building the result in
 * memory. A file is mapped, StridedRecords works out how many records are taken, and copy() then
 * produces any byte range of the answer on demand. The mapping is shared, so it lives as long as
 * the last StridedRecords using it.
 */
#include "thinned_view.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "files/review_reader.hpp"
#include "files/run_files.hpp"

namespace tervalo::cloud {

MappedFile::MappedFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw std::runtime_error(path + " is not a regular file");
    }
    size_ = static_cast<uint64_t>(st.st_size);
    // mmap refuses a length of zero, so an empty file keeps a null data_, which the destructor
    // then skips.
    if (size_ > 0) {
        void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            // Saved first, because close() may change errno.
            const int error = errno;
            ::close(fd);
            throw std::runtime_error("cannot map " + path + ": " + std::strerror(error));
        }
        // Read front to back when the whole file is sent; the kernel reads ahead for it.
        ::madvise(p, size_, MADV_SEQUENTIAL);
        data_ = static_cast<const std::byte*>(p);
    }
    ::close(fd);
}

MappedFile::~MappedFile() {
    if (data_) ::munmap(const_cast<std::byte*>(data_), size_);
}

StridedRecords::StridedRecords(std::shared_ptr<const MappedFile> file, uint64_t recordBytes,
                               uint64_t step, uint64_t fieldOffset, uint64_t outBytes)
    : file_(std::move(file)),
      recordBytes_(recordBytes),
      step_(std::max<uint64_t>(step, 1)),
      fieldOffset_(fieldOffset),
      outBytes_(outBytes) {
    // Bytes of an unfinished last record are dropped by the division.
    records_ = file_->size() / recordBytes_;
    // Rounds up, as the first record is always taken: 10 records at step 4 give (10 + 3) / 4 = 3,
    // the records 0, 4 and 8.
    taken_ = (records_ + step_ - 1) / step_;
}

// The range must lie within outSize(); it is not checked here. With 16 output bytes per record,
// offset 20 and length 30 copy 12 bytes of taken record 1, 16 of record 2 and 2 of record 3.
void StridedRecords::copy(uint64_t offset, uint64_t length, std::byte* out) const {
    const std::byte* base = file_->data();
    while (length > 0) {
        const uint64_t index = offset / outBytes_;
        const uint64_t within = offset % outBytes_;
        const uint64_t n = std::min(outBytes_ - within, length);
        std::memcpy(out, base + index * step_ * recordBytes_ + fieldOffset_ + within, n);
        out += n;
        offset += n;
        length -= n;
    }
}

StridedRecords thinnedPoints(std::shared_ptr<const MappedFile> file, int budgetMillions) {
    // Counted before the pointer is moved away in the next statement.
    const uint64_t records = files::pointRecordCount(file->size());
    return StridedRecords(std::move(file), files::PointRecordSize,
                          files::reviewStep(records, budgetMillions), 4, PointOutBytes);
}

StridedRecords pathPositions(std::shared_ptr<const MappedFile> file) {
    return StridedRecords(std::move(file), files::PathRecordSize, 1, 4, PathOutBytes);
}

}  // namespace tervalo::cloud
