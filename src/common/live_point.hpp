#pragma once

#include <cstdint>

namespace tervalo {

// A point as the live view holds it: scene position (y up) and colour in 0..1.
struct LivePoint {
    float x = 0, y = 0, z = 0;
    float r = 0, g = 0, b = 0, a = 0;
};
static_assert(sizeof(LivePoint) == 28);

}  // namespace tervalo
