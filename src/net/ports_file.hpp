#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tervalo::net {

// The ports a program holds, by name, one "name=port" line each: how a program started with
// port 0 (the kernel picks) tells another program which ports it got. The file is written
// under a temporary name and renamed, so that a reader sees all of it or none.
std::optional<std::string> writePortsFile(
    const std::string& path, const std::vector<std::pair<std::string, uint16_t>>& ports);

// The ports of such a file by name; nothing when it cannot be read. Lines that are not
// "name=port" with a port of 0 to 65535 are left out.
std::optional<std::map<std::string, uint16_t>> readPortsFile(const std::string& path);

}  // namespace tervalo::net
