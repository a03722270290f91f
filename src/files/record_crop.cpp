/*
 * Runs saved point records through a chain of polygon crops and a height band, either one point at
 * a time or over a whole file. The file route reads a block, decodes just the coordinates, narrows
 * one keep flag per record by the band and then by each crop, and appends the survivors' raw bytes
 * to a pending file. That file takes the target's place after the last block, so a return from
 * inside the loop leaves the target alone.
 */
#include "files/record_crop.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <system_error>

#include "common/live_point.hpp"
#include "files/atomic_file.hpp"
#include "files/polygon_crop.hpp"
#include "files/run_files.hpp"

namespace tervalo::files {

namespace {

// Records read at a time: about 5 MB, small beside a run of gigabytes.
constexpr size_t RecordsPerRead = size_t{1} << 18;

// Owns one descriptor, negative when the open failed. Copying is deleted because two owners would
// close the same descriptor twice.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~ReadOnlyFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Reads up to `bytes` at `offset`; fewer only at the end of the file. -1 on an error.
ssize_t readAt(int fd, std::byte* into, size_t bytes, off_t offset) {
    size_t done = 0;
    // pread may deliver less than asked, so the loop goes on from `done` until the request is full
    // or a read gives 0 at the end of the file. An interrupted read is retried; another error
    // gives up the bytes gathered so far.
    while (done < bytes) {
        const ssize_t n = ::pread(fd, into + done, bytes - done, offset + off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += size_t(n);
    }
    return ssize_t(done);
}

std::string errorText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// The edges belong to the band: centre 2 with halfHeight 0.5 keeps 1.5 to 2.5 inclusive. With the
// band on, a NaN height fails the comparison and is dropped.
bool inBand(float y, const HeightBandFilter& band) {
    return !band.on || std::fabs(y - band.centre) <= band.halfHeight;
}

}  // namespace

bool keptByCrops(float x, float y, float z, std::span<const RecordCrop> crops,
                 const HeightBandFilter& band) {
    for (const RecordCrop& crop : crops) {
        // Without invert an inside point gives true != false and is rejected; with invert an
        // outside point gives false != true and is rejected.
        if (IsPointInPolygon(x, z, crop.polygon) != crop.invert) return false;
    }
    return inBand(y, band);
}

RecordCropOutcome writeCroppedRecords(const std::string& source, const std::string& target,
                                      const std::string& temporary,
                                      std::span<const RecordCrop> crops,
                                      const HeightBandFilter& band, const Progress& progress,
                                      std::stop_token stop) {
    RecordCropOutcome out;
    const ReadOnlyFile in(source);
    struct stat st {};
    if (in.fd() < 0 || ::fstat(in.fd(), &st) != 0) {
        out.error = "read " + source + ": " + errorText(errno);
        return out;
    }
    const uint64_t total = pointRecordCount(uint64_t(st.st_size));
    PendingFile file(target, temporary);
    if (auto error = file.create()) {
        out.error = error->message();
        return out;
    }
    std::vector<std::byte> bytes(RecordsPerRead * PointRecordSize);
    std::vector<std::byte> kept(bytes.size());
    std::vector<LivePoint> points(RecordsPerRead);
    std::vector<uint8_t> inside(RecordsPerRead), keep(RecordsPerRead);
    for (uint64_t at = 0; at < total;) {
        if (stop.stop_requested()) {
            out.stopped = true;
            return out;  // the pending file goes; the target stays as it was
        }
        // With 300000 records the first round asks for 262144 and the second for the remaining
        // 37856.
        const size_t want = size_t(std::min<uint64_t>(RecordsPerRead, total - at));
        const ssize_t got =
            readAt(in.fd(), bytes.data(), want * PointRecordSize, off_t(at * PointRecordSize));
        if (got < 0) {
            out.error = "read " + source + ": " + errorText(errno);
            return out;
        }
        const size_t n = size_t(got) / PointRecordSize;
        if (n == 0) break;  // the file became shorter while read
        for (size_t k = 0; k < n; ++k) {
            const std::byte* r = bytes.data() + k * PointRecordSize;
            std::memcpy(&points[k].x, r + 4, 4);
            std::memcpy(&points[k].y, r + 8, 4);
            std::memcpy(&points[k].z, r + 12, 4);
            keep[k] = inBand(points[k].y, band) ? 1 : 0;
        }
        const std::span<const LivePoint> block(points.data(), n);
        for (const RecordCrop& crop : crops) {
            markInsidePolygon(block, crop.polygon, std::span(inside.data(), n));
            // The inside flag that costs a record its place: 1 for a plain crop, 0 for an inverted
            // one, so the test agrees with keptByCrops. The flags are combined with AND, so a
            // record dropped by the band or an earlier crop cannot come back.
            const uint8_t removed = crop.invert ? 0 : 1;
            for (size_t k = 0; k < n; ++k) keep[k] &= uint8_t(inside[k] != removed);
        }
        size_t keptBytes = 0;
        for (size_t k = 0; k < n; ++k) {
            if (!keep[k]) continue;
            std::memcpy(kept.data() + keptBytes, bytes.data() + k * PointRecordSize,
                        PointRecordSize);
            keptBytes += PointRecordSize;
        }
        if (auto error = file.write(kept.data(), keptBytes)) {
            out.error = error->message();
            return out;
        }
        out.records += n;
        out.kept += keptBytes / PointRecordSize;
        // Advances by the records actually read, not by `want`, so the next offset still falls on
        // a record boundary after a short read.
        at += n;
        if (progress) progress(double(at) / double(total));
    }
    std::optional<FileError> error = file.finish(true);
    // The commit is tried only when finish reported no error; otherwise an incomplete file could
    // replace the target.
    if (!error) error = file.commit();
    if (error) out.error = error->message();
    return out;
}

}  // namespace tervalo::files
