#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "net/point_datagram.hpp"

namespace tervalo::bench {

// The reference thinning the point path is measured against: PCL's pcl::VoxelGrid on
// pcl::PointXYZRGB, with the leaf size set to the cell size, on the same points in the scanner
// frame. The points are converted to PCL's cloud once, outside the timing.
//
// VoxelGrid numbers its voxels with one 32-bit integer over the cloud's bounding box and refuses
// (returns the input unfiltered) a cloud whose box holds more voxels than that. Such a cloud is
// cut into slabs along x at voxel boundaries: a point goes to a slab by the voxel index VoxelGrid
// itself gives it, floor(x / leaf), so every voxel lies in exactly one slab and the slabs
// together give the voxels of the whole cloud. The cut is made outside the timing too.
class PclVoxelGrid {
public:
    // False when the benchmarks were built without PCL; nothing else may then be called.
    static bool available();

    PclVoxelGrid(std::span<const net::ScannerPoint> points, float leaf);
    ~PclVoxelGrid();
    PclVoxelGrid(const PclVoxelGrid&) = delete;
    PclVoxelGrid& operator=(const PclVoxelGrid&) = delete;

    struct Run {
        double seconds = 0;
        uint64_t voxels = 0;  // points VoxelGrid returned
    };
    // Filters every slab once; the time covers VoxelGrid's work only.
    Run run();

    // VoxelGrid, given the whole cloud, refused it. Asked of VoxelGrid itself, on the two corners
    // of the cloud's bounding box: its check looks at nothing else.
    bool wholeRefused() const { return wholeRefused_; }
    // Voxels of the whole cloud's box, as VoxelGrid counts them for its check.
    double wholeVoxels() const { return wholeVoxels_; }
    size_t slabs() const;
    int64_t slabWidthVoxels() const { return slabWidth_; }

private:
    struct Clouds;
    std::unique_ptr<Clouds> clouds_;
    float leaf_;
    bool wholeRefused_ = false;
    double wholeVoxels_ = 0;
    int64_t slabWidth_ = 0;
};

}  // namespace tervalo::bench
