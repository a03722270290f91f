#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/live_point.hpp"
#include "display/node_dic_list.hpp"

namespace tervalo::link {

inline constexpr size_t PointFileRecordSize = 20;

// What one point datagram gave.
struct PointDatagramResult {
    size_t points = 0;    // point records read
    size_t admitted = 0;  // points whose cell was free
    size_t rejected = 0;  // points with a coordinate that is not finite or a cell out of range
    uint32_t label = 0;
    // Scene-frame extent of the accepted points (admitted or not); valid when hasExtent.
    bool hasExtent = false;
    float minX = 0, minY = 0, minZ = 0, maxX = 0, maxY = 0, maxZ = 0;
};

// The point thread's work on one datagram: decode the records, turn each point into the scene
// frame, admit it when its cell of the resolution grid is still free, and produce the live points
// and the 20-byte file records of the admitted ones.
class PointDatagramProcessor {
public:
    explicit PointDatagramProcessor(display::NodeDicList& cells) : cells_(cells) {}

    // Appends to `admittedOut`, and to `recordsOut` when `record` is set. Returns the error text
    // of a datagram that cannot be handled (shorter than one record: it has no label).
    std::optional<std::string> process(std::span<const std::byte> datagram, float resolution,
                                       bool record, PointDatagramResult& result,
                                       std::vector<LivePoint>& admittedOut,
                                       std::vector<std::byte>& recordsOut);

private:
    display::NodeDicList& cells_;
    std::vector<display::CellKey> keys_;
    std::vector<uint32_t> accepted_;  // record index of each key
    std::vector<uint8_t> admitted_;
};

// The cell index of one coordinate, trunc(c / r); nothing when it is not finite or does not fit
// a 32-bit integer.
inline std::optional<int32_t> cellIndex(float c, float r) {
    const float q = c / r;
    if (!(q >= -2147483648.0f && q < 2147483648.0f)) return std::nullopt;
    return static_cast<int32_t>(q);
}

}  // namespace tervalo::link
