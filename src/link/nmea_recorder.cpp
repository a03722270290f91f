/*
 * Appends GNSS sentences to a run's text file and repairs a file whose last line was broken off.
 * When the path changes, the new file is first cut to whole lines and then opened by the writer,
 * so that new lines do not continue a broken one. While the path stays the same, datagrams go
 * straight to the open writer.
 */
#include "link/nmea_recorder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "logging/logger.hpp"
#include "types/nmea_record.hpp"

namespace tervalo::link {

NmeaRecorder::NmeaRecorder()
    : writer_({"BinaryWriter", "GNSS Sentence"}, 1, counters_, storageFull_) {}

void NmeaRecorder::record(const std::string& path, int64_t receivedMs,
                          std::optional<PoseStamp> pose, std::string_view datagram) {
    if (path.empty()) return writer_.close();
    if (writer_.path() != path) {
        if (auto error = cutToWholeLines(path)) {
            logging::error("[BinaryWriterError] BinaryWriter Append GNSS Sentence Error : " +
                           *error);
        }
        // A failed cut is only logged: the file is opened and appended to all the same.
        if (auto error = writer_.open(path)) {
            logging::error("[BinaryWriterError] BinaryWriter Append GNSS Sentence Error : " +
                           *error);
            return;
        }
    }
    const std::string lines = nmeaRecordLines(receivedMs, pose, datagram);
    if (lines.empty()) return;
    // Counted when handed to the writer, not when in the file.
    lines_ += static_cast<uint64_t>(std::count(lines.begin(), lines.end(), '\n'));
    writer_.append(std::as_bytes(std::span(lines)));
}

std::optional<std::string> cutToWholeLines(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // A new run has no file yet, so there is nothing to cut.
        if (errno == ENOENT) return std::nullopt;
        return path + ": " + std::strerror(errno);
    }
    struct stat st {};
    std::optional<std::string> error;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        // Back from the end in blocks to the last line end; a sentence is short, so the cut is
        // found in the last block but a file of one long broken line is read whole.
        off_t end = st.st_size, keep = 0;
        std::vector<char> block(4096);
        while (end > 0) {
            // With 10000 bytes the blocks start at 5904, 1808 and 0, the last one 1808 bytes long.
            const off_t from = std::max<off_t>(0, end - static_cast<off_t>(block.size()));
            const ssize_t n = ::pread(fd, block.data(), static_cast<size_t>(end - from), from);
            if (n <= 0) {
                // A read of 0 bytes sets no errno, so EIO is reported for it.
                error = path + ": " + std::strerror(n < 0 ? errno : EIO);
                keep = st.st_size;
                break;
            }
            ssize_t at = n - 1;
            while (at >= 0 && block[static_cast<size_t>(at)] != '\n') --at;
            if (at >= 0) {
                // In "abc\ndef" the line end is at 3, so 4 bytes stay; without a line end keep
                // stays 0 and the file is emptied.
                keep = from + at + 1;
                break;
            }
            end = from;
        }
        if (keep < st.st_size && !error) {
            if (::ftruncate(fd, keep) != 0) {
                error = path + ": " + std::strerror(errno);
            } else {
                logging::warning("[BinaryWriterLog] " + path + " ended inside a line: cut from " +
                                 std::to_string(st.st_size) + " to " + std::to_string(keep) +
                                 " bytes");
            }
        }
    }
    ::close(fd);
    return error;
}

}  // namespace tervalo::link
