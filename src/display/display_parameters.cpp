/*
 * Supplies the point shaders' parameter tables and fills materials from the display state. The
 * tables and apply follow one order, so a change to one has to be made in the other.
 */
#include "display/display_parameters.hpp"

#include <string>

namespace tervalo::display {

namespace {
// Merged at compile time into twelve entries: four point parameters, the two axis ones, then the
// six display limits.
constexpr auto HeightShaderParameters = [] {
    std::array<FloatParameter, PointParameters.size() + AxisParameters.size()> all{};
    size_t n = 0;
    for (size_t i = 0; i < 4; ++i) all[n++] = PointParameters[i];  // up to "_Alpha"
    for (const auto& p : AxisParameters) all[n++] = p;
    for (size_t i = 4; i < PointParameters.size(); ++i) all[n++] = PointParameters[i];
    return all;
}();
}  // namespace

std::span<const FloatParameter> pointShaderParameters(std::string_view shader) {
    if (shader == ModeShaders[3]) return HeightShaderParameters;
    return PointParameters;
}

scene::Material DisplayParameters::materialForCurrentMode() const {
    // A mode outside 0 to 3 falls back to shader 0, which also keeps the array index in range.
    const int mode = displayModeValue >= 0 && displayModeValue < 4 ? displayModeValue : 0;
    scene::Material material{std::string(ModeShaders[static_cast<size_t>(mode)])};
    apply(material);
    return material;
}

void DisplayParameters::apply(scene::Material& m) const {
    // Values pair with PointParameters by position. The assertion below checks only the count, so
    // a swapped pair would still compile.
    const float values[] = {pointSize, zPlat,     zPlatRange, alpha,     rangeMaxX,
                            rangeMinX, rangeMaxY, rangeMinY,  rangeMaxZ, rangeMinZ};
    static_assert(std::size(values) == PointParameters.size());
    for (size_t i = 0; i < PointParameters.size(); ++i) {
        m.setFloat(std::string(PointParameters[i].name), values[i]);
        if (i == 3 && displayModeValue == 3) {
            m.setFloat(std::string(AxisParameters[0].name), maxAxisValue);
            m.setFloat(std::string(AxisParameters[1].name), minAxisValue);
        }
    }
}

}  // namespace tervalo::display
