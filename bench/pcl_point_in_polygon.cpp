/*
 * Crops points with PCL's polygon test when TERVALO_BENCH_HAVE_PCL is set; otherwise stubs keep
 * the class linkable, and available() tells an empty crop from a missing PCL.
 */
#include "pcl_point_in_polygon.hpp"

#if TERVALO_BENCH_HAVE_PCL
#include <pcl/point_cloud.h>
#include <pcl/point_types.h>
#include <pcl/segmentation/extract_polygonal_prism_data.h>
#endif

namespace tervalo::bench {

#if TERVALO_BENCH_HAVE_PCL

struct PclPointInPolygon::Clouds {
    pcl::PointCloud<pcl::PointXYZ> points;
    pcl::PointCloud<pcl::PointXYZ> polygon;
};

bool PclPointInPolygon::available() { return true; }

// Only a view of the points is kept, so the caller's array must outlive this object unchanged; the
// polygon is copied.
PclPointInPolygon::PclPointInPolygon(std::span<const LivePoint> points,
                                     std::span<const CropVertex> polygon)
    : clouds_(std::make_unique<Clouds>()), points_(points) {
    clouds_->points.resize(points.size());
    for (size_t k = 0; k < points.size(); ++k) {
        // Point (1, 2, 3) is stored as (1, 3, 2). Slot k stays point k, which cropOutside() relies
        // on to return the original.
        clouds_->points[k] = pcl::PointXYZ(points[k].x, points[k].z, points[k].y);
    }
    for (const CropVertex& v : polygon) {
        clouds_->polygon.push_back(pcl::PointXYZ(v.x, v.z, v.y));
    }
}

std::vector<LivePoint> PclPointInPolygon::cropOutside() const {
    std::vector<LivePoint> kept;
    kept.reserve(points_.size());
    for (size_t k = 0; k < points_.size(); ++k) {
        if (!pcl::isXYPointIn2DXYPolygon(clouds_->points[k], clouds_->polygon)) {
            kept.push_back(points_[k]);
        }
    }
    return kept;
}

#else

struct PclPointInPolygon::Clouds {};
bool PclPointInPolygon::available() { return false; }
PclPointInPolygon::PclPointInPolygon(std::span<const LivePoint> points, std::span<const CropVertex>)
    : points_(points) {}
std::vector<LivePoint> PclPointInPolygon::cropOutside() const { return {}; }

#endif

// Defined after both versions of Clouds, since unique_ptr needs the complete type to delete it.
PclPointInPolygon::~PclPointInPolygon() = default;

}  // namespace tervalo::bench
