#include "sim_commands.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.hpp"

namespace tervalo::sim {
namespace {

using Kind = Command::Kind;

// What a command came out as: its kind and its main field (address, run name or nothing).
std::vector<std::pair<Kind, std::string>> interpret(std::string_view read) {
    std::vector<std::pair<Kind, std::string>> out;
    for (const std::string_view piece : splitCommands(read)) {
        const Command c = parseCommand(piece);
        out.emplace_back(c.kind,
                         c.kind == Kind::Bind ? c.appAddress + " " + c.appVersion : c.runName);
    }
    return out;
}

TEST(SimCommands, SplitsAndParsesWhatTheAppSends) {
    const struct {
        std::string read;
        std::vector<std::pair<Kind, std::string>> expected;
    } cases[] = {
        {"127.0.0.1/0.2.4/1", {{Kind::Bind, "127.0.0.1 0.2.4"}}},
        {"START/MT20240131-154512/1/10/0", {{Kind::Start, "MT20240131-154512"}}},
        {"KILLPROC", {{Kind::KillProcess, ""}}},
        {"UNBIND\r\n", {{Kind::Unbind, ""}}},
        {"127.0.0.1/0.2.4/1START/MT1/1/10/0",
         {{Kind::Bind, "127.0.0.1 0.2.4"}, {Kind::Start, "MT1"}}},
        {"KILLPROCUNBIND", {{Kind::KillProcess, ""}, {Kind::Unbind, ""}}},
        {"START/MT1/1/10", {{Kind::Unknown, ""}}},
        {"START/MT1/a/10/0", {{Kind::Unknown, ""}}},
        {"999.0.0.1/0.2.4/1", {{Kind::Unknown, ""}}},
        {"HELLO", {{Kind::Unknown, ""}}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(interpret(c.read), c.expected) << c.read;
}

CommandLine parse(std::vector<std::string_view> args) { return parseCommandLine(args); }

TEST(SimCommandLine, DefaultsAndValues) {
    const CommandLine defaults = parse({});
    ASSERT_EQ(defaults.error, "");
    EXPECT_EQ(defaults.options.address, "127.0.0.2");
    EXPECT_EQ(defaults.options.commandPort, 8001);
    EXPECT_EQ(defaults.options.pointPort, 8000);
    EXPECT_EQ(defaults.options.heartbeatPort, 30021);
    EXPECT_EQ(defaults.options.rate, 300000);
    EXPECT_EQ(defaults.options.pointsPerDatagram, 4092u);

    const CommandLine set =
        parse({"--port-offset", "20000", "--rate=2.6e6", "--autostart", "--max-points", "5000",
               "--seed", "7", "--cloud", "a.pcd", "--quit-after", "3", "--points-per-datagram=100",
               "--quiet", "--app-address", "127.0.0.9", "--heartbeat-interval", "50"});
    ASSERT_EQ(set.error, "");
    EXPECT_EQ(set.options.portOffset, 20000);
    EXPECT_EQ(set.options.rate, 2.6e6);
    EXPECT_TRUE(set.options.autostart);
    EXPECT_EQ(set.options.maxPoints, 5000u);
    EXPECT_EQ(set.options.seed, 7u);
    EXPECT_EQ(set.options.cloudFile, "a.pcd");
    EXPECT_EQ(set.quitAfterSeconds, 3);
    EXPECT_EQ(set.options.pointsPerDatagram, 100u);
    EXPECT_TRUE(set.options.quiet);
    EXPECT_EQ(set.options.appAddress, "127.0.0.9");
    EXPECT_EQ(set.options.heartbeatInterval.count(), 50);
}

TEST(SimCommandLine, RefusesBadArguments) {
    const struct {
        std::vector<std::string_view> args;
        std::string error;  // part of the message; empty: accepted
    } cases[] = {
        {{"--address", "10.0.0.5"}, "outside 127.0.0.0/8"},
        {{"--address", "10.0.0.5", "--allow-non-loopback"}, ""},
        {{"--app-address", "192.168.1.2"}, "outside 127.0.0.0/8"},
        {{"--address", "localhost"}, "not an IPv4 address"},
        {{"--rate", "fast"}, "--rate"},
        {{"--rate", "0"}, "--rate"},
        {{"--points-per-datagram", "4093"}, "--points-per-datagram"},
        {{"--port-offset", "40000"}, "heartbeat port 30021 plus the offset 40000 exceeds 65535"},
        {{"--rate"}, "needs a value"},
        {{"--autostart=yes"}, "takes no value"},
        {{"--bogus"}, "unknown option --bogus"},
    };
    for (const auto& c : cases) {
        const std::string error = parse(c.args).error;
        if (c.error.empty()) {
            EXPECT_EQ(error, "") << c.args[0];
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.args[0] << ": " << error;
        }
    }
}

}  // namespace
}  // namespace tervalo::sim
