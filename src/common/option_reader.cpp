#include "common/option_reader.hpp"

#include <utility>

namespace tervalo {

OptionReader& OptionReader::flag(std::string name, std::function<void()> set) {
    options_.push_back({std::move(name), {}, std::move(set), false});
    return *this;
}

OptionReader& OptionReader::finalFlag(std::string name, std::function<void()> set) {
    options_.push_back({std::move(name), {}, std::move(set), true});
    return *this;
}

OptionReader& OptionReader::value(std::string name, ValueReader read) {
    options_.push_back({std::move(name), std::move(read), {}, false});
    return *this;
}

OptionReader& OptionReader::positional(std::function<void(const std::string&)> take) {
    positional_ = std::move(take);
    return *this;
}

const OptionReader::Option* OptionReader::find(std::string_view name) const {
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
        if (syntax_.positionals && !name.starts_with("--")) {
            positional_(std::string(name));
            continue;
        }
        if (!option && !syntax_.unknownTakesValue) return "unknown option " + std::string(name);
        std::string value;
        if (inlineValue) {
            value = std::string(*inlineValue);
        } else if (i + 1 < args.size()) {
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
    const std::vector<std::string_view> views(args.begin(), args.end());
    return read(std::span<const std::string_view>(views));
}

std::optional<double> nonNegativeNumber(std::string_view text) {
    const auto value = wholeNumber<double>(text);
    if (!value || !(*value >= 0)) return std::nullopt;
    return value;
}

}  // namespace tervalo
