#pragma once

#include <memory>
#include <optional>
#include <string>

#include "files/screenshots.hpp"
#include "scene/camera.hpp"
#include "scene/node.hpp"

namespace tervalo::render {
class OffscreenRenderer;
}

namespace tervalo::platform {

// The capture camera of the album's thumbnails: renders the scene off screen from the capture's
// pose into a side x side picture, drops its alpha (24-bit RGB) and encodes it as PNG. The
// off-screen context is made at the first picture and kept. GUI thread only.
class OffscreenThumbnailRenderer final : public files::ThumbnailRenderer {
public:
    explicit OffscreenThumbnailRenderer(const scene::Node& root);
    ~OffscreenThumbnailRenderer() override;

    std::optional<std::string> renderPng(const files::CaptureView& view, int side) override;

    // The lens a capture is taken with: a node's rotation turns the local forward (+z) into
    // the viewing direction and the local up (+y) into the lens's up; without a rotation the
    // capture looks straight down.
    static scene::Camera lensFor(const files::CaptureView& view);

private:
    const scene::Node& root_;
    std::unique_ptr<render::OffscreenRenderer> renderer_;
};

}  // namespace tervalo::platform
