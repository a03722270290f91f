#pragma once

#include <span>
#include <string>
#include <string_view>

#include "nmea_output.hpp"
#include "scanner_simulator.hpp"

namespace tervalo::sim {

struct CommandLine {
    SimulatorOptions options;
    // The phone's NMEA server, when asked for; its address, offset and seed are the options'.
    NmeaOutputOptions nmea;
    double quitAfterSeconds = 0;  // 0: run until SIGINT or SIGTERM
    double benchmarkSeconds = 0;  // above 0: time the scene generator instead of serving
    bool help = false;
    std::string error;  // empty when the arguments were understood
};

// Parses the arguments after the program name; "--name value" and "--name=value" both work.
CommandLine parseCommandLine(std::span<const std::string_view> args);

std::string usageText();

}  // namespace tervalo::sim
