/*
 * Turns a capture's pose into a PNG: the pose becomes a lens, the kept renderer draws the scene
 * through it, and the picture is encoded in memory. Each stage that fails ends in nullopt.
 */
#include "platform/thumbnail/offscreen_thumbnail.hpp"

#include <QBuffer>
#include <QImage>
#include <glm/gtc/quaternion.hpp>

#include "platform/render/offscreen_renderer.hpp"

namespace tervalo::platform {

OffscreenThumbnailRenderer::OffscreenThumbnailRenderer(const scene::Node& root) : root_(root) {}
// Defined here because the unique_ptr needs the complete OffscreenRenderer type to delete it.
OffscreenThumbnailRenderer::~OffscreenThumbnailRenderer() = default;

scene::Camera OffscreenThumbnailRenderer::lensFor(const files::CaptureView& view) {
    // Straight down: 90 degrees about x.
    const CameraRotation r = view.rotation.value_or(CameraRotation{0.7071068f, 0, 0, 0.7071068f});
    glm::quat q(r.w, r.x, r.y, r.z);
    // A rotation of almost no length has no direction to normalise; the identity looks along +z
    // instead.
    if (glm::length(q) < 1e-6f) q = glm::quat(1, 0, 0, 0);
    q = glm::normalize(q);
    scene::Camera lens;
    lens.position = glm::vec3(view.position.x, view.position.y, view.position.z);
    // With the default rotation (0,0,1) becomes (0,-1,0) and the up vector becomes (0,0,1).
    lens.target = lens.position + q * glm::vec3(0, 0, 1);
    lens.up = q * glm::vec3(0, 1, 0);
    lens.orthographic = view.orthographic;
    lens.orthographicSize = view.orthographicSize;
    lens.fieldOfViewDeg = view.fieldOfView;
    lens.nearPlane = 0.1f;
    lens.farPlane = 2000;
    return lens;
}

std::optional<std::string> OffscreenThumbnailRenderer::renderPng(const files::CaptureView& view,
                                                                 int side) {
    if (side <= 0) return std::nullopt;
    if (!renderer_) renderer_ = std::make_unique<render::OffscreenRenderer>();
    if (!renderer_->isValid()) return std::nullopt;
    const QImage image = renderer_->render(root_, lensFor(view), QSize(side, side))
                             .convertToFormat(QImage::Format_RGB888);
    // Converting a null image gives a null image, so one check covers both calls.
    if (image.isNull()) return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return std::nullopt;
    return std::string(png.constData(), static_cast<size_t>(png.size()));
}

}  // namespace tervalo::platform
