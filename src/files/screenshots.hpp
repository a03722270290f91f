#pragma once

#include <optional>
#include <string>

#include "files/file_data.hpp"

// The thumbnails of the album (captureCameraScript): a square picture of the run taken with the
// scene's capture camera, written as "/sceenshot/" + run name + ".png".
namespace tervalo::files {

// The distance at which a camera with a vertical field of view of `fov` degrees spans a
// width x height rectangle's diagonal.
float CalculateCameraDistance(float width, float height, float fov);

// A thumbnail's side in pixels: a quarter of the screen's height.
constexpr int thumbnailSide(int screenHeight) { return screenHeight / 4; }
std::string thumbnailPath(const std::string& appDataFolder, const std::string& runName);

// Where and how the capture camera takes the picture.
struct CaptureView {
    CameraPosition position;
    // Nothing: the capture object keeps its own orientation (the scene's, straight down).
    std::optional<CameraRotation> rotation;
    bool orthographic = false;
    float orthographicSize = 0;  // half the view height, orthographic only
    float fieldOfView = 60;      // degrees, perspective only
};

// Above the centre of the run's x/z extent, at the height where a 60 degree view spans its
// diagonal.
CaptureView endOfRunCapture(float minX, float maxX, float minZ, float maxZ);

// Renders a capture into a side x side 24-bit RGB picture and encodes it as PNG. Implemented by
// the renderer; returns the PNG bytes or nothing when the picture could not be taken.
class ThumbnailRenderer {
public:
    virtual ~ThumbnailRenderer() = default;
    virtual std::optional<std::string> renderPng(const CaptureView& view, int side) = 0;
};

// The three routines: the end of a run, closing the viewer and saving a crop. Each writes the
// picture over the run's thumbnail (creating "/sceenshot/") and returns the error text of a
// failure.
class captureCameraScript {
public:
    captureCameraScript(std::string appDataFolder, ThumbnailRenderer& renderer, int screenHeight)
        : appDataFolder_(std::move(appDataFolder)),
          renderer_(renderer),
          screenHeight_(screenHeight) {}

    std::optional<std::string> CaptureAndSaveScreenshot(const std::string& runName, float minX,
                                                        float maxX, float minZ, float maxZ);
    // From the third-person camera's pose.
    std::optional<std::string> cameraSaveScreenshot(const std::string& runName,
                                                    const CameraPose& viewerCamera);
    // From the crop camera's pose, orthographic with its size.
    std::optional<std::string> cropSaveScreenshot(const std::string& runName,
                                                  const CameraPose& cropCamera,
                                                  float orthographicSize);

    void setScreenHeight(int screenHeight) { screenHeight_ = screenHeight; }

private:
    std::optional<std::string> take(const std::string& runName, const CaptureView& view);
    std::string appDataFolder_;
    ThumbnailRenderer& renderer_;
    int screenHeight_;
};

}  // namespace tervalo::files
