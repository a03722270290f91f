#include "files/polygon_crop.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <utility>

#include "files/run_in_chunks.hpp"

namespace tervalo::files {

namespace {

// Points per block: the block's coordinates and flags (12 bytes a point) stay in L1.
constexpr size_t Block = 2048;
// Blocks in one piece of work of one thread, between progress reports and stop checks.
constexpr size_t PieceBlocks = 256;

// One edge tested against a block of points. Computes x* for every point (the lanes where the
// edge does not span the point's z are masked out afterwards) with the same operations, in the
// same order, as IsPointInPolygon, so the two agree to the bit.
// (Not under ThreadSanitizer: the clones' resolver runs before its runtime is up.)
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
void flipAtEdge(const float* px, const float* pz, uint8_t* inside, size_t n, float xi, float zi,
                float xj, float zj) {
    const float dx = xj - xi, dz = zj - zi;
    for (size_t k = 0; k < n; ++k) {
        const bool spans = (zi <= pz[k]) != (zj <= pz[k]);
        const float xs = dx * (pz[k] - zi) / dz + xi;
        inside[k] ^= uint8_t(spans & (px[k] < xs));
    }
}

}  // namespace

bool IsPointInPolygon(float px, float pz, std::span<const CropVertex> polygon) {
    bool inside = false;
    const size_t n = polygon.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const float xi = polygon[i].x, zi = polygon[i].z;
        const float xj = polygon[j].x, zj = polygon[j].z;
        if ((zi <= pz && pz < zj) || (zj <= pz && pz < zi)) {
            const float xs = (xj - xi) * (pz - zi) / (zj - zi) + xi;
            if (px < xs) inside = !inside;
        }
    }
    return inside;
}

void markInsidePolygon(std::span<const LivePoint> points, std::span<const CropVertex> polygon,
                       std::span<uint8_t> inside) {
    alignas(64) std::array<float, Block> px;
    alignas(64) std::array<float, Block> pz;
    const size_t vertices = polygon.size();
    for (size_t start = 0; start < points.size(); start += Block) {
        const size_t n = std::min(Block, points.size() - start);
        for (size_t k = 0; k < n; ++k) {
            px[k] = points[start + k].x;
            pz[k] = points[start + k].z;
        }
        uint8_t* flags = inside.data() + start;
        std::fill_n(flags, n, uint8_t{0});
        for (size_t i = 0, j = vertices - 1; i < vertices; j = i++) {
            flipAtEdge(px.data(), pz.data(), flags, n, polygon[i].x, polygon[i].z, polygon[j].x,
                       polygon[j].z);
        }
    }
}

CropResult cropPoints(std::span<const LivePoint> points, std::span<const CropVertex> polygon,
                      bool invert, const Progress& progress, std::stop_token stop) {
    CropResult result;
    const size_t n = points.size();
    const size_t piece = Block * PieceBlocks;
    const size_t pieces = (n + piece - 1) / piece;
    // Written whole by the test before it is read: left uninitialised, so its pages are first
    // touched by the threads that fill them.
    const auto insideFlags = std::make_unique_for_overwrite<uint8_t[]>(n);
    const std::span<uint8_t> inside(insideFlags.get(), n);
    std::vector<size_t> keptIn(pieces + 1, 0);  // kept points of each piece, then offsets
    const uint8_t keep = invert ? 1 : 0;

    // First the test, in parallel slices (nine tenths of the progress bar)...
    const Progress markProgress = [&](double share) {
        if (progress) progress(0.9 * share);
    };
    const bool marked = runInPieces(
        n, piece, workersUpTo(SavedRunWorkers),
        [&](size_t begin, size_t end) {
            markInsidePolygon(points.subspan(begin, end - begin), polygon,
                              inside.subspan(begin, end - begin));
            keptIn[begin / piece] =
                size_t(std::count(inside.begin() + begin, inside.begin() + end, keep));
        },
        markProgress, stop);
    if (!marked) {
        result.stopped = true;
        return result;
    }
    // ...then each piece's kept points copied to their place in the new buffer, also in
    // parallel: the first writes to fresh memory cost as much as the copy.
    size_t total = 0;
    for (size_t& k : keptIn) total += std::exchange(k, total);
    try {
        result.kept = PointBuffer(total);
    } catch (const std::bad_alloc&) {
        result.error = "no memory for " + std::to_string(total) + " points";
        return result;
    }
    LivePoint* out = result.kept.data();
    runInPieces(n, piece, workersUpTo(SavedRunWorkers),
                [&](size_t begin, size_t end) {
                    LivePoint* to = out + keptIn[begin / piece];
                    for (size_t k = begin; k < end; ++k) {
                        if (inside[k] == keep) *to++ = points[k];
                    }
                },
                {}, {});
    result.kept.setSize(total);
    if (progress) progress(1.0);
    return result;
}

}  // namespace tervalo::files
