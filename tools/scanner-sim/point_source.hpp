#pragma once

#include <cstddef>
#include <glm/vec3.hpp>
#include <span>

#include "net/point_datagram.hpp"

namespace tervalo::sim {

// Where the scanner stands, in the frame of its points (right-handed, z up, metres).
struct SourcePose {
    glm::vec3 position{0};
    float heading = 0;  // direction of travel, radians about z from +x
};

// Where the points of one mapping run come from. Called from the streaming thread only.
class PointSource {
public:
    virtual ~PointSource() = default;
    // Writes the next points of the run into out and returns how many; fewer than out.size()
    // only when the run has nothing more to reveal.
    virtual size_t next(std::span<net::ScannerPoint> out) = 0;
    // Where the scanner was when it registered the points given so far.
    virtual SourcePose pose() const = 0;
};

}  // namespace tervalo::sim
