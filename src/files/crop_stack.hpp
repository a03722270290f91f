#pragma once

#include <cstdint>
#include <stop_token>
#include <vector>

#include "common/live_point.hpp"
#include "files/polygon_crop.hpp"
#include "files/record_crop.hpp"

namespace tervalo::files {

// The crop controller's state (cutSectionCameraScript): the polygon being drawn, the points on
// screen, and two stacks, the polygons applied and the point sets they replaced, newest on top.
// Applying a polygon moves the shown points onto the stack and shows the kept ones; undoing
// moves them back: a swap, never a recomputation. Main thread only; the crop itself may be
// computed elsewhere (computeCrop) and committed here.
class CropStack {
public:
    // Shows a file's points and forgets every crop and polygon.
    void setShown(PointBuffer points);
    const PointBuffer& shown() const { return shown_; }
    // Changes whenever shown() holds other points.
    uint64_t shownRevision() const { return revision_; }

    // A tap at world (x, z): one vertex at CropVertexHeight.
    void ContinueDrawingPolygon(float worldX, float worldZ);
    const std::vector<CropVertex>& polygonVertices() const { return polygonVertices_; }
    const std::vector<std::vector<CropVertex>>& historyPolygonVertices() const {
        return historyPolygonVertices_;
    }
    size_t cropMeshCount() const { return cropMeshList_.size(); }
    // The crops that made the shown points from the points shown first, oldest first: what a
    // save applies to the whole file (one per point set on the stack).
    const std::vector<RecordCrop>& appliedCrops() const { return applied_; }

    // Flips which side a crop removes: false, the inside; true, the outside.
    void invert() { cropInvertBool_ = !cropInvertBool_; }
    bool cropInvertBool() const { return cropInvertBool_; }

    // Applies the drawn polygon; false (nothing changes) when no vertex is drawn or there is no
    // memory for the kept points.
    bool StopDrawingPolygon(const Progress& progress = {});

    // The same in two halves, for a crop computed off the main thread: a request that copies the
    // polygon and notes what is shown, run anywhere against shown() while nothing changes the
    // stack, and a commit that refuses (false) a result computed for points no longer shown.
    struct CropRequest {
        std::vector<CropVertex> polygon;
        bool invert = false;
        uint64_t revision = 0;
    };
    CropRequest cropRequest() const { return {polygonVertices_, cropInvertBool_, revision_}; }
    bool commitCrop(const CropRequest& request, PointBuffer kept);

    enum class Undo { Nothing, RemovedVertex, RestoredCrop };
    // The polygon's undo: drops the last drawn vertex; with none drawn, brings back the points
    // from before the last crop and its polygon for editing.
    Undo ReturnDrawingPolygon();
    // Brings back the points from before the last crop; the applied polygon stays on its stack.
    // False when there is nothing to bring back.
    bool returnCropMesh();
    // Clears the drawn polygon.
    void deletePoint() { polygonVertices_.clear(); }
    // Leaving the crop: the points from before the first crop are shown again; nothing is kept.
    void cropExit();
    // After saving: the crops stay on screen; the polygon and both stacks are emptied.
    void cropConfirm();

private:
    void show(PointBuffer points);

    PointBuffer shown_;
    uint64_t revision_ = 0;
    std::vector<CropVertex> polygonVertices_;
    std::vector<std::vector<CropVertex>> historyPolygonVertices_;
    std::vector<PointBuffer> cropMeshList_;
    std::vector<RecordCrop> applied_;
    bool cropInvertBool_ = false;
};

}  // namespace tervalo::files
