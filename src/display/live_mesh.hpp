#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/live_point.hpp"
#include "display/display_parameters.hpp"
#include "display/hand_over_list.hpp"
#include "scene/node.hpp"

namespace tervalo::display {

// Builds the live point meshes from the handed-over points: chunks of about a million points
// below "pointcloudrender" (only the newest `pointLimitNum` of them stay at full density) and a
// thinned overview that keeps the whole run visible once old chunks are dropped.
class LiveMesh {
public:
    static constexpr size_t BatchThreshold = 5000;
    static constexpr size_t ChunkPoints = 1000000;
    static constexpr size_t OverviewPoints = 1000000;

    // `chunkParent` is "pointcloudrender"; `overview` the object that shows the overview mesh.
    LiveMesh(scene::Node& chunkParent, scene::Node& overview, HandOverList& handOver,
             const DisplayParameters& display, std::function<int()> pointLimitNum);

    // Start: the overview object gets its renderer with the current mode's material.
    void Start();
    // Once per frame on the main thread.
    void UpdateMesh();
    // The display side of clearing the live view: lists, chunks, overview, counters.
    void clear();
    // Gives every renderer the current mode's material and display parameters.
    void applyDisplayToAll();
    // Sets one parameter on every renderer's material.
    void setFloatOnAll(const std::string& name, float value);

    int PointCount() const { return PointCount_; }
    int meshArrayCount() const { return meshArrayCount_; }
    int downSampleCount() const { return downSampleCount_; }
    bool IsFirst() const { return IsFirst_; }
    size_t overviewListSize() const { return verts_DownSample_.size(); }
    const std::shared_ptr<scene::PointMesh>& downSampleMesh() const { return downSampleMesh_; }

private:
    void createChunk();
    void rebuildOverviewMesh(bool halved);

    scene::Node& chunkParent_;
    scene::Node& overview_;
    HandOverList& handOver_;
    const DisplayParameters& display_;
    std::function<int()> pointLimitNum_;

    std::vector<LivePoint> batch_;
    std::vector<LivePoint> verts_DownSample_;  // overview lists (positions and colours together)
    std::shared_ptr<scene::PointMesh> mesh_;   // the growing chunk; it holds the chunk's points
    std::shared_ptr<scene::PointMesh> downSampleMesh_;
    int downSampleCount_ = 1;
    int meshArrayCount_ = 0;
    bool IsFirst_ = true;
    int PointCount_ = 0;
};

}  // namespace tervalo::display
