// tervalo-cli georef, and the fit that export --crs exports in.
#include <charconv>
#include <iostream>

#include "cli/cli.hpp"
#include "files/run_files.hpp"
#include "files/run_georef.hpp"
#include "georef/projection.hpp"

namespace tervalo::cli {

// Shared by georef and export, hence o.command in the message. A returned text means a bad command
// line. Nothing returned means only that the fit was tried: callers must still check
// report.georeferenced before using the numbers.
std::optional<std::string> fitFor(const std::string& dataDir, const CliOptions& o,
                                  georef::FitReport& report) {
    if (o.arguments.size() != 1) return o.command + " takes one run name";
    if (auto problem = files::validateRunName(o.arguments[0])) {
        return "bad run name: " + *problem;
    }
    // A copy, since the options are const; only the EPSG code is replaced, the other fit settings
    // stay as given.
    georef::FitSettings settings = o.fit;
    const std::string& crs = o.crs;
    if (crs.empty() || crs == "auto") {
        // Zero stands for no code chosen by the user, for both auto and an absent --crs.
        settings.epsg = 0;
    } else {
        int code = 0;
        const char* digits = crs.data() + 5;
        const auto [end, ec] = std::from_chars(digits, crs.data() + crs.size(), code);
        if (!crs.starts_with("EPSG:") || ec != std::errc() || end != crs.data() + crs.size() ||
            code <= 0) {
            return "--crs takes auto or EPSG:N, got " + crs;
        }
        settings.epsg = code;
        // A code that is no projected CRS in metres is the user's mistake, not the run's.
        std::string error;
        if (!georef::Projection::fromEpsg(code, &error)) return "--crs " + error;
    }
    report = files::georeferenceRun(dataDir, o.arguments[0], settings);
    return std::nullopt;
}

int georefCommand(const std::string& dataDir, const CliOptions& o) {
    georef::FitReport report;
    if (auto error = fitFor(dataDir, o, report)) {
        std::cerr << "tervalo-cli: " << *error << "\n";
        return Usage;
    }
    // Printed before the refusal check, so a refused run still gives its full report on stdout,
    // along with the reason on stderr and a distinct exit code.
    std::cout << "{\"run\":" << jsonString(o.arguments[0])
              << ",\"report\":" << georef::reportJson(report, o.withFixes) << "}\n";
    if (!report.georeferenced) {
        std::cerr << "tervalo-cli: " << o.arguments[0]
                  << " cannot be georeferenced: " << report.refusal << "\n";
        return NotGeoreferenced;
    }
    return Done;
}

}  // namespace tervalo::cli
