#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Exports a recorded run to the point-cloud formats other programs read: binary PLY, and LAS 1.2
// (point format 2) or 1.4 (point format 7). The run's path goes beside it as a PLY polyline or a
// CSV of its poses in the order they arrived.
//
// Records hold the viewer's frame (y up, left-handed); exports hold the scanner's right-handed,
// z-up frame, so a record's (x, y, z) is written as (x, z, y), and a path record's rotation as
// the scanner's quaternion.
namespace tervalo::files {

enum class ExportFormat { Ply, Las };
enum class PathExport { None, PlyPolyline, Csv, GeoJson };  // GeoJSON: georeferenced only

// Georeference: the CRS an export is written in and the fitted transform into it. Points and
// path go from the records' floats into this CRS in double.
struct ExportGeoreference {
    std::array<double, 9> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};  // scanner frame to CRS, by rows
    std::array<double, 3> translation{0, 0, 0};
    int epsg = 0;
    std::string crsName;  // "WGS 84 / UTM zone 32N"
    std::string wkt;      // OGC WKT of the CRS, as PROJ writes it
    std::string report;   // the fit's report (JSON), kept in the file
    std::string summary;  // one line of it for the PLY header
};

struct ExportRequest {
    std::string runName;      // shown in the PLY header
    std::string pointFile;    // the run's point record file
    std::string pathFile;     // the run's path record file; a missing one exports no path
    std::string outFile;      // the export's final name
    std::string pathOutFile;  // where the path goes (with pathExport other than None)
    // The app data folder the run is in: no export goes into its own folders or over its own
    // files (empty: only the run's record files are guarded).
    std::string dataDir;
    ExportFormat format = ExportFormat::Ply;
    int lasMinorVersion = 2;  // 2: LAS 1.2 point format 2; 4: LAS 1.4 point format 7
    PathExport pathExport = PathExport::None;
    std::string appVersion;
    int64_t createdUnixMs = 0;  // the LAS header's creation date (UTC)
    // Sync the files to the storage before they take their final names, so that a power cut
    // leaves either no export or a whole one. Benchmarks of the page cache turn it off.
    bool syncToStorage = true;
    unsigned threads = 0;  // converting threads; 0 picks from the machine's cores (at most 8)
    // Georeference: the CRS to export in (LAS 1.4 or PLY); none: the scanner's frame.
    std::optional<ExportGeoreference> georeference;
};

struct ExportProgress {
    uint64_t recordsDone = 0;   // point records converted and written
    uint64_t recordsTotal = 0;  // the run's point records
};
// Called on the calling thread as the points go out; returning false cancels the export.
using ExportProgressCallback = std::function<bool(const ExportProgress&)>;

struct ExportBounds {
    double minX = 0, minY = 0, minZ = 0, maxX = 0, maxY = 0, maxZ = 0;
};

struct ExportResult {
    std::optional<std::string> error;  // why nothing was exported; no file is left then
    uint64_t records = 0;              // records in the point file
    uint64_t points = 0;               // points written
    uint64_t skipped = 0;              // records with a coordinate that is not finite
    uint64_t poses = 0;                // poses written to the path file
    uint64_t posesSkipped = 0;         // path records with a position that is not finite
    bool pathWritten = false;
    ExportBounds bounds;  // of the written points, scanner frame, as the file states them
};

// The bounds as the export's summary states them: {"min":[x,y,z],"max":[x,y,z]} in metres to
// the millimetre, a value that rounds to zero written "0.000" whatever its sign (LAS's bounds,
// on its millimetre grid, never hold a negative zero; PLY's, the points' floats, may).
std::string boundsJson(const ExportBounds& bounds);

// Writes the export (and the path) under temporary names beside the final ones and renames them
// into place once whole; on any failure (a full disk, an unwritable folder, a cancel) neither
// final name is touched and no temporary file stays behind. A final name must be new or an
// existing regular file (not a link, folder, FIFO or device) outside the data folder's own
// folders and files (DataFolderOwnNames); else nothing is written and the error says why.
ExportResult exportRun(const ExportRequest& request, const ExportProgressCallback& progress = {});

// The request for a run in the app data folder: its record files, the export beside `outFile`
// (empty: the run name plus ".ply" or ".las" in the current folder) and its path beside that
// ("NAME-path.ply" with PLY, "NAME-path.csv" with LAS, unless `pathExport` says otherwise).
// Returns the error text of a run name that cannot name a file.
std::optional<std::string> exportRequestFor(std::string_view dataDir, std::string_view runName,
                                            ExportFormat format, int lasMinorVersion,
                                            std::string_view outFile,
                                            std::optional<PathExport> pathExport,
                                            ExportRequest& out);

// The folders and files directly in the app data folder that the app itself writes: the record
// files and annotations (RunPaths), the project list (ProjectListPath), the thumbnails
// (screenshots), the logs (logging), the captures (the run control), the downloaded updates
// (the update checks), the settings, the instance lock and the crop save's temporary file. A
// new folder of the app belongs here too.
inline constexpr std::string_view DataFolderOwnNames[] = {
    "record", "pathRecord", "CSV", "Json", "sceenshot", "Log", "capture", "apk", "settings.ini",
    "tervalo.lock", "record-save.tmp",
    // Georeference: the runs' NMEA records and the crop save's temporary copy of one.
    "nmeaRecord", "nmeaRecord-save.tmp"};

// LAS stores millimetres as 32-bit integers from an offset at the run's minimum corner.
inline constexpr double LasScale = 0.001;

}  // namespace tervalo::files
