#pragma once

#include <span>
#include <vector>

#include "link/point_stream.hpp"
#include "net/point_datagram.hpp"
#include "thinning/node_dic_list.hpp"

namespace tervalo::bench {

// The cell keys of points as the point path makes them (link::cellIndex per coordinate); points
// with a coordinate that has no cell are skipped. Appends to `keys`.
inline void appendCellKeys(std::span<const net::ScannerPoint> points, float r,
                           std::vector<thinning::CellKey>& keys) {
    for (const net::ScannerPoint& p : points) {
        const auto ix = link::cellIndex(p.x, r), iy = link::cellIndex(p.y, r),
                   iz = link::cellIndex(p.z, r);
        if (!ix || !iy || !iz) continue;
        keys.push_back({*ix, *iy, *iz});
    }
}

}  // namespace tervalo::bench
