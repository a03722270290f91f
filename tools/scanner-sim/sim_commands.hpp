#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tervalo::sim {

// One command from the app on the command connection.
struct Command {
    enum class Kind { Bind, Start, KillProcess, Unbind, Unknown } kind = Kind::Unknown;
    std::string appAddress;  // Bind: the app's address as it sees itself
    std::string appVersion;  // Bind
    std::string runName;     // Start
};

// Commands carry no terminator and normally come one per write, but writes can merge on the
// way. Every command except the bind starts with a known word, so a read is cut before each
// such word; surrounding blanks and line ends are dropped.
std::vector<std::string_view> splitCommands(std::string_view text);

// Bind:   A/V/1 with A a dotted IPv4 address and V the app version
// Start:  START/name/s/d/m with s, d and m integers
// Others: KILLPROC, UNBIND; anything else (malformed ones included) is Unknown.
Command parseCommand(std::string_view text);

// The text made safe and short for a log line.
std::string printable(std::string_view text);

}  // namespace tervalo::sim
