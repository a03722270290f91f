/*
 * Turns a run's point and path record files into data in memory for display. A file's size is
 * taken and checked against the limit first, then its mapping is decoded in place and released
 * when the reading function returns. Points are thinned by a step, decoded in parallel into slots
 * fixed in advance and squeezed together in one ordered pass, so they keep the file's order
 * whatever the thread timing. Path positions need just a plain loop. Read failures come back in
 * the results' error fields, and readSavedRun joins both halves under one progress scale.
 */
#include "files/review_reader.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "common/float_text.hpp"
#include "files/file_reader_abi.h"
#include "files/run_files.hpp"
#include "files/run_in_chunks.hpp"
#include "logging/logger.hpp"

namespace tervalo::files {

namespace {

// Out-of-bounds points logged one by one; the rest are counted in one line.
constexpr uint64_t MaxSkippedLines = 1000;
// Points decoded between progress reports and stop checks.
constexpr size_t ProgressEvery = size_t{1} << 18;

// byte / 255 for every byte: the division is exact to the float, and the table spares it.
const std::array<float, 256>& colourOfByte() {
    // Built on the first call, which C++ makes thread-safe. decodePointRecords takes the reference
    // before its workers start, so their inner loop does a plain lookup.
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int k = 0; k < 256; ++k) t[k] = static_cast<float>(k) / 255.0f;
        return t;
    }();
    return table;
}

// memcpy reads the four bytes at any alignment and without breaking the aliasing rules. The value
// is taken in the machine's own byte order.
float floatAt(const std::byte* p) {
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The mapping ReadFileTest gives, released once.
class NativeBuffer {
public:
    explicit NativeBuffer(const std::string& path) : data_(ReadFileTest(path.c_str())) {
        // errno is read straight after the failed call, before another library call can overwrite
        // it.
        if (!data_) error_ = std::strerror(errno);
    }
    ~NativeBuffer() {
        if (data_) freeMen(data_);
    }
    NativeBuffer(const NativeBuffer&) = delete;
    NativeBuffer& operator=(const NativeBuffer&) = delete;

    // At most `expected` bytes (the length taken before the call), never more than are mapped.
    std::span<const std::byte> bytes(uint64_t expected) const {
        if (!data_) return {};
        const long long mapped = ReadFileLength(data_);
        // The file may change size between the caller's stat and the mapping, so the smaller
        // length bounds the span. A negative mapped length counts as 0 instead of wrapping to a
        // huge unsigned value.
        const uint64_t n = std::min<uint64_t>(expected, mapped < 0 ? 0 : uint64_t(mapped));
        return {static_cast<const std::byte*>(data_), static_cast<size_t>(n)};
    }
    bool ok() const { return data_ != nullptr; }
    const std::string& error() const { return error_; }

private:
    void* data_;
    std::string error_;
};

}  // namespace

// Rounds up, so the budget is not exceeded: 7000001 records with a limit of 3 give (7000001 +
// 2999999) / 3000000 = 3. Widening to 64 bits before multiplying keeps large limits from
// overflowing an int, and the outer max gives a step of 1 for zero records.
uint64_t reviewStep(uint64_t records, int pointLimitNum) {
    const uint64_t budget = uint64_t(std::max(pointLimitNum, 1)) * 1000000;
    return std::max<uint64_t>(1, (records + budget - 1) / budget);
}

