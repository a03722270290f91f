#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "display/display_parameters.hpp"
#include "scene/camera.hpp"
#include "scene/material.hpp"

namespace tervalo::display::Edl {

// The eye-dome-lighting pass and the pass-through drawn instead when the effect is off.
inline constexpr std::string_view EdlShader = "Custom/EyeDomeLighting";
inline constexpr std::string_view EdlOffShader = "Custom/EyeDomeLightingOff";

// The effect's float parameters with the values its shader uses when a material lacks them.
inline constexpr std::array<FloatParameter, 3> EdlParameters{{
    {"_Radius", 2.0f},
    {"_ExpScale", 3.0f},
    {"_EdlScale", 1.0f},
}};
// The neighbour directions, as a vector array of MAX_NEIGHBOURS entries (x, y, 0, 0).
inline constexpr std::string_view NeighbourAddress = "_NeighbourAddress";

// Eye-dome lighting: a post-process over the view that darkens each point by how much nearer
// its screen neighbours are, so that edges and steps of a dense cloud stand out without normals.
//
// This is the effect's state and its materials; the renderer draws the source camera's colour
// and depth off-screen (its ViewCamera) and runs one full-screen pass with postProcess().
class EdlCamera {
public:
    static constexpr int MAX_NEIGHBOURS = 8;

    // The camera this effect sits on, and the one that renders colour and depth off-screen;
    // often the same one.
    explicit EdlCamera(const scene::Camera* camera = nullptr, scene::Camera* source = nullptr)
        : camera_(camera), _edlSourceCamera(source) {}

    const scene::Camera* camera_;
    scene::Camera* _edlSourceCamera;
    bool _edlShader = true;     // the effect shader exists
    bool _edlOffShader = true;  // the pass-through shader exists
    float _edlRadius = 2;       // neighbour distance in pixels
    float _edlExpScale = 3;     // times far plane / 1000
    float _edlScale = 1;        // times far plane / 1000
    bool _edlOn = true;
    bool _migrateSettings = true;
    // Cleared when the platform cannot run the effect: the view then shows the points as drawn.
    bool enabled = true;

    // Frame update: with _migrateSettings, the source camera takes this camera's clip planes and
    // field of view.
    void Update();
    // The material for the current state, made on first use: the effect when _edlOn, else the
    // pass-through; nullptr when its shader does not exist.
    const scene::Material* EdlMaterial();
    // After the camera has rendered: the material for the full-screen pass with the effect's
    // parameters for the camera's far plane; nothing without a camera, a material, or when the
    // component is disabled.
    std::optional<scene::Material> postProcess();

private:
    std::optional<scene::Material> _edlMaterial, _edlOffMaterial;
};

}  // namespace tervalo::display::Edl
