#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cloud_config.hpp"

namespace tervalo::cloud {

struct CommandLine {
    CloudConfig config;
    bool help = false;
    std::string error;  // empty when the arguments were understood
};

// Parses the arguments after the program name; "--name value" and "--name=value" both work.
CommandLine parseCommandLine(std::span<const std::string_view> args, std::string defaultWebDir);

std::string usageText();

}  // namespace tervalo::cloud
