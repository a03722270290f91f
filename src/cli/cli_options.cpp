#include "app/app_options.hpp"
#include "cli/cli.hpp"
#include "common/option_reader.hpp"

namespace tervalo::cli {

std::string cliUsage() {
    return "usage: tervalo-cli COMMAND [OPTIONS]\n"
           "commands:\n"
           "  record [--resolution CM] [--name NAME] [--duration S] [--wait-bind S]\n"
           "      bind, start a run, record it on this computer, stop after S seconds (or on\n"
           "      Ctrl-C), wait until the scanner has saved it; prints the run as JSON\n"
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
           "  9 the upload failed, 10 the points were uploaded but not the path\n";
}

std::optional<std::string> parseCliOptions(const std::vector<std::string>& args, CliOptions& out) {
    using Refusal = std::optional<std::string>;
    OptionReader reader({.positionals = true, .unknownTakesValue = true});
    const auto help = [&] { out.help = true; };
    reader.flag("--help", help).flag("-h", help);
    reader.flag("--show-passwords", [&] { out.showPasswords = true; });
    reader.flag("--stdin", [&] { out.fieldsFromStdin = true; });
    reader.text("--from-file", out.fieldsFile);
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
        const auto n = nonNegativeNumber(v);
        if (!n || *n < 1 || *n > 10) return "--resolution takes 1 to 10 (cm), got " + v;
        out.resolution = v;
        return std::nullopt;
    });
    reader.text("--out", out.out).text("--name", out.name);
    reader.value("--duration", [&](const std::string& v) -> Refusal {
        const auto n = secondsNumber(v);
        if (!n || *n <= 0)
            return "bad --duration " + v + " (more than 0, at most a year of seconds)";
        out.duration = *n;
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
    // Cloud upload: the service for this launch.
    reader.text("--cloud-host", out.cloudHost);
    const auto port = [](const char* name, std::optional<int>& to) {
        return [name, &to](const std::string& v) -> Refusal {
            const auto n = nonNegativeNumber(v);
            if (!n || *n < 1 || *n > 65535 || *n != static_cast<int>(*n)) {
                return std::string(name) + " takes a port from 1 to 65535, got " + v;
            }
            to = static_cast<int>(*n);
            return std::nullopt;
        };
    };
    reader.value("--cloud-port", port("--cloud-port", out.cloudPort));
    reader.value("--viewer-port", port("--viewer-port", out.viewerPort));
    if (auto refusal = reader.read(args)) return refusal;
    if (out.help) return std::nullopt;
    static const char* const Commands[] = {"record", "status", "album", "scan-mode", "rtk"};
    bool known = false;
    for (const char* c : Commands) known = known || out.command == c;
    known = known || out.command == "export";
    known = known || out.command == "capture";
    known = known || out.command == "upload";
    if (!known) return out.command.empty() ? "no command" : "unknown command " + out.command;
    if (out.command != "rtk" && (out.fieldsFromStdin || !out.fieldsFile.empty())) {
        return "--from-file and --stdin go with rtk set";
    }
    if (out.command != "record" && (out.resolution || !out.name.empty())) {
        return "--resolution and --name go with record";
    }
    return std::nullopt;
}

}  // namespace tervalo::cli
