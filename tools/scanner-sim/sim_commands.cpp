#include "sim_commands.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "net/socket.hpp"

namespace tervalo::sim {

namespace {

constexpr std::array<std::string_view, 3> Keywords = {"START/", "KILLPROC", "UNBIND"};

std::string_view trim(std::string_view text) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0';
    };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> splitFields(std::string_view text) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        const size_t slash = text.find('/', start);
        fields.push_back(
            text.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos) return fields;
        start = slash + 1;
    }
}

bool isInteger(std::string_view text) {
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::vector<std::string_view> splitCommands(std::string_view text) {
    std::vector<size_t> cuts = {0};
    for (const std::string_view word : Keywords) {
        for (size_t at = text.find(word, 1); at != std::string_view::npos;
             at = text.find(word, at + 1)) {
            cuts.push_back(at);
        }
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.push_back(text.size());
    std::vector<std::string_view> commands;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        const std::string_view piece = trim(text.substr(cuts[i], cuts[i + 1] - cuts[i]));
        if (!piece.empty()) commands.push_back(piece);
    }
    return commands;
}

Command parseCommand(std::string_view text) {
    Command command;
    if (text == "KILLPROC") {
        command.kind = Command::Kind::KillProcess;
    } else if (text == "UNBIND") {
        command.kind = Command::Kind::Unbind;
    } else if (text.starts_with("START/")) {
        const auto fields = splitFields(text);
        if (fields.size() == 5 && !fields[1].empty() && isInteger(fields[2]) &&
            isInteger(fields[3]) && isInteger(fields[4])) {
            command.kind = Command::Kind::Start;
            command.runName = std::string(fields[1]);
        }
    } else {
        const auto fields = splitFields(text);
        if (fields.size() == 3 && net::Endpoint::parse(fields[0], 0) && !fields[1].empty() &&
            !fields[2].empty()) {
            command.kind = Command::Kind::Bind;
            command.appAddress = std::string(fields[0]);
            command.appVersion = std::string(fields[1]);
        }
    }
    return command;
}

std::string printable(std::string_view text) {
    constexpr size_t Longest = 80;
    std::string out;
    for (const char c : text.substr(0, Longest)) {
        out.push_back(c >= 0x20 && c < 0x7f ? c : '.');
    }
    if (text.size() > Longest) out += "...";
    return out;
}

}  // namespace tervalo::sim
