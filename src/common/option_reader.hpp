#pragma once

#include <charconv>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tervalo {

// How an option shows in a program's help: what its value is called ("ADDR", empty for a flag)
// and what it does, its lines after the first each after a newline.
struct OptionHelp {
    std::string argument;
    std::string text;
};

// Reads a command line against the options a program declares: flags, options that take a
// value, and positional arguments. Each value goes to its option's reader, which takes it or
// returns the text of its refusal; the first refusal or misuse ends the reading and is returned.
// The misuses read "NAME needs a value", "NAME takes no value" and "unknown option NAME".
// Options declared with a help text, and headings between them, make the help's table.
class OptionReader {
public:
    struct Syntax {
        bool inlineValues = false;  // "--name=value" as well as "--name value"
        bool positionals = false;   // an argument that does not start with "--" is positional
        // Every argument that is not a flag takes the one after it, so a missing value is
        // reported before an unknown name.
        bool unknownTakesValue = false;
    };
    // Takes an option's value; returns the refusal text of a bad one.
    using ValueReader = std::function<std::optional<std::string>(const std::string& value)>;

    explicit OptionReader(Syntax syntax) : syntax_(syntax) {}

    OptionReader& flag(std::string name, std::function<void()> set, OptionHelp help = {});
    // A flag after which nothing more is read (the help).
    OptionReader& finalFlag(std::string name, std::function<void()> set, OptionHelp help = {});
    OptionReader& value(std::string name, ValueReader read, OptionHelp help = {});
    // An option whose value is taken as it is.
    template <class Text>
    OptionReader& text(std::string name, Text& target, OptionHelp help = {}) {
        return value(
            std::move(name),
            [&target](const std::string& v) {
                target = v;
                return std::optional<std::string>();
            },
            std::move(help));
    }
    OptionReader& positional(std::function<void(const std::string&)> take);
    // A line of the help's table before the options declared after it.
    OptionReader& heading(std::string line);

    // The options that have a help text, one to a line in declaration order under their
    // headings: the name and the argument from the third column, the text from the 30th.
    std::string helpTable() const;

    // Reads the arguments after the program's name; returns the text of the first refusal.
    std::optional<std::string> read(std::span<const std::string_view> args) const;
    std::optional<std::string> read(std::span<const std::string> args) const;

private:
    struct Option {
        std::string name;
        ValueReader read;           // empty for a flag
        std::function<void()> set;  // a flag's
        bool endsReading = false;
        OptionHelp help;
        std::vector<std::string> headings;  // the headings declared just before it
    };
    const Option* find(std::string_view name) const;
    OptionReader& declare(Option option);

    Syntax syntax_;
    std::vector<Option> options_;
    std::vector<std::string> headings_;  // declared since the last option
    std::function<void(const std::string&)> positional_;
};

// The whole text as a number of type T; nothing when any of it is not.
template <class T>
std::optional<T> wholeNumber(std::string_view text) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A non-negative finite decimal number, the whole text; nothing otherwise.
std::optional<double> nonNegativeNumber(std::string_view text);

// The most seconds a program's wait or run may take: a year, far inside what a clock's
// duration in nanoseconds holds.
inline constexpr double MaxSeconds = 366.0 * 24 * 3600;
// A number of seconds from 0 to MaxSeconds, the whole text; nothing otherwise.
std::optional<double> secondsNumber(std::string_view text);

}  // namespace tervalo
