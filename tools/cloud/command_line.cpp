/*
 * Turns the program's arguments into one CommandLine: a filled configuration, a wish for help, or
 * a single error message. The arguments are walked once from left to right, and an option's value
 * is fetched only when its branch asks for it. Rules that involve several options are checked
 * after the walk, so the order of the options does not matter. Nothing is printed and no file is
 * opened here; the caller acts on the result.
 */
#include "command_line.hpp"

#include <charconv>
#include <optional>

namespace tervalo::cloud {

namespace {

// Reads the whole text as a decimal number between low and high, both included. The end pointer
// must reach the end of the text, so "80x" is refused, as are "", " 80" and "+80", which
// from_chars does not accept. A number too large for long long comes back as an error in ec and is
// refused as well.
std::optional<long long> parseInteger(std::string_view text, long long low, long long high) {
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

// The defaults and limits below are plain words, not taken from the configuration or the parser,
// so a change to one of them has to be made here too.
std::string usageText() {
    return R"(Usage: tervalo-cloud --data-dir DIR [options]

The cloud service the Tervalo app uploads runs to, with the web viewer for them.

Plain HTTP API (port --port):
  GET  /checkfile/?filename=NAME            "notexist", or the stored run's size in bytes
  POST /upload/      multipart, part "vidFile" the point record file, named NAME
  POST /posUpload/   multipart, part "posFile" the path record file, named NAME
  POST /nmeaUpload/  multipart, part "nmeaFile" the run's NMEA record, named NAME
  GET  /checkAppVersion/                    the newest app version (--app-version)
  GET  /checkfirmwareversion/?machineName=M the newest firmware of model M (--firmware)
  GET  /download/Tervalo                    the app package (--package)
HTTPS web viewer (port --viewer-port):
  /viewer/?load=data/NAME                   the run in 3D in a browser
NAME is "ts_" + device identifier (letters, digits, "-") + "_" + run name; any other name is
refused. An upload is stored only once it is whole.

Options:
  --data-dir DIR        where runs are stored (record/, pathRecord/, nmeaRecord/,
                        tmp/); created if missing
  --bind ADDR           the address both servers listen on (default 127.0.0.1; 0.0.0.0 serves
                        the phones of the network)
  --port N              the API's port (default 8866; 0: the system picks)
  --viewer-port N       the viewer's HTTPS port (default 443; 0: the system picks)
  --cert FILE           the viewer's PEM certificate (scripts/make-cloud-cert DIR makes a
                        self-signed one)
  --key FILE            its PEM private key
  --no-viewer           serve the API alone (no certificate needed)
  --web-dir DIR         the viewer's page and its three.js (default: the source tree's)
  --max-upload-mb N     the largest upload accepted, in MiB (default 16384)
  --point-budget N      millions of points the viewer loads first (default 1); a larger run
                        is thinned to every step-th record as the app's review does
  --max-point-budget N  millions of points a page may ask for (default 16)
  --app-version V       the version /checkAppVersion/ answers
  --firmware MODEL=V    the newest firmware of a scanner model (repeatable)
  --package FILE        the app package /download/Tervalo serves
  --ports-file FILE     writes the ports as bound ("api=N", "viewer=N"), for --port 0
  --help                this text

Each request is logged on stdout in one line. SIGINT or SIGTERM stops the service.
)";
}

