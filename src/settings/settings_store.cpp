/*
 * Converts numbers to and from text independently of the locale, and keeps a settings map in which
 * each value is held as text. Setters format the value and typed getters parse it on each read, so
 * setInt of 5 can also be read by getFloat as 5.
 */
#include "settings/settings_store.hpp"

#include <charconv>
#include <cmath>

namespace tervalo::settings {

std::string floatToText(float value) {
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

namespace {
// The returned view points into the argument, so that string must outlive it.
std::string_view trimmed(const std::string& text) {
    std::string_view v(text);
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    return v;
}
}  // namespace

std::optional<int> textToInt(const std::string& text) {
    const std::string_view v = trimmed(text);
    int value = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    // The whole text must be consumed: "12" gives 12, but "12.5" stops at the point and gives
    // nothing. Empty and out-of-range texts give nothing too.
    if (ec != std::errc() || end != v.data() + v.size() || v.empty()) return std::nullopt;
    return value;
}

std::optional<float> textToFloat(const std::string& text) {
    std::string_view v = trimmed(text);
    // from_chars takes no leading plus, so "+1.5" is parsed as "1.5".
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    float value = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    // from_chars accepts "inf" and "nan", hence the extra check for a finite value.
    if (ec != std::errc() || end != v.data() + v.size() || v.empty() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> MemorySettingsStore::getInt(const std::string& key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? std::nullopt : textToInt(it->second);
}

std::optional<float> MemorySettingsStore::getFloat(const std::string& key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? std::nullopt : textToFloat(it->second);
}

std::optional<std::string> MemorySettingsStore::getString(const std::string& key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? std::nullopt : std::optional<std::string>(it->second);
}

void MemorySettingsStore::setInt(const std::string& key, int value) {
    values_[key] = std::to_string(value);
}

void MemorySettingsStore::setFloat(const std::string& key, float value) {
    values_[key] = floatToText(value);
}

void MemorySettingsStore::setString(const std::string& key, const std::string& value) {
    values_[key] = value;
}

}  // namespace tervalo::settings