ReviewPoints decodePointRecords(std::span<const std::byte> bytes, int pointLimitNum,
                                const Progress& progress, std::stop_token stop) {
    ReviewPoints out;
    out.fileBytes = bytes.size();
    out.records = pointRecordCount(bytes.size());
    if (out.records == 0) return out;
    out.step = reviewStep(out.records, pointLimitNum);
    // Rounded up because record 0 is always taken: 10 records with a step of 3 take records 0, 3,
    // 6 and 9, which makes 4 slots.
    const uint64_t taken = (out.records + out.step - 1) / out.step;
    try {
        out.points = PointBuffer(taken);
    } catch (const std::bad_alloc&) {
        out.error = "no memory for " + std::to_string(taken) + " points";
        logging::error("[BinaryReadError] Read Point File Error : " + out.error);
        return out;
    }

    // Slot s holds record s * step. The slices are decoded in parallel, each thread widening
    // its own height range; a point out of bounds leaves its raw coordinates in its slot with
    // the alpha OutOfBounds, and one pass in order afterwards logs and squeezes those out.
    constexpr float OutOfBounds = -1.0f;  // colours from bytes are never negative
    const auto& colour = colourOfByte();
    const std::byte* base = bytes.data();
    LivePoint* slots = out.points.data();
    const uint64_t step = out.step;
    std::mutex rangeMutex;
    float maxY = ReviewMaxStart, minY = ReviewMinStart;
    std::atomic<uint64_t> skipped{0};
    const bool complete = runInPieces(
        taken, ProgressEvery, workersUpTo(SavedRunWorkers),
        [&](size_t begin, size_t end) {
            float sliceMax = ReviewMaxStart, sliceMin = ReviewMinStart;
            uint64_t sliceSkipped = 0;
            // A worker writes just the slots of its own slice, so the slots need no lock; the
            // shared totals are touched once per slice, after this loop.
            for (size_t s = begin; s < end; ++s) {
                const std::byte* r = base + s * step * PointRecordSize;
                const float x = floatAt(r + 4), y = floatAt(r + 8), z = floatAt(r + 12);
                if (inReviewBounds(x, y, z)) [[likely]] {
                    slots[s] = {x,
                                y,
                                z,
                                colour[uint8_t(r[16])],
                                colour[uint8_t(r[17])],
                                colour[uint8_t(r[18])],
                                colour[uint8_t(r[19])]};
                    sliceMax = std::max(sliceMax, y);
                    sliceMin = std::min(sliceMin, y);
                } else {
                    slots[s] = {x, y, z, 0, 0, 0, OutOfBounds};
                    ++sliceSkipped;
                }
            }
            skipped.fetch_add(sliceSkipped);
            std::lock_guard lock(rangeMutex);
            maxY = std::max(maxY, sliceMax);
            minY = std::min(minY, sliceMin);
        },
        progress, stop);
    // An unfinished decode leaves some slots unwritten, so the buffer is replaced by an empty one.
    // fileBytes, records and step stay filled in.
    if (!complete) {
        out.stopped = true;
        out.points = PointBuffer();
        return out;
    }

    size_t kept = taken;
    out.skipped = skipped.load();
    if (out.skipped > 0) {
        kept = 0;
        uint64_t logged = 0;
        // Squeezes in place: `kept` never passes `s`, so no unread slot is overwritten. With slots
        // 1 and 3 of 5 out of bounds, slots 0, 2 and 4 move to 0, 1 and 2. Running in one thread
        // also keeps the log lines in file order.
        for (size_t s = 0; s < taken; ++s) {
            const LivePoint& p = slots[s];
            if (p.a != OutOfBounds) {
                slots[kept++] = p;
            } else if (logged++ < MaxSkippedLines) {
                logging::info("readPoint_x : " + floatText(p.x) + "readPoint_y" + floatText(p.y) +
                              "readPoint_z" + floatText(p.z));
            }
        }
        if (out.skipped > MaxSkippedLines) {
            logging::info("[BinaryReadLog] " + std::to_string(out.skipped - MaxSkippedLines) +
                          " more points out of bounds were skipped");
        }
    }
    out.points.setSize(kept);
    // Read from the raw bytes, because the last slot may have been squeezed out. `taken` is at
    // least 1 here, since zero records returned earlier; otherwise the subtraction would wrap.
    const std::byte* last = base + (taken - 1) * step * PointRecordSize;
    out.readPoint_x = floatAt(last + 4);
    out.readPoint_y = floatAt(last + 8);
    out.readPoint_z = floatAt(last + 12);
    out.readPoint_Max = maxY;
    out.readPoint_Min = minY;
    if (progress) progress(1.0);
    return out;
}

