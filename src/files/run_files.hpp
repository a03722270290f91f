#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/run_name.hpp"

// The files that one mapping run leaves below the app data folder, all named after the run. The
// start stamp ("MT" + yyyyMMdd-HHmmss, the value of recordStartTime) is recordStartTimeText() in
// common/run_name.hpp.
namespace tervalo::files {

class ProjectList;

// The run name: the typed name, "_" and the start stamp when the custom-file-name option is on,
// else the stamp alone. The result still has to pass validateRunName.
std::string makeRunName(bool customToggle, std::string_view customName,
                        std::string_view recordStartTime);

// The longest run name kept, in bytes, leaving room for ".png" and ".txt" within a file name.
inline constexpr size_t MaxRunNameBytes = 200;

// Run names end up in paths, so a name must be one plain file name: not empty, not "." or "..",
// no "/" or "\", no control character (NUL included, C1 controls too), valid UTF-8, at most
// MaxRunNameBytes. Any other text is kept as typed, Chinese names included. Returns why a name
// is refused, nothing for a good one.
std::optional<std::string> validateRunName(std::string_view name);

// Why a typed name (the custom name of a run to start, the new name of a saved run) is refused.
enum class TypedNameProblem {
    None,
    Empty,
    Characters,  // other than letters, digits, "_", "." and "-", or the name "." or ".."
    TooLong,     // the run name it becomes would exceed MaxRunNameBytes
};

// What a run's start adds to the typed custom name: "_", the start stamp ("MT" +
// yyyyMMdd-HHmmss) and room for the suffix that keeps a new run off an earlier run's name
// ("-2" .. "-999").
inline constexpr size_t StartStampBytes = 17;
inline constexpr size_t RunNameSuffixRoom = 4;
inline constexpr size_t AddedToCustomNameAtStart = 1 + StartStampBytes + RunNameSuffixRoom;

// The one check of a typed name: the pattern, and the length of the run name it becomes once
// `addedBytes` are added (AddedToCustomNameAtStart at a run's start, none for a rename).
TypedNameProblem checkTypedRunName(std::string_view name, size_t addedBytes = 0);

// The name for a new run: `name` itself when no earlier run holds it (no record file, no path
// file, no NMEA record, no project-list entry of that name), else the first free of name + "-2",
// "-3", ... A run never appends to another run's files because their start stamps are equal (the
// clock set back, the autumn time change, two runs started within one second).
std::string unusedRunName(const std::string& appDataFolder, const ProjectList& list,
                          const std::string& name);

// Paths relative to the app data folder, built by concatenation.
struct RunPaths {
    std::string mobileSavePath;      // "/record/" + name: the point record file
    std::string mobilePathSavePath;  // "/pathRecord/" + name: the path record file
    std::string mobileCSVPath;       // "/CSV/" + name: forest annotations, ".txt" appended on use
    // Georeference: "/nmeaRecord/" + name, the GNSS sentences received while the run recorded
    // (types/nmea_record.hpp). It goes wherever the path record goes.
    std::string mobileNmeaSavePath;
};
RunPaths runPaths(std::string_view runName);

inline constexpr std::string_view ProjectListPath = "/Json/data.json";

// Both record files are bare runs of fixed-size little-endian records. A file cut off inside a
// record (a crash while appending) holds only its whole records; readers ignore the tail.
inline constexpr uint64_t PointRecordSize = 20;  // label, x, y, z, four colour bytes
inline constexpr uint64_t PathRecordSize = 32;   // label, position x y z, rotation x z y w
constexpr uint64_t pointRecordCount(uint64_t fileBytes) { return fileBytes / PointRecordSize; }
constexpr uint64_t pathRecordCount(uint64_t fileBytes) { return fileBytes / PathRecordSize; }

// Below this much free space the point record file stops growing; the path file goes on.
inline constexpr int64_t PhoneSpaceReserveMb = 300;
constexpr bool phoneSpaceIsFull(int64_t totalMb, int64_t usedMb) {
    return totalMb - usedMb < PhoneSpaceReserveMb;
}

}  // namespace tervalo::files
