/*
 * Feeds byte strings to the simulator's command splitter and compares the commands that come out,
 * then checks log masking and command-line parsing. In the table-driven part each read goes
 * through CommandSplitter::feed, the pieces it returns go one by one to parseCommand, and the
 * collected commands are compared with the case, followed by the splitter's leftover text. The
 * command-line tests pass argument lists to parseCommandLine and look at the error text first,
 * since the options are checked only when it is empty. No state is shared between tests.
 */
#include "sim_commands.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "command_line.hpp"

namespace tervalo::sim {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Command and outside the unnamed namespace below. A failed comparison then shows readable
// commands, with the kind as its enumerator number.
void PrintTo(const Command& c, std::ostream* out) {
    *out << "{kind " << static_cast<int>(c.kind);
    // The quotes keep an empty argument visible: the blank password in
    // RtkWithEmptyPasswordThenCheck prints as ''.
    for (const std::string& a : c.args) *out << " '" << a << "'";
    *out << "}";
}

namespace {

using Kind = Command::Kind;

// The table fills this aggregate by position, so the order of the fields matters and a new one
// belongs at the end with a default.
struct SplitCase {
    // Becomes the last part of the GoogleTest test name, so it must be unique in the table and
    // hold only characters allowed there, such as letters and digits.
    const char* name;
    // One feed call per element, in order, all into the same splitter.
    std::vector<std::string> reads;
    // The commands of all reads together, in order; a case does not say which read completed which
    // command.
    std::vector<Command> expected;
    std::string pending = {};  // kept for a read still to come
};

// Test listings name the case, not its bytes.
void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name; }

// Builds the table. CSV counts are in bytes and cover only the payload after the second slash:
// "Fir,1," is 6 bytes and the accented letter 2, giving 8. In CsvPayloadHoldsKeywords,
// "KILLPROC,UNBIND" is 8 + 1 + 6 = 15 bytes, so the keywords inside are data and the CT behind
// them is a command of its own. Without a count, a keyword in free text ends it only in some
// places: "bFILELIST" is cut after b, while the CT in SECTOR_CT and ACTIVE stays in the name.
std::vector<SplitCase> splitCases() {
    const Command kill{Kind::KillProc, {}};
    const Command fileList{Kind::FileList, {}};
    // A malformed command has to equal a value-initialised Command, so a case with unknown expects
    // no arguments from the rejected text.
    const Command unknown{};
    return {
        // Each command of the vocabulary, alone in its read.
        {"Bind", {"127.0.0.1/0.2.4/1"}, {{Kind::Bind, {"127.0.0.1", "0.2.4", "1"}}}},
        {"Start",
         {"START/MT20240131-154512/1/10/0"},
         {{Kind::Start, {"MT20240131-154512", "1", "10", "0"}}}},
        {"Words",
         {"KILLPROC", "UNBIND", "FILELIST", "DELETEALLPACKAGE", "SCRS", "SCRE", "CT", "ACP", "RTKC",
          "ExitMesh"},
         {kill,
          {Kind::Unbind, {}},
          fileList,
          {Kind::DeleteAllPackage, {}},
          {Kind::SubCamRecStart, {}},
          {Kind::SubCamRecEnd, {}},
          {Kind::SubCamShot, {}},
          {Kind::AddControlPoint, {}},
          {Kind::RtkCheck, {}},
          {Kind::ExitMeshMode, {}}}},
        {"Rename", {"RENAME/MT1/plot7"}, {{Kind::Rename, {"MT1", "plot7"}}}},
        {"DeleteOne", {"DELETEPACKAGE/a"}, {{Kind::DeletePackage, {"a"}}}},
        {"DeleteSeveral", {"DELETEPACKAGE/a/b/c/"}, {{Kind::DeletePackage, {"a", "b", "c"}}}},
        {"Integers",
         {"SCANMODE/2", "DCP/0", "CPIC/3/1", "SONYOPT/S/4", "SONYOPT/I/12"},
         {{Kind::ScanMode, {"2"}},
          {Kind::DeleteControlPoint, {"0"}},
          {Kind::MoveControlPoint, {"3", "1"}},
          {Kind::CameraOption, {"S", "4"}},
          {Kind::CameraOption, {"I", "12"}}}},
        {"CsvCountsBytes", {"CSV/8/Fir,1,\xc3\xa9"}, {{Kind::ForestMarks, {"Fir,1,\xc3\xa9"}}}},
        {"Rtk",
         {"RTK/net/pw/caster.example/2101/MOUNT/user/secret"},
         {{Kind::RtkSettings, {"net", "pw", "caster.example", "2101", "MOUNT", "user", "secret"}}}},
        {"Mesh", {"Mesh/mesh1/pw/127.0.0.9"}, {{Kind::MeshMode, {"mesh1", "pw", "127.0.0.9"}}}},
        {"LineEndsSkipped", {"UNBIND\r\n  FILELIST\n"}, {{Kind::Unbind, {}}, fileList}},

        // Writes merged on the way.
        {"GluedWords", {"KILLPROCUNBIND"}, {kill, {Kind::Unbind, {}}}},
        {"BindThenStart",
         {"127.0.0.1/0.2.4/1START/MT1/1/10/0"},
         {{Kind::Bind, {"127.0.0.1", "0.2.4", "1"}}, {Kind::Start, {"MT1", "1", "10", "0"}}}},
        {"FreeTextEndsAtTheNextCommand",
         {"RENAME/a/bFILELISTDELETEPACKAGE/b/c/KILLPROC"},
         {{Kind::Rename, {"a", "b"}}, fileList, {Kind::DeletePackage, {"b", "c"}}, kill}},
        {"RtkWithEmptyPasswordThenCheck",
         {"RTK/net//host/2101/M/u/RTKC"},
         {{Kind::RtkSettings, {"net", "", "host", "2101", "M", "u", ""}}, {Kind::RtkCheck, {}}}},
        {"KeywordInsideANameDoesNotCut",
         {"RENAME/SECTOR_CT/ACTIVE"},
         {{Kind::Rename, {"SECTOR_CT", "ACTIVE"}}}},
        {"CsvPayloadHoldsKeywords",
         {"CSV/15/KILLPROC,UNBINDCT"},
         {{Kind::ForestMarks, {"KILLPROC,UNBIND"}}, {Kind::SubCamShot, {}}}},
        {"DigitsEndIntegerCommands",
         {"DCP/12CPIC/1/2SCANMODE/0"},
         {{Kind::DeleteControlPoint, {"12"}},
          {Kind::MoveControlPoint, {"1", "2"}},
          {Kind::ScanMode, {"0"}}}},

        // Commands in pieces.
        {"KeywordInPieces", {"KIL", "LPR", "OC"}, {kill}},
        {"BindInPieces",
         {"127.0.", "0.1/0.2", ".4/1"},
         {{Kind::Bind, {"127.0.0.1", "0.2.4", "1"}}}},
        {"StartWaitsForItsFields",
         {"START/MT1/1", "/10/0"},
         {{Kind::Start, {"MT1", "1", "10", "0"}}}},
        {"CsvWaitsForItsBytes",
         {"CSV/12/Fir,", "1,Pine", ",2KILLPROC"},
         {{Kind::ForestMarks, {"Fir,1,Pine,2"}}, kill}},
        {"CutShortIsKept", {"FILELISTRT"}, {fileList}, "RT"},
        {"IntegersCutShortAreKept", {"CPIC/3/"}, {}, "CPIC/3/"},

        // Malformed commands come out as Unknown, and what follows them is still read.
        {"StartMissingAField", {"START/MT1/1/10KILLPROC"}, {unknown, kill}},
        {"StartNotIntegers", {"START/MT1/a/10/0"}, {unknown}},
        {"BadAddress", {"999.0.0.1/0.2.4/1"}, {unknown}},
        {"CsvShortOfItsCountWaits", {"CSV/3/ab"}, {}, "CSV/3/ab"},
        {"GarbageThenCommand", {"HELLO KILLPROC"}, {unknown, kill}},
        {"WordWithTail", {"SCRSX"}, {{Kind::SubCamRecStart, {}}, unknown}},
        {"Empty", {""}, {}},
    };
}

class SimCommandSplitting : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SimCommandSplitting, CutsReadsIntoCommands) {
    const SplitCase& c = GetParam();
    // One splitter lives through the whole case, because the tail of one read must join the next:
    // "KIL", "LPR", "OC" makes a single KILLPROC. A new one per case keeps leftovers from reaching
    // the next case.
    CommandSplitter splitter;
    std::vector<Command> got;
    for (const std::string& read : c.reads) {
        // A read may give no piece, as when a command is still incomplete, or several, as when
        // writes were merged.
        for (const std::string& piece : splitter.feed(read)) got.push_back(parseCommand(piece));
    }
    EXPECT_EQ(got, c.expected);
    // Checked for every case, so one that names no pending text also proves that nothing is left
    // over. FILELISTRT must leave "RT", which could still grow into RTK or RTKC.
    EXPECT_EQ(splitter.pending(), c.pending);
}

