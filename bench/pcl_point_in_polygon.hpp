#pragma once

#include <memory>
#include <span>
#include <vector>

#include "common/live_point.hpp"
#include "files/polygon_crop.hpp"

namespace tervalo::bench {

// The reference crop the production one is measured against: PCL's isXYPointIn2DXYPolygon on
// pcl::PointXYZ, the scene's x/z plane given to PCL as its x/y plane, keeping the points the
// test puts outside the polygon. The points are converted to PCL's cloud once, outside the
// timing; the kept points are copied from the scene's points, as the production crop does.
class PclPointInPolygon {
public:
    static bool available();

    PclPointInPolygon(std::span<const LivePoint> points, std::span<const CropVertex> polygon);
    ~PclPointInPolygon();
    PclPointInPolygon(const PclPointInPolygon&) = delete;
    PclPointInPolygon& operator=(const PclPointInPolygon&) = delete;

    std::vector<LivePoint> cropOutside() const;

private:
    struct Clouds;
    std::unique_ptr<Clouds> clouds_;
    std::span<const LivePoint> points_;
};

}  // namespace tervalo::bench
