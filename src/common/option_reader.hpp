#pragma once

#include <charconv>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo {

// Reads a command line against the options a program declares: flags, options that take a
// value, and positional arguments. Each value goes to its option's reader, which takes it or
// returns the text of its refusal; the first refusal or misuse ends the reading and is returned.
// The misuses read "NAME needs a value", "NAME takes no value" and "unknown option NAME".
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

    OptionReader& flag(std::string name, std::function<void()> set);
    // A flag after which nothing more is read (the help).
    OptionReader& finalFlag(std::string name, std::function<void()> set);
    OptionReader& value(std::string name, ValueReader read);
    // An option whose value is taken as it is.
    template <class Text>
    OptionReader& text(std::string name, Text& target) {
        return value(std::move(name), [&target](const std::string& v) {
            target = v;
            return std::optional<std::string>();
        });
    }
    OptionReader& positional(std::function<void(const std::string&)> take);

    // Reads the arguments after the program's name; returns the text of the first refusal.
    std::optional<std::string> read(std::span<const std::string_view> args) const;
    std::optional<std::string> read(std::span<const std::string> args) const;

private:
    struct Option {
        std::string name;
        ValueReader read;           // empty for a flag
        std::function<void()> set;  // a flag's
        bool endsReading = false;
    };
    const Option* find(std::string_view name) const;

    Syntax syntax_;
    std::vector<Option> options_;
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

// A non-negative decimal number, the whole text; nothing otherwise.
std::optional<double> nonNegativeNumber(std::string_view text);

}  // namespace tervalo
