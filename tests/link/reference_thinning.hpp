#pragma once

#include <cstring>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "link/point_stream.hpp"
#include "net/point_datagram.hpp"

namespace tervalo::link::testing {

// The record file a plain thinning of the sent datagrams gives: the first point of each cell, in
// arrival order, as label, scene x, y, z and the colour bytes.
inline std::string referenceRecords(const std::vector<std::vector<std::byte>>& datagrams, float r) {
    std::set<std::tuple<int32_t, int32_t, int32_t>> cells;
    std::string out;
    for (const auto& d : datagrams) {
        const uint32_t label = net::readU32(d.data() + 12);
        for (size_t k = 0; k < net::pointCountOf(d.size()); ++k) {
            const net::ScannerPoint p = net::readPointRecord(d.data() + k * net::PointRecordSize);
            const auto key =
                std::make_tuple(static_cast<int32_t>(p.x / r), static_cast<int32_t>(p.y / r),
                                static_cast<int32_t>(p.z / r));
            if (!cells.insert(key).second) continue;
            char record[20];
            const float scene[3] = {p.x, p.z, p.y};
            std::memcpy(record, &label, 4);
            std::memcpy(record + 4, scene, 12);
            std::memcpy(record + 16, &p.r, 4);
            out.append(record, 20);
        }
    }
    return out;
}

}  // namespace tervalo::link::testing