// The lambda replaces GoogleTest's numeric suffix with the case name, so a single case can be
// picked with a filter such as Reads/SimCommandSplitting.CutsReadsIntoCommands/Bind.
INSTANTIATE_TEST_SUITE_P(Reads, SimCommandSplitting, ::testing::ValuesIn(splitCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The mask replaces a whole field and leaves the others in place: the second and the last field of
// RTK, but only the second of Mesh. The user name and the addresses stay readable.
TEST(SimCommands, LogLinesMaskPasswords) {
    const std::string rtk = "RTK/net/wifipw/host/2101/M/user/casterpw";
    EXPECT_EQ(describe(parseCommand(rtk), rtk), "RTK/net/***/host/2101/M/user/***");
    const std::string mesh = "Mesh/mesh1/meshpw/127.0.0.9";
    EXPECT_EQ(describe(parseCommand(mesh), mesh), "Mesh/mesh1/***/127.0.0.9");
}

// Lets the tests write braced lists. The views own no text, so the strings behind them must
// outlive the call; the literals used here do.
CommandLine parse(std::vector<std::string_view> args) { return parseCommandLine(args); }

TEST(SimCommandLine, DefaultsAndValues) {
    const CommandLine defaults = parse({});
    // Fatal on purpose: after a parse error the option checks below would only add noise.
    ASSERT_EQ(defaults.error, "");
    const SimulatorOptions& d = defaults.options;
    EXPECT_EQ(d.address, "127.0.0.2");
    // Compared as one vector, so a failure prints all five ports together.
    EXPECT_EQ(
        (std::vector<int>{d.commandPort, d.pointPort, d.heartbeatPort, d.posePort, d.gnssPort}),
        (std::vector<int>{8001, 8000, 30021, 9000, 9002}));
    EXPECT_EQ(d.rate, 300000);
    // One more than this default, 4093, is refused in RefusesBadArguments.
    EXPECT_EQ(d.pointsPerDatagram, 4092u);
    EXPECT_EQ(d.poseRate, 10);
    EXPECT_TRUE(d.gnss);
    EXPECT_EQ(d.model, "orbisk");
    EXPECT_EQ(d.firmware, "2.1.5");

    // Mixes the two spellings, "--name value" and "--name=value". Where a default was checked
    // above, the value given here differs from it, so an option that is parsed but not stored
    // would fail.
    const CommandLine set = parse({"--port-offset",
                                   "20000",
                                   "--rate=2.6e6",
                                   "--autostart",
                                   "--max-points",
                                   "5000",
                                   "--seed",
                                   "7",
                                   "--cloud",
                                   "a.pcd",
                                   "--quit-after",
                                   "3",
                                   "--points-per-datagram=100",
                                   "--quiet",
                                   "--app-address",
                                   "127.0.0.9",
                                   "--heartbeat-interval",
                                   "50",
                                   "--pose-port",
                                   "9100",
                                   "--gnss-port",
                                   "9102",
                                   "--ports-file",
                                   "sim.ports",
                                   "--app-ports-file",
                                   "app.ports",
                                   "--pose-rate",
                                   "25",
                                   "--no-gnss",
                                   "--gnss-fix-period",
                                   "2",
                                   "--model",
                                   "kestra",
                                   "--firmware",
                                   "3.0",
                                   "--sensor",
                                   "7",
                                   "--sd-status",
                                   "3",
                                   "--cpu-temp",
                                   "71.5",
                                   "--disk-size",
                                   "128",
                                   "--disk-used",
                                   "127.5",
                                   "--disk-fill-rate",
                                   "2",
                                   "--album",
                                   "40",
                                   "--saving-time",
                                   "0.2",
                                   "--reply-gap",
                                   "5",
                                   "--photo-fails",
                                   "--sony-shot",
                                   "--drop-fraction",
                                   "0.25",
                                   "--close-command-after",
                                   "1.5",
                                   "--stall-heartbeat-after",
                                   "4",
                                   "--malformed",
                                   "--foreign-sender",
                                   "127.0.0.3"});
    ASSERT_EQ(set.error, "");
    const SimulatorOptions& o = set.options;
    EXPECT_EQ(o.portOffset, 20000);
    EXPECT_EQ(o.rate, 2.6e6);
    EXPECT_TRUE(o.autostart);
    EXPECT_EQ(o.maxPoints, 5000u);
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(o.cloudFile, "a.pcd");
    // Held by CommandLine itself, not by SimulatorOptions.
    EXPECT_EQ(set.quitAfterSeconds, 3);
    EXPECT_EQ(o.pointsPerDatagram, 100u);
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.appAddress, "127.0.0.9");
    EXPECT_EQ(o.heartbeatInterval.count(), 50);
    // Still 9100 although the offset is 20000: the parser stores the two separately and does not
    // add them up.
    EXPECT_EQ(o.posePort, 9100);
    EXPECT_EQ(o.gnssPort, 9102);
    EXPECT_EQ(o.portsFile, "sim.ports");
    EXPECT_EQ(o.appPortsFile, "app.ports");
    EXPECT_EQ(o.poseRate, 25);
    EXPECT_FALSE(o.gnss);
    // Given in seconds and held in milliseconds, so 2 becomes 2000. The saving time and the two
    // "after" options scale the same way and accept fractions (0.2 gives 200), whereas the
    // heartbeat interval and the reply gap are stored as given.
    EXPECT_EQ(o.gnssFixPeriod.count(), 2000);
    EXPECT_EQ(o.model, "kestra");
    EXPECT_EQ(o.firmware, "3.0");
    EXPECT_EQ(o.sensor, 7);
    EXPECT_EQ(o.sdStatus, 3);
    EXPECT_EQ(o.cpuTemperature, 71.5);
    EXPECT_EQ(o.diskSizeG, 128);
    // Has to fit within the disk size of 128, since used space above the size is refused.
    EXPECT_EQ(o.diskUsedG, 127.5);
    EXPECT_EQ(o.diskFillRateG, 2);
    EXPECT_EQ(o.album, 40u);
    EXPECT_EQ(o.savingTime.count(), 200);
    EXPECT_EQ(o.replyGap.count(), 5);
    EXPECT_TRUE(o.photoFails);
    EXPECT_TRUE(o.sonyShot);
    EXPECT_EQ(o.dropFraction, 0.25);
    EXPECT_EQ(o.closeCommandAfter.count(), 1500);
    EXPECT_EQ(o.stallHeartbeatAfter.count(), 4000);
    EXPECT_TRUE(o.malformed);
    EXPECT_EQ(o.foreignSender, "127.0.0.3");
}

// Every option the help text names is one the parser knows.
TEST(SimCommandLine, HelpNamesOnlyRealOptions) {
    const std::string help = usageText();
    // Group 1 matches only when a space and an upper-case placeholder follow the name, which is
    // how the help text marks an option that takes a value.
    const std::regex option("--[a-z-]+( [A-Z_]+)?");
    size_t options = 0;
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
         it != std::sregex_iterator(); ++it, ++options) {
        // Without a placeholder there is no space, find returns npos and substr keeps the whole
        // match.
        const std::string name = (*it)[0].str().substr(0, (*it)[0].str().find(' '));
        const bool takesValue = (*it)[1].matched;
        std::vector<std::string> args = {name};
        if (takesValue) args.push_back(name == "--foreign-sender" ? "127.0.0.3" : "1");
        // The views point into args, which must not change from here on.
        const std::vector<std::string_view> views(args.begin(), args.end());
        const std::string error = parseCommandLine(views).error;
        // Other errors are allowed, because "1" is not a valid value for every option; only an
        // unknown name fails the test.
        EXPECT_EQ(error.find("unknown option"), std::string::npos) << name;
    }
    // Keeps the test from passing without checks if the pattern stops matching the help text.
    // Repeated mentions of an option count again.
    EXPECT_GT(options, 40u);
}

