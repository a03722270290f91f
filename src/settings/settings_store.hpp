#pragma once

#include <map>
#include <optional>
#include <string>

namespace tervalo::settings {

// The platform's persistent key-value store: string keys, int, float or string values. Every
// operation that writes settings saves them before it returns; save() writes atomically.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual bool hasKey(const std::string& key) const = 0;
    // The stored value, or nothing when the key is absent or does not read as that type.
    virtual std::optional<int> getInt(const std::string& key) const = 0;
    virtual std::optional<float> getFloat(const std::string& key) const = 0;
    virtual std::optional<std::string> getString(const std::string& key) const = 0;
    virtual void setInt(const std::string& key, int value) = 0;
    virtual void setFloat(const std::string& key, float value) = 0;
    virtual void setString(const std::string& key, const std::string& value) = 0;
    virtual void save() = 0;
};

// Text forms shared by the stores: floats with "." whatever the locale, in the shortest form
// that reads back to the same float.
std::string floatToText(float value);
std::optional<int> textToInt(const std::string& text);
std::optional<float> textToFloat(const std::string& text);

// A store held in memory, for tests and the headless tools.
class MemorySettingsStore final : public SettingsStore {
public:
    bool hasKey(const std::string& key) const override { return values_.contains(key); }
    std::optional<int> getInt(const std::string& key) const override;
    std::optional<float> getFloat(const std::string& key) const override;
    std::optional<std::string> getString(const std::string& key) const override;
    void setInt(const std::string& key, int value) override;
    void setFloat(const std::string& key, float value) override;
    void setString(const std::string& key, const std::string& value) override;
    void save() override { ++saves_; }
    int saves() const { return saves_; }

private:
    std::map<std::string, std::string> values_;
    int saves_ = 0;
};

}  // namespace tervalo::settings
