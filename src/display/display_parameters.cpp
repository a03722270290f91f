#include "display/display_parameters.hpp"

#include <string>

namespace tervalo::display {

scene::Material DisplayParameters::materialForCurrentMode() const {
    const int mode = displayModeValue >= 0 && displayModeValue < 4 ? displayModeValue : 0;
    scene::Material material{std::string(ModeShaders[static_cast<size_t>(mode)])};
    apply(material);
    return material;
}

void DisplayParameters::apply(scene::Material& m) const {
    m.setFloat("_PointSize", pointSize);
    m.setFloat("_zPlat", zPlat);
    m.setFloat("_zPlatRange", zPlatRange);
    m.setFloat("_Alpha", alpha);
    if (displayModeValue == 3) {
        m.setFloat("_MaxAxis", maxAxisValue);
        m.setFloat("_MinAxis", minAxisValue);
    }
    m.setFloat("_displayMaxX", rangeMaxX);
    m.setFloat("_displayMinX", rangeMinX);
    m.setFloat("_displayMaxY", rangeMaxY);
    m.setFloat("_displayMinY", rangeMinY);
    m.setFloat("_displayMaxZ", rangeMaxZ);
    m.setFloat("_displayMinZ", rangeMinZ);
}

}  // namespace tervalo::display
