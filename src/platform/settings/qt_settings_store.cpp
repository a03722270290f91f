/*
 * Keeps settings as text in an INI file through QSettings. A getter looks for the key first, so a
 * missing key gives nullopt, and numbers are then parsed from text by the shared settings helpers.
 * The setters change what QSettings holds, and save forces it out to the file.
 */
#include "platform/settings/qt_settings_store.hpp"

#include "logging/logger.hpp"

namespace tervalo::platform {

namespace {
QString qkey(const std::string& key) { return QString::fromStdString(key); }
}  // namespace

QtSettingsStore::QtSettingsStore(const QString& path) : settings_(path, QSettings::IniFormat) {}

bool QtSettingsStore::hasKey(const std::string& key) const { return settings_.contains(qkey(key)); }

std::optional<int> QtSettingsStore::getInt(const std::string& key) const {
    if (!settings_.contains(qkey(key))) return std::nullopt;
    // A value read from the file is text, while one set in this session may still be an int;
    // toString brings both to one form before parsing.
    return settings::textToInt(settings_.value(qkey(key)).toString().toStdString());
}

std::optional<float> QtSettingsStore::getFloat(const std::string& key) const {
    if (!settings_.contains(qkey(key))) return std::nullopt;
    return settings::textToFloat(settings_.value(qkey(key)).toString().toStdString());
}

std::optional<std::string> QtSettingsStore::getString(const std::string& key) const {
    if (!settings_.contains(qkey(key))) return std::nullopt;
    return settings_.value(qkey(key)).toString().toStdString();
}

void QtSettingsStore::setInt(const std::string& key, int value) {
    settings_.setValue(qkey(key), value);
}

void QtSettingsStore::setFloat(const std::string& key, float value) {
    // As text with "." so the file reads the same whatever the locale.
    settings_.setValue(qkey(key), QString::fromStdString(settings::floatToText(value)));
}

void QtSettingsStore::setString(const std::string& key, const std::string& value) {
    settings_.setValue(qkey(key), QString::fromStdString(value));
}

// The write error shows only in the status after sync. It is logged and not returned, so the
// caller goes on either way.
void QtSettingsStore::save() {
    settings_.sync();
    if (settings_.status() != QSettings::NoError) {
        logging::error("[SettingsError] Save Settings Error : cannot write " +
                       settings_.fileName().toStdString());
    }
}

}  // namespace tervalo::platform
