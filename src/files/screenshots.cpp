/*
 * Takes a run's thumbnail from one of three camera poses and stores it as a PNG below the app data
 * folder. Each public routine only fills a CaptureView; take() then does the shared work of
 * checking, rendering and writing. Errors travel back as text, and an empty optional means
 * success.
 */
#include "files/screenshots.hpp"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "files/atomic_file.hpp"
#include "files/run_files.hpp"

namespace tervalo::files {

float CalculateCameraDistance(float width, float height, float fov) {
    // Half the diagonal over the tangent of half the angle, with fov turned into radians: 3 x 4 at
    // 90 degrees gives 5 / (2 * 1) = 2.5.
    return std::sqrt(width * width + height * height) / (2 * std::tan(fov * 0.017453292f / 2));
}

std::string thumbnailPath(const std::string& appDataFolder, const std::string& runName) {
    return appDataFolder + "/sceenshot/" + runName + ".png";
}

CaptureView endOfRunCapture(float minX, float maxX, float minZ, float maxZ) {
    const float w = maxX - minX, d = maxZ - minZ;
    CaptureView view;
    // 1.1547005 is 2 * tan(30 degrees), so it holds only for CaptureView's default field of view
    // of 60; change both together. An extent of 3 x 4 gives a height of 5 / 1.1547 = 4.33.
    view.position = {(maxX + minX) / 2, std::sqrt(w * w + d * d) / 1.1547005f, (maxZ + minZ) / 2};
    return view;
}

std::optional<std::string> captureCameraScript::take(const std::string& runName,
                                                     const CaptureView& view) {
    // The name is checked before anything else because it becomes part of the path.
    if (const auto why = validateRunName(runName)) return "the run name is refused: " + *why;
    const int side = thumbnailSide(screenHeight_);
    // The integer division gives 0 for screens under 4 pixels high, which cannot be rendered.
    if (side <= 0) return "the screen is " + std::to_string(screenHeight_) + " pixels high";
    const std::optional<std::string> png = renderer_.renderPng(view, side);
    if (!png) return "the picture could not be taken";
    std::error_code ec;
    // An existing folder is no error, so ec is tested and not the return value. The folder must be
    // spelled as in thumbnailPath.
    std::filesystem::create_directories(appDataFolder_ + "/sceenshot", ec);
    if (ec) return ec.message();
    return writeFileAtomically(thumbnailPath(appDataFolder_, runName), *png);
}

std::optional<std::string> captureCameraScript::CaptureAndSaveScreenshot(const std::string& runName,
                                                                         float minX, float maxX,
                                                                         float minZ, float maxZ) {
    return take(runName, endOfRunCapture(minX, maxX, minZ, maxZ));
}

std::optional<std::string> captureCameraScript::cameraSaveScreenshot(
    const std::string& runName, const CameraPose& viewerCamera) {
    CaptureView view;
    view.position = viewerCamera.position;
    view.rotation = viewerCamera.rotation;
    return take(runName, view);
}

std::optional<std::string> captureCameraScript::cropSaveScreenshot(const std::string& runName,
                                                                   const CameraPose& cropCamera,
                                                                   float orthographicSize) {
    CaptureView view;
    view.position = cropCamera.position;
    view.rotation = cropCamera.rotation;
    view.orthographic = true;
    view.orthographicSize = orthographicSize;
    return take(runName, view);
}

}  // namespace tervalo::files