// The configuration is complete only when help is false and error is empty; otherwise it holds
// whatever was read before the walk ended.
CommandLine parseCommandLine(std::span<const std::string_view> args, std::string defaultWebDir) {
    CommandLine line;
    CloudConfig& c = line.config;
    c.webDir = std::move(defaultWebDir);
    // These note that the option was given, for the viewer check at the end. Whether the files
    // exist or can be read is not looked at here.
    bool certGiven = false;
    bool keyGiven = false;
    // An error ends the walk, so the first message is the one reported. Help does not end it: both
    // can be set, and main looks at help first.
    for (size_t i = 0; i < args.size() && line.error.empty(); ++i) {
        std::string_view name = args[i];
        std::optional<std::string_view> inlineValue;
        // Splits at the first "=" only, so "--firmware=M1=2.0" becomes the name "--firmware" and
        // the value "M1=2.0".
        if (const size_t eq = name.find('='); name.starts_with("--") && eq != name.npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        // Fetches the current option's value and may move i past the next argument, so a branch
        // must call it at most once, and only for an option that takes a value. With "--port -5"
        // the "-5" is taken as the value and then fails the range check, rather than being read as
        // an option.
        const auto value = [&]() -> std::optional<std::string_view> {
            if (inlineValue) return inlineValue;
            if (i + 1 < args.size()) return args[++i];
            line.error = std::string(name) + " needs a value";
            return std::nullopt;
        };
        // An empty result means that error is already set, by value() or by the range check, so
        // the branches below just skip their assignment.
        const auto integer = [&](long long low, long long high) -> std::optional<long long> {
            const auto text = value();
            if (!text) return std::nullopt;
            const auto n = parseInteger(*text, low, high);
            if (!n) {
                line.error = std::string(name) + " takes a whole number from " +
                             std::to_string(low) + " to " + std::to_string(high) + ", not \"" +
                             std::string(*text) + "\"";
            }
            return n;
        };
        if (name == "--help" || name == "-h") {
            line.help = true;
        } else if (name == "--no-viewer") {
            c.viewer = false;
        } else if (name == "--data-dir") {
            if (auto v = value()) c.dataDir = *v;
        } else if (name == "--bind") {
            if (auto v = value()) c.bindAddress = *v;
        } else if (name == "--port") {
            if (auto n = integer(0, 65535)) c.apiPort = static_cast<int>(*n);
        } else if (name == "--viewer-port") {
            if (auto n = integer(0, 65535)) c.viewerPort = static_cast<int>(*n);
        } else if (name == "--cert") {
            // The comma keeps both assignments under the one if: the flag is set only when a value
            // was found.
            if (auto v = value()) c.certFile = *v, certGiven = true;
        } else if (name == "--key") {
            if (auto v = value()) c.keyFile = *v, keyGiven = true;
        } else if (name == "--web-dir") {
            if (auto v = value()) c.webDir = *v;
        } else if (name == "--max-upload-mb") {
            // Widened to 64 bits before the shift from MiB to bytes: the default of 16384 gives
            // 17179869184, which does not fit in 32 bits. The upper limit of 1 << 24 MiB comes to
            // 2^44 bytes.
            if (auto n = integer(1, 1 << 24)) c.maxUploadBytes = static_cast<uint64_t>(*n) << 20;
        } else if (name == "--point-budget") {
            if (auto n = integer(1, 1000)) c.pointBudgetMillions = static_cast<int>(*n);
        } else if (name == "--max-point-budget") {
            if (auto n = integer(1, 1000)) c.maxPointBudgetMillions = static_cast<int>(*n);
        } else if (name == "--app-version") {
            if (auto v = value()) c.appVersion = *v;
        } else if (name == "--firmware") {
            if (auto v = value()) {
                const size_t eq = v->find('=');
                // Refuses a missing model ("=2.0"), a missing "=" ("M1") and a missing version
                // ("M1="). Any later "=" belongs to the version.
                if (eq == 0 || eq == v->npos || eq + 1 == v->size()) {
                    line.error = "--firmware takes MODEL=VERSION, not \"" + std::string(*v) + "\"";
                } else {
                    // A model given twice keeps its last version.
                    c.firmwareVersions[std::string(v->substr(0, eq))] = v->substr(eq + 1);
                }
            }
        } else if (name == "--package") {
            if (auto v = value()) c.packageFile = *v;
        } else if (name == "--ports-file") {
            if (auto v = value()) c.portsFile = *v;
        } else {
            // Quotes args[i] rather than name, so the message shows the argument as typed, with
            // any "=value" part.
            line.error = "unknown option " + std::string(args[i]) + " (see --help)";
        }
    }
    // Leaves before the checks across options, so that "--help" alone does not also complain about
    // a missing data folder, and an earlier error is not overwritten.
    if (line.help || !line.error.empty()) return line;
    if (c.dataDir.empty()) {
        line.error = "--data-dir DIR is needed (see --help)";
    } else if (c.viewer && (!certGiven || !keyGiven)) {
        line.error =
            "the viewer is served over HTTPS: give --cert FILE and --key FILE "
            "(scripts/make-cloud-cert DIR makes a self-signed pair), or --no-viewer";
    } else if (c.pointBudgetMillions > c.maxPointBudgetMillions) {
        // Compares the final values, defaults included: "--point-budget 20" alone is refused while
        // the maximum stands at 16.
        line.error = "--point-budget is larger than --max-point-budget";
    }
    return line;
}

}  // namespace tervalo::cloud