ReviewPoints readPointRecordFile(const std::string& path, int pointLimitNum,
                                 const Progress& progress, std::stop_token stop) {
    ReviewPoints out;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        out.error = std::strerror(errno);
        logging::error("[BinaryReadError] Read Point File Error : " + out.error);
        return out;
    }
    // Set before the size check, so a file refused as too large still reports its length for the
    // record count.
    out.fileBytes = uint64_t(st.st_size);
    if (out.fileBytes > MaxReviewFileBytes) {
        out.tooLarge = true;
        return out;
    }
    const NativeBuffer buffer(path);
    if (!buffer.ok()) {
        out.error = buffer.error();
        logging::error("[BinaryReadError] Read Point File Error : " + out.error);
        return out;
    }
    // Kept aside because the assignment below replaces every field of `out`, and the decoder sets
    // fileBytes to the length of the span it was given, which can be shorter.
    const uint64_t length = out.fileBytes;
    out = decodePointRecords(buffer.bytes(length), pointLimitNum, progress, stop);
    // The label counts the records of the file as its size was taken, like the info panel.
    out.fileBytes = length;
    return out;
}

std::vector<PathPosition> decodePathRecords(std::span<const std::byte> bytes) {
    std::vector<PathPosition> positions;
    const uint64_t records = pathRecordCount(bytes.size());
    positions.reserve(records);
    for (uint64_t k = 0; k < records; ++k) {
        const std::byte* r = bytes.data() + k * PathRecordSize;
        // Unlike points, positions are neither thinned nor checked against the bounds, so a NaN or
        // a huge value reaches the caller.
        positions.push_back({floatAt(r + 4), floatAt(r + 8), floatAt(r + 12)});
    }
    return positions;
}

ReviewPath readPathRecordFile(const std::string& path) {
    ReviewPath out;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        out.error = std::strerror(errno);
        return out;
    }
    // ReviewPath has no tooLarge flag, so the refusal travels as error text.
    if (uint64_t(st.st_size) > MaxReviewFileBytes) {
        out.error = "the path record file is larger than 2147483647 bytes";
        return out;
    }
    const NativeBuffer buffer(path);
    if (!buffer.ok()) {
        out.error = buffer.error();
        return out;
    }
    out.positions = decodePathRecords(buffer.bytes(uint64_t(st.st_size)));
    return out;
}

SavedRun readSavedRun(const std::string& appDataFolder, const std::string& runName,
                      int pointLimitNum, const Progress& progress, std::stop_token stop) {
    SavedRun run;
    // The name is checked before it becomes part of a path. A refusal fills both errors, so
    // neither half looks like an empty but readable file, and no progress is reported.
    if (const auto why = validateRunName(runName)) {
        run.points.error = run.path.error = "the run name is refused: " + *why;
        return run;
    }
    const RunPaths paths = runPaths(runName);
    // Scales the point reader's share, so its 0.5 is reported as 0.45. Holding `progress` by
    // reference is sound because the wrapper is used only during this call.
    const Progress pointProgress = [&](double share) {
        if (progress) progress(0.9 * share);
    };
    run.points = readPointRecordFile(appDataFolder + paths.mobileSavePath, pointLimitNum,
                                     pointProgress, stop);
    // Only a stop skips the path file; after a failed or refused point read the path is still
    // loaded.
    if (!run.points.stopped)
        run.path = readPathRecordFile(appDataFolder + paths.mobilePathSavePath);
    if (progress) progress(1.0);
    return run;
}

// Works from the length alone, so it counts whole records before thinning and skipping: 1050 bytes
// at 20 bytes a record give "52 Pt.".
std::string pointCountLabel(uint64_t fileBytes) {
    return std::to_string(pointRecordCount(fileBytes)) + " Pt.";
}

}  // namespace tervalo::files
