// The simulator's command connection on any bytes, cut into reads at sizes taken from the first
// byte: the splitter hands out every byte but the blanks between commands, in order, keeps no
// more than its limit, and every command it hands out parses, and describes as a short printable
// line, without fault.
#include <cstdlib>
#include <string>
#include <string_view>

#include "sim_commands.hpp"

namespace {

std::string withoutBlanks(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\0') out.push_back(c);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tervalo::sim;
    if (size == 0) return 0;
    const size_t readSize = 1 + data[0] % 64;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    CommandSplitter splitter;
    std::string handedOut;
    for (size_t at = 0; at < text.size(); at += readSize) {
        for (const std::string& command : splitter.feed(text.substr(at, readSize))) {
            if (command.empty()) std::abort();
            handedOut += command;
            const Command parsed = parseCommand(command);
            if (parsed.kind == Command::Kind::Unknown && !parsed.args.empty()) std::abort();
            // A log line: printable, and short (a CSV count and its payload's first 80 bytes).
            const std::string line = describe(parsed, command);
            if (line.size() > 100) std::abort();
            for (const char c : line) {
                if (c < 0x20 || c >= 0x7f) std::abort();
            }
        }
        if (splitter.pending().size() > CommandSplitter::MaxPending) std::abort();
    }
    if (withoutBlanks(handedOut + splitter.pending()) != withoutBlanks(text)) std::abort();
    return 0;
}
