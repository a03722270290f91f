/*
 * Matches a command line against declared options in one left-to-right pass, running callbacks as
 * it goes. The declaring calls for flags and values end in declare(), whose order is also the
 * order of lookup and of the help table. Since callbacks run during the pass, those before a
 * refused argument have already taken effect when the refusal is returned. The number readers at
 * the end build on wholeNumber, each narrowing the accepted range further.
 */
#include "common/option_reader.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tervalo {

OptionReader& OptionReader::declare(Option option) {
    // The exchange empties headings_ as it hands them over, so a heading belongs to one option
    // only.
    option.headings = std::exchange(headings_, {});
    options_.push_back(std::move(option));
    return *this;
}

OptionReader& OptionReader::flag(std::string name, std::function<void()> set, OptionHelp help) {
    return declare({std::move(name), {}, std::move(set), false, std::move(help), {}});
}

OptionReader& OptionReader::finalFlag(std::string name, std::function<void()> set,
                                      OptionHelp help) {
    return declare({std::move(name), {}, std::move(set), true, std::move(help), {}});
}

OptionReader& OptionReader::value(std::string name, ValueReader read, OptionHelp help) {
    return declare({std::move(name), std::move(read), {}, false, std::move(help), {}});
}

OptionReader& OptionReader::heading(std::string line) {
    headings_.push_back(std::move(line));
    return *this;
}

std::string OptionReader::helpTable() const {
    // Two spaces, the name and its argument in a column of 27, the text after.
    constexpr size_t Indent = 2, NameColumn = 27;
    std::string table;
    const auto line = [&](const std::string& text) { table += text + "\n"; };
    for (const Option& option : options_) {
        for (const std::string& heading : option.headings) line(heading);
        // Headings are printed before this test, so they show even when their option has no help
        // text.
        if (option.help.text.empty()) continue;
        std::string name = option.name;
        if (!option.help.argument.empty()) name += " " + option.help.argument;
        // A name of 27 or more characters pushes its text right but keeps one space before it.
        name.resize(std::max(name.size() + 1, NameColumn), ' ');
        std::string_view text = option.help.text;
        for (bool first = true; !text.empty() || first; first = false) {
            const size_t end = std::min(text.find('\n'), text.size());
            const std::string start = first ? name : std::string(NameColumn, ' ');
            line(std::string(Indent, ' ') + start + std::string(text.substr(0, end)));
            // Skips the newline too, clamped for the last line: "a\nb" loses 2 characters, then 1.
            text.remove_prefix(std::min(end + 1, text.size()));
        }
    }
    for (const std::string& heading : headings_) line(heading);
    return table;
}

OptionReader& OptionReader::positional(std::function<void(const std::string&)> take) {
    positional_ = std::move(take);
    return *this;
}

const OptionReader::Option* OptionReader::find(std::string_view name) const {
    // With duplicate names the first declared wins.
    for (const Option& option : options_) {
        if (option.name == name) return &option;
    }
    return nullptr;
}

std::optional<std::string> OptionReader::read(std::span<const std::string_view> args) const {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view name = args[i];
        std::optional<std::string_view> inlineValue;
        if (const size_t eq = name.find('=');
            syntax_.inlineValues && name.starts_with("--") && eq != name.npos) {
            // Splits at the first '=': "--a=b=c" gives the value "b=c", and "--a=" an empty value
            // that still counts as given.
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const Option* option = find(name);
        if (option && !option->read) {
            if (option->endsReading) {
                option->set();
                return std::nullopt;
            }
            if (inlineValue) return std::string(name) + " takes no value";
            option->set();
            continue;
        }
        // Declared flags were handled above, so "-h" can be a flag even with positionals on.
        // positional() must have been called by then: calling an empty std::function throws.
        if (syntax_.positionals && !name.starts_with("--")) {
            positional_(std::string(name));
            continue;
        }
        if (!option && !syntax_.unknownTakesValue) return "unknown option " + std::string(name);
        std::string value;
        if (inlineValue) {
            value = std::string(*inlineValue);
        } else if (i + 1 < args.size()) {
            // Takes the next argument whatever it looks like, even one starting with "--", and
            // steps past it.
            value = std::string(args[++i]);
        } else {
            return std::string(name) + " needs a value";
        }
        if (!option) return "unknown option " + std::string(name);
        if (auto refusal = option->read(value)) return refusal;
    }
    return std::nullopt;
}

std::optional<std::string> OptionReader::read(std::span<const std::string> args) const {
    // The views borrow the strings of args, which outlive this call.
    const std::vector<std::string_view> views(args.begin(), args.end());
    return read(std::span<const std::string_view>(views));
}

std::optional<double> nonNegativeNumber(std::string_view text) {
    const auto value = wholeNumber<double>(text);
    // Written as !(x >= 0) so that NaN, which fails every comparison, is refused too.
    if (!value || !(*value >= 0) || !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::optional<double> secondsNumber(std::string_view text) {
    const auto value = nonNegativeNumber(text);
    // The limit itself, 31622400, is accepted.
    if (!value || *value > MaxSeconds) return std::nullopt;
    return value;
}

}  // namespace tervalo
