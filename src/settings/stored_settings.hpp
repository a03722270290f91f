#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings_store.hpp"

namespace tervalo::settings {

enum class SettingType { Int, Float, String };

// One stored-settings key and its value when absent (none: the key is only read when present).
struct SettingKey {
    std::string_view key;
    SettingType type;
    std::optional<std::string_view> defaultValue;
};

// Every key the app stores. The link keys (scanner address and the ports the link binds or
// connects to) are ours: the scanner's defaults, changeable so that tests run side by side.
// The table's size follows its entries, so that a key added in one place cannot leave an empty
// entry behind (too small a stated size with fewer entries would zero the rest).
inline constexpr auto SettingKeys = std::to_array<SettingKey>({
    {"ResolutionText", SettingType::String, "1"},
    {"Alpha", SettingType::Float, "1"},
    {"fileAlbumViewerAlpha", SettingType::Float, "1"},
    {"fileAlbumViewerPointSize", SettingType::Float, "1"},
    {"pointLimitNum", SettingType::Int, "1"},
    {"mobileSaveName", SettingType::String, "tmp"},
    {"recordStartTime", SettingType::String, ""},
    {"SaveBag", SettingType::Int, "0"},
    {"MobileSave", SettingType::Int, "1"},
    {"forestModeTagList", SettingType::String, std::nullopt},
    {"forestModeTagFileQueue", SettingType::String, std::nullopt},
    {"deviceFirmwareUpdateVersionNum", SettingType::String, "0.0.1"},
    {"defaultIPString", SettingType::String, "192.168.10.1"},
    {"commandPort", SettingType::Int, "8001"},
    {"heartbeatPort", SettingType::Int, "30021"},
    {"pointPort", SettingType::Int, "8000"},
    {"posePort", SettingType::Int, "9000"},
    {"gnssPort", SettingType::Int, "9002"},
    // 1: the next run is captured to "capture/" + its name + ".pcap"; cleared when it starts.
    {"captureNextRun", SettingType::Int, "0"},
    // The cloud service the update checks ask (port 8866).
    {"cloudHost", SettingType::String, "127.0.0.1"},
    // Cloud service: the API's port (plain HTTP) and the web viewer's scheme and port.
    {"cloudApiPort", SettingType::Int, "8866"},
    {"cloudViewerScheme", SettingType::String, "https"},
    {"cloudViewerPort", SettingType::Int, "443"},
    // Phone location and the map: where the position comes from ("system", "nmea-file:PATH",
    // "nmea-serial:DEVICE" or "nmea-tcp:HOST:PORT"), whether the user allows it, the map's XYZ
    // tile URL template ("{z}", "{x}", "{y}"; empty: no tiles), its attribution, and whether the
    // tiles are in GCJ-02 (positions inside China are shifted to match) or in WGS-84.
    {"locationSource", SettingType::String, "system"},
    {"locationEnabled", SettingType::Int, "1"},
    {"mapTileUrl", SettingType::String, ""},
    {"mapTileAttribution", SettingType::String, ""},
    {"mapTilesGcj02", SettingType::Int, "0"},
    // QR naming: the scan's pictures from the camera, or "image:PATH" (a still picture played as
    // the camera, for a desktop without one).
    {"qrFrameSource", SettingType::String, "camera"},
});

const SettingKey* findSettingKey(std::string_view key);

// Typed reads with the table's defaults, and writes that save at once.
class StoredSettings {
public:
    explicit StoredSettings(SettingsStore& store) : store_(store) {}

    int getInt(std::string_view key) const;
    float getFloat(std::string_view key) const;
    std::string getString(std::string_view key) const;
    bool hasKey(std::string_view key) const { return store_.hasKey(std::string(key)); }

    void setInt(std::string_view key, int value);
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, const std::string& value);
    void setBool(std::string_view key, bool value) { setInt(key, value ? 1 : 0); }

    // Sets a key from its text form (the command line's KEY=VALUE), checked against the key's
    // type; returns an error text, or nothing when it was stored.
    std::optional<std::string> setFromText(std::string_view key, const std::string& text);

    SettingsStore& store() { return store_; }

private:
    SettingsStore& store_;
};

}  // namespace tervalo::settings
