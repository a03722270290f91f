/*
 * Maps the viewer's colour modes to shaders and icons and turns control values into shader
 * parameters. The table and its range check serve every lookup by mode, while ReviewLook holds the
 * current values that shader() and shaderFloats() hand to the screen. Closing the viewer saves its
 * camera through the project list and the screenshot capture.
 */
#include "files/review_display.hpp"

#include <array>
#include <charconv>

#include "logging/logger.hpp"

namespace tervalo::files {

namespace {

struct Mode {
    std::string_view shader, iconEn, iconZh;
};
// The index is the mode number, so reordering rows would also break the test for mode 3 in
// shaderFloats.
constexpr std::array<Mode, 4> Modes = {{
    {"Custom/PointCloudShader", "icon/RGB", "icon/rgb_zh"},
    {"Custom/PointCloudIntensityBG", "icon/Intensity", "icon/intensity_zh"},
    {"Custom/PointCloudMono", "icon/Mono8", "icon/mono8_zh"},
    {"Custom/PointCloudAxis", "icon/AxisY", "icon/axis_zh"},
}};

// Must pass before a mode is cast to size_t, since a negative one would become a huge index.
bool isMode(int mode) { return mode >= 0 && mode < int(Modes.size()); }

}  // namespace

std::optional<std::string_view> reviewShader(int mode) {
    if (!isMode(mode)) return std::nullopt;
    return Modes[size_t(mode)].shader;
}

std::optional<std::string_view> renderModeIcon(int mode, std::string_view language) {
    if (!isMode(mode)) return std::nullopt;
    if (language == "en") return Modes[size_t(mode)].iconEn;
    if (language == "zh") return Modes[size_t(mode)].iconZh;
    return std::nullopt;
}

std::string_view ReviewLook::shader() const {
    return reviewShader(displayModeValue).value_or(Modes[1].shader);
}

std::vector<std::pair<std::string, float>> ReviewLook::shaderFloats() const {
    std::vector<std::pair<std::string, float>> floats = {{"_PointSize", pointSize},
                                                         {"_Alpha", alpha},
                                                         {"_zPlat", zPlat},
                                                         {"_zPlatRange", zPlatRange}};
    if (displayModeValue == 3) {
        floats.emplace_back("_MaxAxis", maxAxis);
        floats.emplace_back("_MinAxis", minAxis);
    }
    return floats;
}

bool ReviewLook::displayModeChangeBin(int mode) {
    // The mode is stored even when it is out of range; shader() then falls back to row 1.
    displayModeValue = mode;
    return isMode(mode);
}

void ReviewLook::returnAlphaBin(float a, settings::StoredSettings& settings) {
    alpha = a;
    settings.setFloat("fileAlbumViewerAlpha", a);
}

void ReviewLook::returnPointSizeBin(float s, settings::StoredSettings& settings) {
    pointSize = s;
    settings.setFloat("fileAlbumViewerPointSize", s);
}

float parseFileAlbumPlaneRange(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // from_chars accepts neither a leading plus nor leading blanks, hence the trimming above and
    // here.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    float value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the whole text: "1,5" stops at the comma and gives 0, as do an empty
    // text and an overflowing 1e50.
    if (ec != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

void heightBandOn(ReviewLook& look, float fileAlbumPlaneRange, float sliderValue) {
    // The typed width is scaled by 0.01 on the way in, so 50 becomes a zPlatRange of about 0.5.
    look.returnZPlatRangeBin(fileAlbumPlaneRange);
    look.returnZPlatBin(sliderValue);
}

void heightBandOff(ReviewLook& look) {
    // The same scaling applies, leaving about 1000 in zPlatRange.
    look.returnZPlatRangeBin(HeightBandOffRange);
    look.returnZPlatBin(0);
}

std::optional<std::string> storeViewerCamera(ProjectList& list, const std::string& runName,
                                             const CameraPose& viewerCamera,
                                             captureCameraScript& capture) {
    std::optional<std::string> error;
    const ChangeResult changed = list.changeFileCamera(runName, viewerCamera);
    if (changed.status == ChangeStatus::SaveFailed) error = changed.error;
    // The thumbnail is attempted even after a failed save; if both fail, the two reasons are
    // joined with "; ".
    if (const auto why = capture.cameraSaveScreenshot(runName, viewerCamera)) {
        error = error ? *error + "; " + *why : *why;
    }
    if (error) logging::error("[UIErr]FAVQ Change POS Error" + *error);
    return error;
}

}  // namespace tervalo::files
