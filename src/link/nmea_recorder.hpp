#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "link/record_writer.hpp"
#include "types/nmea_record.hpp"

namespace tervalo::link {

// Appends the GNSS sentences of a run to its NMEA record (types/nmea_record.hpp), on a writer
// thread of its own like the path record. Each datagram's lines go out in one write, so a kill
// leaves whole lines; a file that ends inside a line (a full disk cut the write) is cut back
// to its last whole line before it is appended to again.
class NmeaRecorder {
public:
    NmeaRecorder();

    // `path` empty: no run is recorded, the open file is closed.
    void record(const std::string& path, int64_t receivedMs, std::optional<PoseStamp> pose,
                std::string_view datagram);
    void flush() { writer_.flush(); }
    uint64_t linesWritten() const { return lines_.load(); }

private:
    RecordCounters counters_;
    std::atomic<bool> storageFull_{false};
    std::atomic<uint64_t> lines_{0};
    RecordWriter writer_;
};

// Cuts a text file back to its last line end (nothing when it ends in one or is missing).
// Returns the error text of a failed cut.
std::optional<std::string> cutToWholeLines(const std::string& path);

}  // namespace tervalo::link
