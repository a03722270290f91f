#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/file_data.hpp"
#include "files/project_list.hpp"
#include "files/screenshots.hpp"
#include "settings/stored_settings.hpp"

// The look of the saved-run viewer (BinaryWR's shader parameters), its controls and the height
// band, as plain values for the screen to apply.
namespace tervalo::files {

// The shader of a colour mode 0..3; nothing for another mode.
std::optional<std::string_view> reviewShader(int mode);
// The render-mode button's icon for a mode in "en" or "zh"; nothing for another mode or
// language (the button keeps its icon).
std::optional<std::string_view> renderModeIcon(int mode, std::string_view language);
// The render-mode button: 0 -> 1 -> 2 -> 3 -> 0.
constexpr int nextRenderMode(int mode) { return mode >= 0 && mode < 3 ? mode + 1 : 0; }
// The history-path button's icon once the path is shown or hidden.
constexpr std::string_view historyPathIcon(bool shown) {
    return shown ? "icon/historypath_show" : "icon/historypath_hide";
}

// The shown file's look: the material's float parameters follow these fields.
struct ReviewLook {
    float pointSize = 1;
    float alpha = 1;
    int displayModeValue = 1;
    float zPlat = 0;
    float zPlatRange = 100000;  // displayFilePoint's own value; the band sets value x 0.01
    float maxAxis = -99999, minAxis = 99999;  // readPoint_Max and readPoint_Min

    // The shader for displayModeValue (mode 1's for a mode outside 0..3, whose material is
    // left as it was) and its float parameters; "_MaxAxis" and "_MinAxis" in mode 3 only.
    std::string_view shader() const;
    std::vector<std::pair<std::string, float>> shaderFloats() const;

    // displayModeChangeBin: stores the mode; false (the material stays) outside 0..3.
    bool displayModeChangeBin(int mode);
    // returnAlphaBin and returnPointSizeBin also store the value at once.
    void returnAlphaBin(float a, settings::StoredSettings& settings);
    void returnPointSizeBin(float s, settings::StoredSettings& settings);
    void returnZPlatBin(float v) { zPlat = v; }
    void returnZPlatRangeBin(float v) { zPlatRange = v * 0.01f; }
};

// The height band's width field: its text as a float ("." decimal, blanks around allowed);
// a text that is no number gives 0.
float parseFileAlbumPlaneRange(std::string_view text);
// The band switch: on, the band of the typed width around the slider's height; off, the band
// that hides nothing.
void heightBandOn(ReviewLook& look, float fileAlbumPlaneRange, float sliderValue);
void heightBandOff(ReviewLook& look);
inline constexpr float HeightBandOffRange = 100000;

// Closing the viewer: the run's project-list entry takes the third-person camera's pose and a
// new thumbnail is taken from it. A failure of either is logged ("[UIErr]FAVQ Change POS Error")
// and returned; closing goes on.
std::optional<std::string> storeViewerCamera(ProjectList& list, const std::string& runName,
                                             const CameraPose& viewerCamera,
                                             captureCameraScript& capture);

}  // namespace tervalo::files
