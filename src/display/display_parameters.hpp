#pragma once

#include <array>
#include <string_view>

#include "scene/material.hpp"

namespace tervalo::display {

// Shader names of the four colour modes: 0 the points' colours, 1 intensity, 2 one colour,
// 3 colour by height.
inline constexpr std::array<std::string_view, 4> ModeShaders = {
    "Custom/PointCloudShader", "Custom/PointCloudIntensityBG", "Custom/PointCloudMono",
    "Custom/PointCloudAxis"};

// The display state that every live point mesh shares.
struct DisplayParameters {
    int displayModeValue = 1;
    float pointSize = 1;
    float alpha = 1;
    float zPlat = 0;
    float zPlatRange = 100000;
    float displayRange = 1;
    float rangeMaxX = 10000, rangeMinX = -10000;
    float rangeMaxY = 10000, rangeMinY = -10000;
    float rangeMaxZ = 10000, rangeMinZ = -10000;
    float maxAxisValue = 0, minAxisValue = 0;

    // The material of the current mode with the display parameters set, in the order they are
    // always set; the height mode also gets its height range after "_Alpha".
    scene::Material materialForCurrentMode() const;
    void apply(scene::Material& material) const;
};

}  // namespace tervalo::display