// The port case relies on the defaults: 30021 + 40000 = 70021 is over 65535, while the other
// default ports still fit with that offset.
TEST(SimCommandLine, RefusesBadArguments) {
    const struct {
        std::vector<std::string_view> args;
        std::string error;  // part of the message; empty: accepted
    } cases[] = {
        {{"--address", "10.0.0.5"}, "outside 127.0.0.0/8"},
        {{"--address", "10.0.0.5", "--allow-non-loopback"}, ""},
        {{"--app-address", "192.168.1.2"}, "outside 127.0.0.0/8"},
        {{"--foreign-sender", "10.0.0.3"}, "outside 127.0.0.0/8"},
        {{"--foreign-sender", "127.0.0.2"}, "must not be the scanner's address"},
        {{"--address", "localhost"}, "not an IPv4 address"},
        {{"--rate", "fast"}, "--rate"},
        {{"--rate", "0"}, "--rate"},
        {{"--points-per-datagram", "4093"}, "--points-per-datagram"},
        {{"--port-offset", "40000"}, "heartbeat port 30021 plus the offset 40000 exceeds 65535"},
        {{"--drop-fraction", "1.5"}, "--drop-fraction"},
        {{"--model", "a@b"}, "the model"},
        {{"--firmware", "2&1"}, "the firmware"},
        {{"--disk-size", "10", "--disk-used", "20"}, "used space"},
        {{"--pose-rate", "0"}, "--pose-rate"},
        {{"--rate"}, "needs a value"},
        {{"--autostart=yes"}, "takes no value"},
        {{"--bogus"}, "unknown option --bogus"},
    };
    for (const auto& c : cases) {
        const std::string error = parse(c.args).error;
        // An accepted case needs its own branch, because searching for an empty string succeeds in
        // every text and would hide an error.
        if (c.error.empty()) {
            EXPECT_EQ(error, "") << c.args[0];
        } else {
            // Looks for a part of the message, so the wording around it may change.
            EXPECT_NE(error.find(c.error), std::string::npos) << c.args[0] << ": " << error;
        }
    }
}

}  // namespace
}  // namespace tervalo::sim
