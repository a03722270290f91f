#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app_options.hpp"
#include "app/app_scene.hpp"
#include "georef/map_fit.hpp"

namespace tervalo::cli {

// Exit statuses of tervalo-cli.
enum Exit : int {
    Done = 0,
    Failed = 1,  // the scanner did not answer as it should
    Usage = 2,
    NoBind = 3,
    StartRefused = 4,
    NoPoints = 5,
    DataFolderInUse = 6,
    ExportFailed = 7,       // the run could not be exported (the reason on stderr)
    PointsNotRecorded = 8,  // record: points of the run are missing from its record file
    // upload: the run is not in the cloud (the reason on stderr), or its points are but its
    // path record file is not.
    UploadFailed = 9,
    PathUploadFailed = 10,
    ScannerMapping = 11,    // record: the scanner maps a run already (left alone; --take-over)
    NotGeoreferenced = 12,  // georef, export --crs: the fit was refused (the reason on stderr)
};

struct CliOptions {
    std::string command;                 // record, status, album, scan-mode, rtk
    std::vector<std::string> arguments;  // what follows the command
    std::string dataDir;
    std::optional<std::string> scanner;
    int portOffset = 0;
    app::PortOptions ports;
    std::optional<std::string> resolution;  // centimetres, as the resolution field takes it
    std::string name;                       // a custom run name
    double duration = 10;                   // seconds of recording
    double waitBind = 20;                   // seconds to wait for the bind and a ready scanner
    double controlPointEvery = 0;           // record: a control point every S seconds; 0: none
    bool showPasswords = false;
    bool takeOver = false;         // record: a run the scanner maps already is recorded and stopped
    std::string fieldsFile;        // rtk set: the fields from this file, one to a line
    bool fieldsFromStdin = false;  // rtk set: the fields from standard input, one to a line
    std::string format;            // export: ply or las
    std::string lasVersion;        // export: 1.2 or 1.4
    std::string out;               // export and capture: the file to write
    std::string pathExport;        // export: ply, csv, geojson or none
    // Georeference (export --crs, georef): the CRS ("auto" or "EPSG:N") and the fit's settings.
    std::string crs;
    georef::FitSettings fit;
    bool withFixes = false;  // georef: each fix's residual too
    // upload: the cloud service for this launch instead of the stored settings.
    std::string cloudHost;
    std::optional<int> cloudPort, viewerPort;
    bool help = false;
};

// Parses the command line; returns the error text of a bad one.
std::optional<std::string> parseCliOptions(const std::vector<std::string>& args, CliOptions& out);
std::string cliUsage();

// The app's scene without a window, driven frame by frame by the command in progress.
class Session {
public:
    Session(app::AppScene& scene, std::atomic<bool>& interrupted)
        : scene_(scene), interrupted_(interrupted) {}

    // Frames at about 60 per second until the condition holds, the time runs out or the user
    // interrupts; returns whether the condition came true.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                  const std::function<void()>& eachFrame = {});
    // For a command that starts no run: a run the scanner is mapping is neither taken over nor
    // stopped (not by the points that outlive a run, not by the quit, which unbinds only).
    void leaveTheScannersRunAlone();
    bool interrupted() const { return interrupted_.load(); }
    app::AppScene& scene() { return scene_; }

private:
    void holdOffTheRun();

    app::AppScene& scene_;
    std::atomic<bool>& interrupted_;
    bool leaveRunAlone_ = false;
};

// The subcommands: each prints its result (JSON on stdout, reasons on stderr) and returns the
// exit status.
int record(Session& session, const CliOptions& options);
int status(Session& session, const CliOptions& options);
int album(Session& session, const CliOptions& options);
int scanMode(Session& session, const CliOptions& options);
int rtk(Session& session, const CliOptions& options);
// Exports a recorded run from the data folder; needs no scanner. Stops on `interrupted`.
int exportCommand(const std::string& dataDir, const CliOptions& options,
                  const std::atomic<bool>& interrupted);
int capture(Session& session, const CliOptions& options);
// Georeference: prints the fit of a recorded run's map frame as JSON; needs no scanner.
int georefCommand(const std::string& dataDir, const CliOptions& options);
// The fit for `options.crs` ("auto": the UTM zone of the run, "EPSG:N"); the error text of a
// bad CRS option.
std::optional<std::string> fitFor(const std::string& dataDir, const CliOptions& options,
                                  georef::FitReport& report);
// Uploads a recorded run from the data folder to the cloud service, as the app's upload button
// does, and prints the viewer link; needs no scanner. Stops on `interrupted`.
int uploadCommand(const std::string& dataDir, const CliOptions& options,
                  const std::atomic<bool>& interrupted);

// A JSON string literal of a text (UTF-8 passed through, control characters escaped).
std::string jsonString(const std::string& text);

}  // namespace tervalo::cli
