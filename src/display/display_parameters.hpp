#pragma once

#include <array>
#include <span>
#include <string_view>

#include "scene/material.hpp"

namespace tervalo::display {

// Shader names of the four colour modes: 0 the points' colours, 1 intensity, 2 one colour,
// 3 colour by height.
inline constexpr std::array<std::string_view, 4> ModeShaders = {
    "Custom/PointCloudShader", "Custom/PointCloudIntensityBG", "Custom/PointCloudMono",
    "Custom/PointCloudAxis"};

// A float material parameter and the value a shader uses when a material does not set it.
struct FloatParameter {
    std::string_view name;
    float defaultValue;
};

// The ten display parameters of every point material, in the order they are always set. The
// defaults show everything: a 1-pixel opaque point, a height band and a display box far larger
// than any scan.
inline constexpr std::array<FloatParameter, 10> PointParameters{{
    {"_PointSize", 1.0f},
    {"_zPlat", 0.0f},
    {"_zPlatRange", 100000.0f},
    {"_Alpha", 1.0f},
    {"_displayMaxX", 10000.0f},
    {"_displayMinX", -10000.0f},
    {"_displayMaxY", 10000.0f},
    {"_displayMinY", -10000.0f},
    {"_displayMaxZ", 10000.0f},
    {"_displayMinZ", -10000.0f},
}};

// The height colouring's range (scene y), set between "_Alpha" and "_displayMaxX".
inline constexpr std::array<FloatParameter, 2> AxisParameters{{
    {"_MaxAxis", 0.0f},
    {"_MinAxis", 0.0f},
}};

// The parameters a point shader reads: the ten, and for the height colouring its range.
std::span<const FloatParameter> pointShaderParameters(std::string_view shader);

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

// The initial display state is the table's defaults: a mesh whose material lacks a parameter
// looks the same as one that has it at its initial value.
static_assert(DisplayParameters{}.pointSize == PointParameters[0].defaultValue);
static_assert(DisplayParameters{}.zPlat == PointParameters[1].defaultValue);
static_assert(DisplayParameters{}.zPlatRange == PointParameters[2].defaultValue);
static_assert(DisplayParameters{}.alpha == PointParameters[3].defaultValue);
static_assert(DisplayParameters{}.rangeMaxX == PointParameters[4].defaultValue);
static_assert(DisplayParameters{}.rangeMinX == PointParameters[5].defaultValue);
static_assert(DisplayParameters{}.rangeMaxY == PointParameters[6].defaultValue);
static_assert(DisplayParameters{}.rangeMinY == PointParameters[7].defaultValue);
static_assert(DisplayParameters{}.rangeMaxZ == PointParameters[8].defaultValue);
static_assert(DisplayParameters{}.rangeMinZ == PointParameters[9].defaultValue);

}  // namespace tervalo::display
