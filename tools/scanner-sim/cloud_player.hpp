#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "point_source.hpp"

namespace tervalo::sim {

// Puts a scan's points in the order a scanner walking through it would register them: along the
// longer horizontal axis of their bounding box, with the front blurred over about a metre so
// each datagram is a band rather than a knife-edge slice. Deterministic for a seed.
void orderAlongWalk(std::vector<net::ScannerPoint>& points, uint64_t seed);

// Plays points (already ordered) from the first to the last, then reports the end.
class CloudPlayer final : public PointSource {
public:
    explicit CloudPlayer(std::shared_ptr<const std::vector<net::ScannerPoint>> points)
        : points_(std::move(points)) {}

    size_t next(std::span<net::ScannerPoint> out) override;
    // A cloud has no path: the scanner is taken to stand at the middle of the band it has just
    // revealed, facing the way the bands move.
    SourcePose pose() const override { return pose_; }

private:
    std::shared_ptr<const std::vector<net::ScannerPoint>> points_;
    size_t position_ = 0;
    SourcePose pose_;
};

}  // namespace tervalo::sim
