#pragma once

// Running tervalo-cli from a test (TERVALO_CLI names the executable) and reading what it prints.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace tervalo::cli_test {

struct Result {
    int status = -1;
    std::string out;
};

// Runs the CLI with the arguments and returns its exit status and standard output; its stderr
// goes to `errors`. `prefix` goes before the command (a program that runs it as another user).
inline Result runCli(const std::string& arguments, const std::string& errors = "/dev/null",
                     const std::string& prefix = "") {
    const std::string command =
        prefix + std::string(TERVALO_CLI) + " " + arguments + " 2>" + errors;
    Result r;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
    const int status = ::pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What the CLI printed, read as JSON; a null value (and a failure of the test) when it is not.
inline nlohmann::json jsonOf(const std::string& out) {
    nlohmann::json json = nlohmann::json::parse(out, nullptr, false);
    if (json.is_discarded()) {
        ADD_FAILURE() << "not JSON: " << out;
        return nullptr;
    }
    return json;
}

// A member of the CLI's JSON output; null when the output is not JSON or has no such member.
inline nlohmann::json member(const std::string& out, const std::string& name) {
    const nlohmann::json json = jsonOf(out);
    return json.is_object() && json.contains(name) ? json[name] : nlohmann::json();
}

// The options that point the CLI at a simulated scanner whose command server listens on this
// port, with the receivers on ports the kernel picks, written to the ports file that the
// simulator reads at the bind.
inline std::string scannerOptions(uint16_t commandPort, const std::filesystem::path& portsFile) {
    return "--scanner 127.0.0.2 --command-port " + std::to_string(commandPort) +
           " --heartbeat-port 0 --point-port 0 --pose-port 0 --gnss-port 0 --ports-file " +
           portsFile.string();
}

}  // namespace tervalo::cli_test
