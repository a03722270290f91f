#pragma once

#include <QSettings>
#include <QString>

#include "settings/settings_store.hpp"

namespace tervalo::platform {

// The stored settings in an INI file in the app data folder. save() syncs; Qt writes the file
// through a temporary file and a rename, so a crash never leaves half a file.
class QtSettingsStore final : public settings::SettingsStore {
public:
    explicit QtSettingsStore(const QString& path);

    bool hasKey(const std::string& key) const override;
    std::optional<int> getInt(const std::string& key) const override;
    std::optional<float> getFloat(const std::string& key) const override;
    std::optional<std::string> getString(const std::string& key) const override;
    void setInt(const std::string& key, int value) override;
    void setFloat(const std::string& key, float value) override;
    void setString(const std::string& key, const std::string& value) override;
    void save() override;

    QString fileName() const { return settings_.fileName(); }

private:
    mutable QSettings settings_;
};

}  // namespace tervalo::platform
