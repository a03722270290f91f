// tervalo-cli export: a recorded run as PLY or LAS, with a progress bar on a terminal.
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <iostream>

#include "cli/cli.hpp"
#include "common/app_version.hpp"
#include "common/clock.hpp"
#include "files/run_export.hpp"

namespace tervalo::cli {

namespace {

using Steady = std::chrono::steady_clock;

// Takes the steady clock, so a change of the wall clock during a long export cannot bend the rate
// or the reported seconds.
double secondsSince(Steady::time_point start) {
    return std::chrono::duration<double>(Steady::now() - start).count();
}

// "[#########...........]  45%  18.0 / 40.0 M points  210 M points/s", redrawn in place.
void drawBar(const files::ExportProgress& p, double seconds) {
    constexpr int Width = 30;
    // An empty run counts as complete, which avoids dividing zero by zero. Otherwise 10 M of 40 M
    // records give 0.25, so 7.5 cells are cut to 7 marks and the percentage reads 25.
    const double share =
        p.recordsTotal == 0 ? 1.0 : static_cast<double>(p.recordsDone) / p.recordsTotal;
    const int filled = static_cast<int>(share * Width);
    char bar[Width + 1];
    for (int i = 0; i < Width; ++i) bar[i] = i < filled ? '#' : '.';
    bar[Width] = '\0';
    // The first call can come before any measurable time has passed; the rate then shows as 0
    // instead of a division by zero.
    const double rate = seconds > 0 ? p.recordsDone / seconds / 1e6 : 0.0;
    // Once every point is out, the file is synced to the storage before it takes its name.
    const char* after = p.recordsDone == p.recordsTotal ? " syncing to the storage" : "";
    std::fprintf(stderr, "\r[%s] %3d%%  %.1f / %.1f M points  %.0f M points/s%s ", bar,
                 static_cast<int>(share * 100), p.recordsDone / 1e6, p.recordsTotal / 1e6, rate,
                 after);
    std::fflush(stderr);
}

// Turns the command line into a request. The result is the error text, or nothing on success. The
// option checks come first, and files::exportRequestFor has the last word: its error, if any, is
// passed on unchanged.
std::optional<std::string> requestFrom(const std::string& dataDir, const CliOptions& o,
                                       files::ExportRequest& request) {
    if (o.arguments.size() != 1) return "export takes one run name";
    files::ExportFormat format;
    if (o.format == "ply") {
        format = files::ExportFormat::Ply;
    } else if (o.format == "las") {
        format = files::ExportFormat::Las;
    } else {
        return o.format.empty() ? "export needs --format ply or --format las"
                                : "--format takes ply or las, got " + o.format;
    }
    // LAS 1.2 is the default, so an absent --las-version and an explicit 1.2 both leave 2 here.
    // Only o.lasVersion still tells them apart, which the --crs rules below depend on.
    int minor = 2;
    if (o.lasVersion == "1.4") {
        minor = 4;
    } else if (!o.lasVersion.empty() && o.lasVersion != "1.2") {
        return "--las-version takes 1.2 or 1.4, got " + o.lasVersion;
    }
    if (!o.lasVersion.empty() && format != files::ExportFormat::Las) {
        return "--las-version goes with --format las";
    }
    // Stays unset when --path is not given, which differs from PathExport::None, the user's
    // explicit "none". The request builder receives that difference.
    std::optional<files::PathExport> path;
    if (o.pathExport == "ply") path = files::PathExport::PlyPolyline;
    if (o.pathExport == "csv") path = files::PathExport::Csv;
    if (o.pathExport == "none") path = files::PathExport::None;
    if (o.pathExport == "geojson") path = files::PathExport::GeoJson;
    // A word was given but matched none of the four above, so the optional is still unset.
    if (!o.pathExport.empty() && !path) {
        return "--path takes ply, csv, geojson or none, got " + o.pathExport;
    }
    if (path == files::PathExport::GeoJson && o.crs.empty()) {
        return "--path geojson goes with --crs (GeoJSON is in WGS-84)";
    }
    // Georeference: a CRS in LAS is LAS 1.4's WKT.
    if (!o.crs.empty() && format == files::ExportFormat::Las && o.lasVersion.empty()) minor = 4;
    // Without --las-version the line above has already raised minor to 4, so only an explicit 1.2
    // is refused here. PLY with --crs passes.
    if (!o.crs.empty() && format == files::ExportFormat::Las && minor != 4) {
        return "--crs goes with LAS 1.4 (its CRS is WKT), not --las-version " + o.lasVersion;
    }
    return files::exportRequestFor(dataDir, o.arguments[0], format, minor, o.out, path, request);
}

// Gives back the same words that --path accepts, for the JSON result. None leaves the switch and
// shares the final return.
const char* pathKind(files::PathExport kind) {
    switch (kind) {
        case files::PathExport::PlyPolyline:
            return "ply";
        case files::PathExport::Csv:
            return "csv";
        case files::PathExport::GeoJson:
            return "geojson";
        case files::PathExport::None:
            break;
    }
    return "none";
}

}  // namespace

// Builds the request, fits the georeference when --crs is given, runs the export and prints one
// JSON object. Only that object goes to stdout; errors and the bar go to stderr, so a script can
// parse the output.
int exportCommand(const std::string& dataDir, const CliOptions& o,
                  const std::atomic<bool>& interrupted) {
    files::ExportRequest request;
    if (auto error = requestFrom(dataDir, o, request)) {
        std::cerr << "tervalo-cli: " << *error << "\n";
        return Usage;
    }
    // Georeference: the fit, refused with its reason.
    std::string frame = "scanner, right-handed, z up";
    // Stays empty without --crs, and that emptiness later keeps the georeference key out of the
    // result.
    std::string fitJson;
    if (!o.crs.empty()) {
        georef::FitReport fit;
        // An error from fitFor means a bad command line and ends in Usage. A run that cannot be
        // fitted comes back as a report with its refusal, handled below with its own exit code.
        if (auto error = fitFor(dataDir, o, fit)) {
            std::cerr << "tervalo-cli: " << *error << "\n";
            return Usage;
        }
        fitJson = georef::reportJson(fit, false);
        if (!fit.georeferenced) {
            std::cerr << "tervalo-cli: " << request.runName
                      << " cannot be georeferenced: " << fit.refusal << "\n";
            return NotGeoreferenced;
        }
        files::ExportGeoreference g;
        // Flattens the 3x3 rotation row by row: i = 5 is row 1, column 2.
        for (int i = 0; i < 9; ++i) g.rotation[size_t(i)] = fit.rotation(i / 3, i % 3);
        for (int i = 0; i < 3; ++i) g.translation[size_t(i)] = fit.translation(i);
        g.epsg = fit.epsg;
        g.crsName = fit.crsName;
        g.wkt = fit.wkt;
        g.report = fitJson;
        char summary[160];
        std::snprintf(summary, sizeof summary,
                      "fitted to %zu RTK fixes (%zu rejected), RMS %.3f m, max %.3f m", fit.used,
                      fit.rejected, fit.rmsResidual, fit.maxResidual);
        g.summary = summary;
        frame = fit.crsName + " (EPSG:" + std::to_string(fit.epsg) + ")";
        request.georeference = std::move(g);
    }
    request.appVersion = AppVersion;
    request.createdUnixMs = SystemClock().unixMs();

    const bool terminal = ::isatty(2) == 1;
    const Steady::time_point start = Steady::now();
    // The clock's epoch stands for "never drawn", so in practice the first progress call draws at
    // once.
    Steady::time_point drawn{};
    bool barShown = false;
    // The callback's false is how an interruption reaches the running export; the flag is looked
    // at on each call, before any drawing.
    const files::ExportResult result = files::exportRun(request, [&](const auto& p) {
        if (interrupted) return false;
        // Redraws at most about ten times a second, except that the completed state is drawn
        // regardless, so the bar does not stop short of 100%.
        if (terminal && (Steady::now() - drawn > std::chrono::milliseconds(100) ||
                         p.recordsDone == p.recordsTotal)) {
            drawBar(p, secondsSince(start));
            drawn = Steady::now();
            barShown = true;
        }
        return true;
    });
    const double seconds = secondsSince(start);
    // The bar leaves the cursor on its own line; the newline keeps an error message from being
    // written over it.
    if (barShown) std::fputc('\n', stderr);
    if (result.error) {
        std::cerr << "tervalo-cli: export of " << request.runName << " failed: " << *result.error
                  << "\n";
        return ExportFailed;
    }

    const bool las = request.format == files::ExportFormat::Las;
    char numbers[512];
    std::snprintf(numbers, sizeof numbers,
                  ",\"points\":%" PRIu64 ",\"skipped\":%" PRIu64 ",\"poses\":%" PRIu64
                  ",\"poses_skipped\":%" PRIu64 ",\"bounds\":%s,\"seconds\":%.3f",
                  result.points, result.skipped, result.poses, result.posesSkipped,
                  files::boundsJson(result.bounds).c_str(), seconds);
    std::cout << "{\"run\":" << jsonString(request.runName) << ",\"format\":\""
              << (las ? "las" : "ply") << "\"";
    if (las) std::cout << ",\"las_version\":\"1." << request.lasMinorVersion << "\"";
    // Names the path format only if a path was really written; otherwise it says none, whatever
    // was requested.
    std::cout << ",\"file\":" << jsonString(request.outFile) << ",\"path\":\""
              << pathKind(result.pathWritten ? request.pathExport : files::PathExport::None)
              << "\"";
    if (result.pathWritten) std::cout << ",\"path_file\":" << jsonString(request.pathOutFile);
    std::cout << numbers << ",\"frame\":" << jsonString(frame);
    // Already JSON, so it goes in unquoted, unlike the strings around it.
    if (!fitJson.empty()) std::cout << ",\"georeference\":" << fitJson;
    std::cout << "}\n";
    return Done;
}

}  // namespace tervalo::cli
