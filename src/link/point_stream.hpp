#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/live_point.hpp"
#include "thinning/node_dic_list.hpp"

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
    explicit PointDatagramProcessor(thinning::NodeDicList& cells) : cells_(cells) {}

    // Appends to `admittedOut`, and to `recordsOut` when `record` is set. Returns the error text
    // of a datagram that cannot be handled (shorter than one record: it has no label).
    std::optional<std::string> process(std::span<const std::byte> datagram, float resolution,
                                       bool record, PointDatagramResult& result,
                                       std::vector<LivePoint>& admittedOut,
                                       std::vector<std::byte>& recordsOut);

private:
    thinning::NodeDicList& cells_;
    std::vector<thinning::CellKey> keys_;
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

// The cells of one resolution r: for each coordinate c of a point, trunc(c / r) exactly as the
// float division gives it (cellIndex), mostly without dividing. With `low` and `high` the float
// 1 / r moved 8 floats toward 0 and away from it, c * low and c * high fall on either side of
// c / r: each float step is at least 2^-24 of the value, and the reciprocal, the products and the
// division each round by at most 2^-24. Truncation never decreases, so when c * low and c * high
// truncate to the same integer, c / r does too. Otherwise the point takes the division: when an
// integer lies between them (for a fraction |c / r| x 2^-20 of the coordinates: 1 in 1000 at
// 10 m in 1 cm cells, every one from about 10 km out), or when a value is not finite or beyond
// the 32-bit range.
//
// The three coordinates go together as one four-float vector (the record's colour bytes in the
// fourth lane are masked off), so a point costs two vector products; the vector types are the
// compiler's (GCC and Clang), which turn into SSE on x86 and NEON on ARM.
class CellGrid {
public:
    explicit CellGrid(float r) : division_{r, r, r, 1.0f} {
        float low = 1.0f / r, high = low;
        for (int i = 0; i < 8; ++i) {
            low = std::nextafter(low, 0.0f);
            high = std::nextafter(high, HUGE_VALF);
        }
        byProducts_ = r > 0 && std::isnormal(r) && std::isnormal(low) && std::isfinite(high) &&
                      high < 0x1p100f;
        low_ = Float4{low, low, low, 0.0f};
        high_ = Float4{high, high, high, 0.0f};
    }

    // The cell of the point record at `record` (x, y, z as its first three floats). False, with
    // `key` cleared, when a coordinate has none: it is not finite, or its quotient does not fit
    // a 32-bit integer.
    bool cellOf(const std::byte* record, thinning::CellKey& key) const {
        Float4 c;
        std::memcpy(&c, record, sizeof c);
        c = bits(asInt(c) & XyzLanes);
        if (byProducts_) {
            Float4 low = c * low_, high = c * high_;
            // |c * high| >= |c * low|; NaN fails the comparison.
            const Int4 fits = bits(asInt(high) & AbsoluteValue) < Float4{} + 0x1p31f;
            low = bits(asInt(low) & fits), high = bits(asInt(high) & fits);
            const Int4 a = __builtin_convertvector(low, Int4);
            const Int4 same = (a == __builtin_convertvector(high, Int4)) & fits;
            if (same[0] & same[1] & same[2]) {
                key = {a[0], a[1], a[2]};
                return true;
            }
        }
        const Float4 q = c / division_;
        const Int4 in = (q >= Float4{} - 0x1p31f) & (q < Float4{} + 0x1p31f);
        if (!(in[0] & in[1] & in[2])) {
            key = {};
            return false;
        }
        const Int4 a = __builtin_convertvector(q, Int4);
        key = {a[0], a[1], a[2]};
        return true;
    }

private:
    typedef float Float4 __attribute__((vector_size(16)));
    typedef int32_t Int4 __attribute__((vector_size(16)));
    static constexpr Int4 XyzLanes = {-1, -1, -1, 0};
    static constexpr Int4 AbsoluteValue = {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};
    static Int4 asInt(Float4 v) { return reinterpret_cast<Int4>(v); }
    static Float4 bits(Int4 v) { return reinterpret_cast<Float4>(v); }

    Float4 division_, low_{}, high_{};
    bool byProducts_ = false;
};

}  // namespace tervalo::link
