/*
 * Turns the words after the program name into a CliOptions, or into a refusal that says what is
 * wrong with them. Handlers are first declared on one reader; when the arguments are read they
 * check their values and write them straight into the caller's struct. Checks that need the whole
 * line, such as an option given with the wrong command, come after the read, since an option may
 * stand before the command. The usage text is kept by hand, so a change to an option or exit code
 * has to be repeated there.
 */
#include <cmath>
#include <cstdio>

#include "app/app_options.hpp"
#include "cli/cli.hpp"
#include "common/option_reader.hpp"

namespace tervalo::cli {

// main prints this on standard output for --help and on standard error after a refusal; the upload
// command prints it when it does not get exactly one run name.
std::string cliUsage() {
    return "usage: tervalo-cli COMMAND [OPTIONS]\n"
           "commands:\n"
           "  record [--resolution CM] [--name NAME] [--duration S] [--wait-bind S]\n"
           "         [--take-over]\n"
           "      bind, start a run, record it on this computer, stop after S seconds (or on\n"
           "      Ctrl-C), wait until the scanner has saved it; prints the run as JSON. A stop\n"
           "      lost with the link goes again once bound. A scanner that maps a run already\n"
           "      is left alone (exit 11); with --take-over that run, when this data folder\n"
           "      holds its name, is recorded and stopped instead\n"
           "      [--control-point-every S]  set a control point every S seconds (5 or more)\n"
           "  status                      the scanner's state as JSON\n"
           "  album list|rename OLD NEW|delete NAME...|delete-all\n"
           "                              the runs on the scanner\n"
           "  scan-mode normal|outdoor|degenerate\n"
           "  rtk get [--show-passwords] | rtk set WIFI PASSWORD SERVER PORT MOUNT USER PASSWORD\n"
           "      | rtk set --from-file FILE | rtk set --stdin\n"
           "      the seven fields of a set one to a line from FILE or standard input, so that\n"
           "      the passwords do not show in the process list\n"
           "  export RUN --format ply|las [--las-version 1.2|1.4] [--out FILE]\n"
           "         [--path ply|csv|none]\n"
           "      writes a recorded run as PLY or LAS (default 1.2) in the scanner's z-up frame,\n"
           "      its path beside it (FILE-path.ply with PLY, FILE-path.csv with LAS); prints\n"
           "      the export as JSON; needs no scanner\n"
           "         [--crs auto|EPSG:N] (--path geojson with a CRS)\n"
           "      with --crs: in that CRS (auto: the run's UTM zone), fitted to the run's RTK\n"
           "      fixes; LAS is then 1.4\n"
           "  georef RUN [--crs auto|EPSG:N] [--fixes]\n"
           "      the fit of a run's map frame to its RTK fixes as JSON; fit options (with\n"
           "      export --crs too): --antenna-offset X,Y,Z (metres, scanner frame),\n"
           "      --vertical-only, --allow-standalone (fix quality 1 and 2, for tests),\n"
           "      --min-fixes N, --min-spread M, --max-rms M\n"
           "  capture --out FILE.pcap [--duration S] [--wait-bind S]\n"
           "      bind and write every datagram, command and reply of S seconds to a pcap file\n"
           "  upload RUN [--cloud-host HOST] [--cloud-port N] [--viewer-port N]\n"
           "      sends a recorded run to the cloud service (unless it is there already) and\n"
           "      prints its viewer link as JSON; needs no scanner\n"
           "options of every command:\n"
           "  --scanner ADDR   the scanner's address (default: the stored setting)\n"
           "  --port-offset N  added to every port\n"
           "  --command-port N, --heartbeat-port N, --point-port N, --pose-port N,\n"
           "  --gnss-port N    a port for this launch instead of the stored one; a receiver's 0\n"
           "                   lets the system pick\n"
           "  --ports-file FILE  write the receivers' ports as bound (name=port lines)\n"
           "  --data-dir DIR   the app data folder (default: the app's)\n"
           "exit status: 0 done, 1 the scanner did not answer, 2 usage, 3 no bind,\n"
           "  4 start refused, 5 no points within 20 s, 6 the data folder is in use,\n"
           "  7 the export failed, 8 points of the run were not recorded,\n"
           "  9 the upload failed, 10 the points were uploaded but not the path,\n"
           "  11 the scanner is mapping a run already (record without --take-over),\n"

           "  12 the run cannot be georeferenced\n";
}

// Returns nothing when the line is accepted, otherwise the reason, which main prints before the
// usage text and answers with cli::Usage. The handlers fill `out` as they go, so after a refusal
// it may hold part of the line and must not be used.
std::optional<std::string> parseCliOptions(const std::vector<std::string>& args, CliOptions& out) {
    using Refusal = std::optional<std::string>;
    OptionReader reader({.positionals = true, .unknownTakesValue = true});
    const auto help = [&] { out.help = true; };
    reader.flag("--help", help).flag("-h", help);
    reader.flag("--show-passwords", [&] { out.showPasswords = true; });
    reader.flag("--stdin", [&] { out.fieldsFromStdin = true; });
    reader.flag("--take-over", [&] { out.takeOver = true; });
    reader.text("--from-file", out.fieldsFile);
    // The first plain word is the command and the later ones are its arguments: "album rename A B"
    // gives the command "album" and the arguments "rename", "A", "B".
    reader.positional([&](const std::string& a) {
        if (out.command.empty()) {
            out.command = a;
        } else {
            out.arguments.push_back(a);
        }
    });
    app::declareLinkOptions(reader, out.dataDir, out.scanner, out.portOffset);
    app::declarePortOptions(reader, out.ports);
    reader.value("--resolution", [&](const std::string& v) -> Refusal {
        // The number is parsed only to check its range; the option keeps the text as typed. Both
        // ends count, so 1 and 10 pass and 0.5 is refused.
        const auto n = nonNegativeNumber(v);
        if (!n || *n < 1 || *n > 10) return "--resolution takes 1 to 10 (cm), got " + v;
        out.resolution = v;
        return std::nullopt;
    });
    reader.text("--out", out.out).text("--name", out.name);
    reader.value("--duration", [&](const std::string& v) -> Refusal {
        const auto n = secondsNumber(v);
        // Zero is refused here, while --wait-bind below takes it: a recording of no length makes
        // no sense, but not waiting for the bind does.
        if (!n || *n <= 0)
            return "bad --duration " + v + " (more than 0, at most a year of seconds)";
        out.duration = *n;
        return std::nullopt;
    });
    // Field survey: a control point locks the next one for 5 s, so a shorter interval would
    // set fewer points than asked.
    reader.value("--control-point-every", [&](const std::string& v) -> Refusal {
        const auto n = secondsNumber(v);
        if (!n || *n < 5) return "bad --control-point-every " + v + " (5 s or more)";
        out.controlPointEvery = *n;
        return std::nullopt;
    });
    reader.text("--format", out.format).text("--las-version", out.lasVersion);
    reader.text("--path", out.pathExport);
    reader.value("--wait-bind", [&](const std::string& v) -> Refusal {
        const auto n = secondsNumber(v);
        if (!n) return "bad --wait-bind " + v + " (0 to a year of seconds)";
        out.waitBind = *n;
        return std::nullopt;
    });
    // Georeference: the CRS and the fit's settings.
    bool fitOptions = false;  // given: they go with export and georef only
    // The text is stored as it stands, and this parser does not check its form. Setting fitOptions
    // is what ties the option to export and georef.
    reader.value("--crs", [&](const std::string& v) -> Refusal {
        out.crs = v;
        fitOptions = true;
        return std::nullopt;
    });
    // The chained assignment sets the option and fitOptions together. A new fit option has to set
    // fitOptions too, or the command check after the read would let it through with a command such
    // as status.
    reader.flag("--fixes", [&] { out.withFixes = fitOptions = true; });
    reader.flag("--vertical-only", [&] { out.fit.verticalOnly = fitOptions = true; });
    reader.flag("--allow-standalone", [&] { out.fit.allowStandalone = fitOptions = true; });
    reader.value("--antenna-offset", [&](const std::string& v) -> Refusal {
        double xyz[3];
        char end = 0;
        // The trailing %c finds leftover text: "0.1,0,0.2" converts three items and passes,
        // "0.1,0,0.2m" converts four and is refused. sscanf also reads "nan" and "inf"; the sum of
        // the three is then not finite. NaN needs that test, because comparing it with 100 is
        // false. The limit is on the sum of the absolute values, so 60,30,20 is refused at 110.
        if (std::sscanf(v.c_str(), "%lf,%lf,%lf%c", &xyz[0], &xyz[1], &xyz[2], &end) != 3 ||
            !std::isfinite(xyz[0] + xyz[1] + xyz[2]) ||
            std::abs(xyz[0]) + std::abs(xyz[1]) + std::abs(xyz[2]) > 100) {
            return "--antenna-offset takes X,Y,Z in metres (at most 100), got " + v;
        }
        out.fit.antennaOffset = {xyz[0], xyz[1], xyz[2]};
        fitOptions = true;
        return std::nullopt;
    });
    // Declares one option that takes a length above 0 and up to 1e6. The handler runs later,
    // inside read(), so it holds references to the target field and to fitOptions, which both live
    // until then, and a copy of the name pointer, which points to a literal.
    const auto metres = [&](const char* name, double& into) {
        reader.value(name, [&into, &fitOptions, name](const std::string& v) -> Refusal {
            const auto n = nonNegativeNumber(v);
            if (!n || *n <= 0 || *n > 1e6) return std::string(name) + " takes metres, got " + v;
            into = *n;
            fitOptions = true;
            return std::nullopt;
        });
    };
    metres("--min-spread", out.fit.minSpread);
    metres("--max-rms", out.fit.maxRms);
    reader.value("--min-fixes", [&](const std::string& v) -> Refusal {
        const auto n = nonNegativeNumber(v);
        // A count has to be whole: 3.5 differs from its floor 3 and is refused. The range is
        // tested as well, so the cast to size_t below cannot overflow or meet a negative number.
        if (!n || *n < 3 || *n > 1e6 || *n != std::floor(*n)) {
            return "--min-fixes takes 3 or more, got " + v;
        }
        out.fit.minFixes = static_cast<size_t>(*n);
        fitOptions = true;
        return std::nullopt;
    });
    // Cloud upload: the service for this launch.
    reader.text("--cloud-host", out.cloudHost);
    // Builds the handler for one port option. It captures the name by value and the target by
    // reference, because it is called after this lambda has returned. The target stays empty when
    // the option is not given, and the stored setting then applies.
    const auto port = [](const char* name, std::optional<int>& to) {
        return [name, &to](const std::string& v) -> Refusal {
            const auto n = nonNegativeNumber(v);
            // The range test comes first so that the cast to int only sees values that fit. 80.5
            // is refused because its cast gives 80. Port 0 is refused too, as these are ports to
            // connect to.
            if (!n || *n < 1 || *n > 65535 || *n != static_cast<int>(*n)) {
                return std::string(name) + " takes a port from 1 to 65535, got " + v;
            }
            to = static_cast<int>(*n);
            return std::nullopt;
        };
    };
    reader.value("--cloud-port", port("--cloud-port", out.cloudPort));
    reader.value("--viewer-port", port("--viewer-port", out.viewerPort));
    // The handlers declared above run here, and a refusal from the reader ends the parse before
    // the checks on the whole line.
    if (auto refusal = reader.read(args)) return refusal;
    // Help comes before the command check, so --help works without a command or beside an unknown
    // one.
    if (out.help) return std::nullopt;
    static const char* const Commands[] = {"record", "status", "album", "scan-mode", "rtk"};
    bool known = false;
    // A name accepted here also needs its branch in main. Without one, main would start the scene,
    // match no command and return its initial Usage.
    for (const char* c : Commands) known = known || out.command == c;
    known = known || out.command == "export";
    known = known || out.command == "capture";
    known = known || out.command == "georef";
    known = known || out.command == "upload";
    if (!known) return out.command.empty() ? "no command" : "unknown command " + out.command;
    // Refused rather than ignored, so that a script does not believe its fit settings had an
    // effect on another command.
    if (fitOptions && out.command != "export" && out.command != "georef") {
        return "--crs and the fit's options go with export and georef";
    }
    // An empty fieldsFile counts as --from-file not given.
    if (out.command != "rtk" && (out.fieldsFromStdin || !out.fieldsFile.empty())) {
        return "--from-file and --stdin go with rtk set";
    }
    // Both values start out unset, an empty name standing for no name, so this fires only when one
    // of them was given.
    if (out.command != "record" && (out.resolution || !out.name.empty())) {
        return "--resolution and --name go with record";
    }
    return std::nullopt;
}

}  // namespace tervalo::cli
