#include "display/live_mesh.hpp"

#include <algorithm>
#include <span>
#include <string>

namespace tervalo::display {

LiveMesh::LiveMesh(scene::Node& chunkParent, scene::Node& overview, HandOverList& handOver,
                   const DisplayParameters& display, std::function<int()> pointLimitNum)
    : chunkParent_(chunkParent),
      overview_(overview),
      handOver_(handOver),
      display_(display),
      pointLimitNum_(std::move(pointLimitNum)) {}

void LiveMesh::Start() {
    downSampleMesh_ = std::make_shared<scene::PointMesh>();
    overview_.pointRenderer =
        scene::PointRenderer{downSampleMesh_, display_.materialForCurrentMode()};
}

void LiveMesh::createChunk() {
    scene::Node& chunk = chunkParent_.addChild("Mesh Object" + std::to_string(meshArrayCount_));
    mesh_ = std::make_shared<scene::PointMesh>();
    // A chunk ends a little past a million points: sized once, it is never moved while it grows.
    mesh_->reserve(ChunkPoints + 16 * BatchThreshold);
    chunk.pointRenderer = scene::PointRenderer{mesh_, display_.materialForCurrentMode()};
}

void LiveMesh::rebuildOverviewMesh(bool halved) {
    if (!downSampleMesh_) Start();
    // Between halvings the overview lists only grow, so the mesh a drop builds is the previous
    // one plus the points added since: appending that tail lets the renderer send only it. After
    // a halving the content is new and goes whole.
    const size_t shown = downSampleMesh_->size();
    if (halved || shown > verts_DownSample_.size()) {
        downSampleMesh_->assign(verts_DownSample_);
    } else {
        downSampleMesh_->append(std::span(verts_DownSample_).subspan(shown));
    }
}

void LiveMesh::UpdateMesh() {
    // Points wait until a batch of more than 5 000 is there: one upload per frame at most.
    if (!handOver_.takeIfMoreThan(BatchThreshold, batch_)) return;

    const size_t step = size_t{1} << downSampleCount_;
    for (size_t i = 0; i < batch_.size(); i += step) verts_DownSample_.push_back(batch_[i]);
    PointCount_ += static_cast<int>(batch_.size() + (batch_.size() + step - 1) / step);

    if (IsFirst_) {
        createChunk();
        IsFirst_ = false;
    }
    // The chunk's mesh grows by the batch; the renderer sends only the new tail to the GPU.
    mesh_->append(batch_);
    batch_.clear();

    if (mesh_->size() > ChunkPoints) {
        ++meshArrayCount_;
        createChunk();
        if (display_.displayModeValue == 3) applyDisplayToAll();
    }

    // A stored budget below one chunk would drop the growing chunk itself: one is the least.
    const int budget = std::max(1, pointLimitNum_());
    if (meshArrayCount_ > budget - 1 && !chunkParent_.children().empty()) {
        // Drop the oldest chunk; the overview becomes what shows the older part of the run.
        const auto& oldest = chunkParent_.children().front();
        if (oldest->pointRenderer && oldest->pointRenderer->mesh) {
            PointCount_ -= static_cast<int>(oldest->pointRenderer->mesh->size());
        }
        chunkParent_.destroyChild(0);
        --meshArrayCount_;
        rebuildOverviewMesh(false);
    }

    if (verts_DownSample_.size() > OverviewPoints) {
        // Halve the overview: keep the even positions, and take every 2^(k+1)-th point from now.
        ++downSampleCount_;
        const size_t oldSize = verts_DownSample_.size();
        size_t kept = 0;
        for (size_t i = 0; i < oldSize; i += 2) verts_DownSample_[kept++] = verts_DownSample_[i];
        verts_DownSample_.resize(kept);
        PointCount_ += static_cast<int>(kept) - static_cast<int>(oldSize);
        rebuildOverviewMesh(true);
    }
}

void LiveMesh::clear() {
    mesh_.reset();
    meshArrayCount_ = 0;
    handOver_.clear();
    verts_DownSample_.clear();
    verts_DownSample_.shrink_to_fit();
    PointCount_ = 0;
    downSampleCount_ = 1;
    IsFirst_ = true;
    chunkParent_.destroyChildren();
    if (downSampleMesh_) downSampleMesh_->clear();
}

namespace {
template <typename F>
void forEachRenderer(scene::Node& chunkParent, scene::Node& overview, F&& f) {
    if (chunkParent.pointRenderer) f(*chunkParent.pointRenderer);
    for (const auto& chunk : chunkParent.children()) {
        if (chunk->pointRenderer) f(*chunk->pointRenderer);
    }
    if (overview.pointRenderer) f(*overview.pointRenderer);
}
}  // namespace

void LiveMesh::applyDisplayToAll() {
    forEachRenderer(chunkParent_, overview_, [this](scene::PointRenderer& r) {
        r.material = display_.materialForCurrentMode();
    });
}

void LiveMesh::setFloatOnAll(const std::string& name, float value) {
    forEachRenderer(chunkParent_, overview_,
                    [&](scene::PointRenderer& r) { r.material.setFloat(name, value); });
}

}  // namespace tervalo::display
