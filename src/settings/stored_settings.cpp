/*
 * Puts the key table's types and defaults on top of a plain store. Reads try the store first and
 * fall back to the default's text, parsed by the same functions the memory store uses. Writes go
 * through the typed setters, each of which saves before it returns.
 */
#include "settings/stored_settings.hpp"

namespace tervalo::settings {

// A linear scan; the pointer refers to the constant table and stays valid for the whole run.
const SettingKey* findSettingKey(std::string_view key) {
    for (const SettingKey& k : SettingKeys) {
        if (k.key == key) return &k;
    }
    return nullptr;
}

namespace {
// Unknown keys and keys with no default give empty text, which the numeric getters turn into 0.
std::string defaultText(std::string_view key) {
    const SettingKey* k = findSettingKey(key);
    return k && k->defaultValue ? std::string(*k->defaultValue) : std::string();
}
}  // namespace

int StoredSettings::getInt(std::string_view key) const {
    // A stored value that does not parse counts as absent: "abc" under pointLimitNum reads as 1.
    if (auto v = store_.getInt(std::string(key))) return *v;
    return textToInt(defaultText(key)).value_or(0);
}

float StoredSettings::getFloat(std::string_view key) const {
    if (auto v = store_.getFloat(std::string(key))) return *v;
    return textToFloat(defaultText(key)).value_or(0.0f);
}

std::string StoredSettings::getString(std::string_view key) const {
    if (auto v = store_.getString(std::string(key))) return *v;
    return defaultText(key);
}

void StoredSettings::setInt(std::string_view key, int value) {
    store_.setInt(std::string(key), value);
    store_.save();
}

void StoredSettings::setFloat(std::string_view key, float value) {
    store_.setFloat(std::string(key), value);
    store_.save();
}

void StoredSettings::setString(std::string_view key, const std::string& value) {
    store_.setString(std::string(key), value);
    store_.save();
}

std::optional<std::string> StoredSettings::setFromText(std::string_view key,
                                                       const std::string& text) {
    // Unlike the typed setters, this accepts table keys only.
    const SettingKey* k = findSettingKey(key);
    if (!k) return "unknown setting " + std::string(key);
    switch (k->type) {
        case SettingType::Int:
            // For commandPort, "8002" is stored and saved, while "80x" returns the error and
            // writes nothing.
            if (auto v = textToInt(text)) {
                setInt(key, *v);
                return std::nullopt;
            }
            return "setting " + std::string(key) + " expects an integer, got \"" + text + "\"";
        case SettingType::Float:
            if (auto v = textToFloat(text)) {
                setFloat(key, *v);
                return std::nullopt;
            }
            return "setting " + std::string(key) + " expects a number, got \"" + text + "\"";
        case SettingType::String:
            setString(key, text);
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace tervalo::settings
