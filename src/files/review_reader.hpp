#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "common/live_point.hpp"
#include "files/point_buffer.hpp"

// Reading a saved run back for the saved-run viewer: the point record file thinned to the point
// budget, and the path record file's positions.
namespace tervalo::files {

// Files longer than this are refused with the alert FileTooLargeAlert (both languages).
inline constexpr uint64_t MaxReviewFileBytes = 2147483647;
inline constexpr const char* FileTooLargeAlert = "FileTooLarge,CheckInPC";
// Coordinates beyond this (or not a number) are skipped.
inline constexpr float ReviewBound = 1000000.0f;
// What readPoint_Max and readPoint_Min hold before any point widens them.
inline constexpr float ReviewMaxStart = -99999.0f;
inline constexpr float ReviewMinStart = 99999.0f;

// Every step-th record is shown so that at most about pointLimitNum million points are built.
// A budget below one million (a stored 0 or a negative value) counts as one million: dividing by
// it would give no step at all.
uint64_t reviewStep(uint64_t records, int pointLimitNum);

inline bool inReviewBounds(float x, float y, float z) {
    // Written so that a NaN fails each test.
    return x >= -ReviewBound && x <= ReviewBound && y >= -ReviewBound && y <= ReviewBound &&
           z >= -ReviewBound && z <= ReviewBound;
}

// Called now and then with the share of the work done (0..1). Runs on the reading thread.
using Progress = std::function<void(double)>;

struct ReviewPoints {
    PointBuffer points;  // the shown points; point i has index i
    float readPoint_Max = ReviewMaxStart;
    float readPoint_Min = ReviewMinStart;
    uint64_t fileBytes = 0;
    uint64_t records = 0;  // whole records in the file, shown or not
    uint64_t step = 1;
    uint64_t skipped = 0;  // records taken by the step but out of bounds
    // The last record taken by the step (shown or skipped): readPoint_x, _y, _z.
    float readPoint_x = 0, readPoint_y = 0, readPoint_z = 0;
    bool tooLarge = false;  // refused unread: "FileTooLarge,CheckInPC"
    bool stopped = false;   // the stop token asked to give up: points is partial
    std::string error;      // the file could not be read; no points
    bool hasHeightRange() const { return !points.empty(); }
};

// Decodes the 20-byte records in `bytes` (a trailing part record is ignored), every step-th
// one, skipping out-of-bounds points. Out-of-bounds points are logged one by one up to a limit,
// then counted in one closing line, so a file of garbage cannot flood the log.
ReviewPoints decodePointRecords(std::span<const std::byte> bytes, int pointLimitNum,
                                const Progress& progress = {}, std::stop_token stop = {});

// readBinaryFile's reading: the size check, then the whole file through the native reader,
// decoded in place from its mapping.
ReviewPoints readPointRecordFile(const std::string& path, int pointLimitNum,
                                 const Progress& progress = {}, std::stop_token stop = {});

struct PathPosition {
    float x = 0, y = 0, z = 0;
    bool operator==(const PathPosition&) const = default;
};

struct ReviewPath {
    std::vector<PathPosition> positions;  // in file order, unchecked
    std::string error;                    // missing or unreadable: no path line
};

// readPositionBinaryFile's reading: the position of every whole 32-byte record.
ReviewPath readPathRecordFile(const std::string& path);
std::vector<PathPosition> decodePathRecords(std::span<const std::byte> bytes);

// Everything the viewer shows of a run, for one background job: the point record file thinned
// to the budget (nine tenths of the progress), then the path record file.
struct SavedRun {
    ReviewPoints points;
    ReviewPath path;
};
SavedRun readSavedRun(const std::string& appDataFolder, const std::string& runName,
                      int pointLimitNum, const Progress& progress = {}, std::stop_token stop = {});

// The info panel's point label: the file's record count and " Pt.".
std::string pointCountLabel(uint64_t fileBytes);

}  // namespace tervalo::files
