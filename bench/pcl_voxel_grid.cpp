#include "pcl_voxel_grid.hpp"

#if TERVALO_BENCH_HAVE_PCL

#include <pcl/filters/voxel_grid.h>
#include <pcl/point_cloud.h>
#include <pcl/point_types.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "bench_support.hpp"

namespace tervalo::bench {

namespace {

using Cloud = pcl::PointCloud<pcl::PointXYZRGB>;

pcl::PointXYZRGB toPcl(const net::ScannerPoint& p) {
    pcl::PointXYZRGB q;
    q.x = p.x, q.y = p.y, q.z = p.z;
    q.r = p.r, q.g = p.g, q.b = p.b, q.a = p.a;
    return q;
}

// The voxel count VoxelGrid's check computes for a box, per axis.
int64_t voxelsAlong(float lo, float hi, float inverse) {
    return static_cast<int64_t>((hi - lo) * inverse) + 1;
}

size_t filter(const Cloud::ConstPtr& cloud, float leaf, Cloud& out) {
    pcl::VoxelGrid<pcl::PointXYZRGB> grid;
    grid.setInputCloud(cloud);
    grid.setLeafSize(leaf, leaf, leaf);
    grid.filter(out);
    return out.size();
}

}  // namespace

struct PclVoxelGrid::Clouds {
    std::vector<Cloud::Ptr> slabs;
    Cloud out;
};

bool PclVoxelGrid::available() { return true; }

PclVoxelGrid::PclVoxelGrid(std::span<const net::ScannerPoint> points, float leaf)
    : clouds_(std::make_unique<Clouds>()), leaf_(leaf) {
    if (points.empty()) throw std::invalid_argument("PclVoxelGrid: no points");
    // VoxelGrid's own inverse and voxel index, so that the slabs are cut where its voxels end.
    const float inverse = 1.0f / leaf;
    float lo[3], hi[3];
    for (int a = 0; a < 3; ++a) lo[a] = hi[a] = (&points[0].x)[a];
    for (const net::ScannerPoint& p : points) {
        const float c[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], c[a]), hi[a] = std::max(hi[a], c[a]);
    }
    const int64_t dy = voxelsAlong(lo[1], hi[1], inverse);
    const int64_t dz = voxelsAlong(lo[2], hi[2], inverse);
    wholeVoxels_ = static_cast<double>(voxelsAlong(lo[0], hi[0], inverse)) * dy * dz;

    // Ask VoxelGrid: the two corners and a second point in the first corner's voxel come back as
    // two voxels when it filters, as the three points when it refuses.
    {
        Cloud::Ptr corners(new Cloud);
        net::ScannerPoint a{}, b{};
        a.x = lo[0], a.y = lo[1], a.z = lo[2];
        b.x = hi[0], b.y = hi[1], b.z = hi[2];
        corners->push_back(toPcl(a));
        corners->push_back(toPcl(a));
        corners->push_back(toPcl(b));
        Cloud out;
        wholeRefused_ = filter(corners, leaf, out) == 3;
    }

    constexpr int64_t Limit = std::numeric_limits<int32_t>::max();
    // A slab of w voxels along x may span w + 1 in VoxelGrid's count (rounding of its extent).
    slabWidth_ = wholeRefused_ ? std::max<int64_t>(1, Limit / (dy * dz) - 1)
                               : std::numeric_limits<int32_t>::max();
    const auto voxelX = [&](float x) { return static_cast<int64_t>(std::floor(x * inverse)); };
    const int64_t first = voxelX(lo[0]);
    const size_t count = static_cast<size_t>((voxelX(hi[0]) - first) / slabWidth_ + 1);
    std::vector<size_t> sizes(count, 0);
    for (const net::ScannerPoint& p : points) ++sizes[(voxelX(p.x) - first) / slabWidth_];
    clouds_->slabs.resize(count);
    for (size_t s = 0; s < count; ++s) {
        clouds_->slabs[s].reset(new Cloud);
        clouds_->slabs[s]->reserve(sizes[s]);
    }
    for (const net::ScannerPoint& p : points) {
        clouds_->slabs[(voxelX(p.x) - first) / slabWidth_]->push_back(toPcl(p));
    }
    // Drop empty slabs, and make sure VoxelGrid takes every one.
    std::erase_if(clouds_->slabs, [](const Cloud::Ptr& c) { return c->empty(); });
    for (const Cloud::Ptr& c : clouds_->slabs) {
        float l[3], h[3];
        for (int a = 0; a < 3; ++a) l[a] = h[a] = c->points[0].data[a];
        for (const auto& p : c->points) {
            for (int a = 0; a < 3; ++a)
                l[a] = std::min(l[a], p.data[a]), h[a] = std::max(h[a], p.data[a]);
        }
        if (voxelsAlong(l[0], h[0], inverse) * voxelsAlong(l[1], h[1], inverse) *
                voxelsAlong(l[2], h[2], inverse) >
            Limit) {
            throw std::logic_error("PclVoxelGrid: a slab is still too large for VoxelGrid");
        }
    }
}

PclVoxelGrid::~PclVoxelGrid() = default;

size_t PclVoxelGrid::slabs() const { return clouds_->slabs.size(); }

PclVoxelGrid::Run PclVoxelGrid::run() {
    Run run;
    const auto start = Clock::now();
    for (const Cloud::Ptr& slab : clouds_->slabs) run.voxels += filter(slab, leaf_, clouds_->out);
    run.seconds = secondsSince(start);
    return run;
}

}  // namespace tervalo::bench

#else  // built without PCL

#include <stdexcept>

namespace tervalo::bench {

struct PclVoxelGrid::Clouds {};

bool PclVoxelGrid::available() { return false; }

PclVoxelGrid::PclVoxelGrid(std::span<const net::ScannerPoint>, float leaf) : leaf_(leaf) {
    throw std::logic_error("PclVoxelGrid: the benchmarks were built without PCL");
}

PclVoxelGrid::~PclVoxelGrid() = default;

size_t PclVoxelGrid::slabs() const { return 0; }

PclVoxelGrid::Run PclVoxelGrid::run() { return {}; }

}  // namespace tervalo::bench

#endif
