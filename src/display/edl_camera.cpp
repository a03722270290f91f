/*
 * Prepares the material for the full-screen lighting pass from the camera and the effect's
 * settings. Update() first brings the source camera in line, because postProcess() scales by that
 * camera's far plane when there is one. Both materials are made once and kept, while the effect's
 * floats are set anew on each pass.
 */
#include "display/edl_camera.hpp"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "logging/logger.hpp"

namespace tervalo::display::Edl {

void EdlCamera::Update() {
    if (!_migrateSettings || _edlSourceCamera == nullptr || camera_ == nullptr) return;
    // With one camera in both roles there is nothing to copy.
    if (_edlSourceCamera == camera_) return;
    _edlSourceCamera->nearPlane = camera_->nearPlane;
    _edlSourceCamera->farPlane = camera_->farPlane;
    _edlSourceCamera->fieldOfViewDeg = camera_->fieldOfViewDeg;
}

const scene::Material* EdlCamera::EdlMaterial() {
    // Both materials are made whatever _edlOn says, so switching the effect later only changes
    // which one is chosen.
    if (!_edlOffMaterial && _edlOffShader) {
        _edlOffMaterial.emplace(std::string(EdlOffShader));
        logging::info("[Display] eye-dome lighting: the pass-through material is made");
    }
    if (!_edlMaterial && _edlShader) {
        _edlMaterial.emplace(std::string(EdlShader));
        std::vector<glm::vec4> directions;
        for (int i = 0; i < MAX_NEIGHBOURS; ++i) {
            const double angle = 2.0 * std::numbers::pi * i / MAX_NEIGHBOURS;
            // Unit vectors 45 degrees apart: i = 0 gives (1, 0), i = 2 gives (0, 1) up to
            // rounding.
            directions.emplace_back(static_cast<float>(std::cos(angle)),
                                    static_cast<float>(std::sin(angle)), 0.0f, 0.0f);
        }
        _edlMaterial->setVectorArray(std::string(NeighbourAddress), std::move(directions));
        logging::info("[Display] eye-dome lighting: the effect's material is made");
    }
    auto& chosen = _edlOn ? _edlMaterial : _edlOffMaterial;
    return chosen ? &*chosen : nullptr;
}

std::optional<scene::Material> EdlCamera::postProcess() {
    if (!enabled || camera_ == nullptr) return std::nullopt;
    const scene::Material* material = EdlMaterial();
    if (material == nullptr) return std::nullopt;
    if (_edlOn) {
        const scene::Camera& source = _edlSourceCamera ? *_edlSourceCamera : *camera_;
        // A far plane of 500 gives 0.5, so an _edlExpScale of 3 is set as 1.5.
        const float farScale = source.farPlane / 1000.0f;
        _edlMaterial->setFloat("_Radius", _edlRadius);
        _edlMaterial->setFloat("_ExpScale", _edlExpScale * farScale);
        _edlMaterial->setFloat("_EdlScale", _edlScale * farScale);
    }
    return *material;
}

}  // namespace tervalo::display::Edl
