/*
 * Writes and reads a small text file that maps names to port numbers. The writer fills a temporary
 * file and renames it over the target, and the reader parses line by line, dropping what does not
 * fit.
 */
#include "net/ports_file.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>

#include "net/socket.hpp"

namespace tervalo::net {

std::optional<std::string> writePortsFile(
    const std::string& path, const std::vector<std::pair<std::string, uint16_t>>& ports) {
    // Same directory as the target, so the rename does not cross file systems.
    const std::string partial = path + ".partial";
    {
        std::ofstream out(partial, std::ios::trunc);
        for (const auto& [name, port] : ports) out << name << '=' << port << '\n';
        // Flushed before the check, or an error in buffered output would go unseen.
        out.flush();
        if (!out) return "cannot write the ports file " + partial + ": " + errorText(errno);
    }
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        // Saved first, as remove() may overwrite errno.
        const int error = errno;
        std::remove(partial.c_str());
        return "cannot write the ports file " + path + ": " + errorText(error);
    }
    return std::nullopt;
}

std::optional<std::map<std::string, uint16_t>> readPortsFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::map<std::string, uint16_t> ports;
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        uint16_t port = 0;
        const char* end = line.data() + line.size();
        const auto [at, ec] = std::from_chars(line.data() + eq + 1, end, port);
        // The number must fill the rest of the line: "a=80x" and "a=70000" are both dropped. A
        // repeated name keeps its last port.
        if (ec == std::errc() && at == end) ports[line.substr(0, eq)] = port;
    }
    return ports;
}

}  // namespace tervalo::net
