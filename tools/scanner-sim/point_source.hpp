#pragma once

#include <cstddef>
#include <span>

#include "net/point_datagram.hpp"

namespace tervalo::sim {

// Where the points of one mapping run come from. Called from the streaming thread only.
class PointSource {
public:
    virtual ~PointSource() = default;
    // Writes the next points of the run into out and returns how many; fewer than out.size()
    // only when the run has nothing more to reveal.
    virtual size_t next(std::span<net::ScannerPoint> out) = 0;
};

}  // namespace tervalo::sim
