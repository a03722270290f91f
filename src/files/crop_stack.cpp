/*
 * Keeps the undo state of a crop session. Each commit pushes the replaced points, the crop and its
 * polygon onto three stacks, and undo pops them and hands the polygon back for editing. New points
 * come in through show, which advances the revision so that a result computed for earlier points
 * can be recognised.
 */
#include "files/crop_stack.hpp"

namespace tervalo::files {

void CropStack::show(PointBuffer points) {
    shown_ = std::move(points);
    ++revision_;
}

void CropStack::setShown(PointBuffer points) {
    show(std::move(points));
    polygonVertices_.clear();
    historyPolygonVertices_.clear();
    cropMeshList_.clear();
    applied_.clear();
}

void CropStack::ContinueDrawingPolygon(float worldX, float worldZ) {
    polygonVertices_.push_back({worldX, CropVertexHeight, worldZ});
}

bool CropStack::StopDrawingPolygon(const Progress& progress) {
    if (polygonVertices_.empty()) return false;
    const CropRequest request = cropRequest();
    CropResult result = cropPoints(shown_, request.polygon, request.invert, progress);
    if (!result.error.empty()) return false;
    return commitCrop(request, std::move(result.kept));
}

bool CropStack::commitCrop(const CropRequest& request, PointBuffer kept) {
    // A crop requested at revision 4 is refused once show has made it 5.
    if (request.polygon.empty() || request.revision != revision_) return false;
    // This empties shown_, so show has to follow before anyone reads it.
    cropMeshList_.push_back(std::move(shown_));
    applied_.push_back({request.polygon, request.invert});
    show(std::move(kept));
    historyPolygonVertices_.push_back(request.polygon);
    polygonVertices_.clear();
    return true;
}

CropStack::Undo CropStack::ReturnDrawingPolygon() {
    // Vertices go first: with three drawn, the fourth call restores a crop.
    if (!polygonVertices_.empty()) {
        polygonVertices_.pop_back();
        return Undo::RemovedVertex;
    }
    if (historyPolygonVertices_.empty()) return Undo::Nothing;
    returnCropMesh();
    polygonVertices_ = std::move(historyPolygonVertices_.back());
    historyPolygonVertices_.pop_back();
    return Undo::RestoredCrop;
}

bool CropStack::returnCropMesh() {
    if (cropMeshList_.empty()) return false;
    show(std::move(cropMeshList_.back()));
    cropMeshList_.pop_back();
    applied_.pop_back();
    return true;
}

void CropStack::cropExit() {
    // The bottom of the stack holds the points from before the first crop.
    if (!cropMeshList_.empty()) show(std::move(cropMeshList_.front()));
    cropMeshList_.clear();
    applied_.clear();
    historyPolygonVertices_.clear();
    polygonVertices_.clear();
}

// The shown points become the new start; cropExit can no longer go back past them.
void CropStack::cropConfirm() {
    polygonVertices_.clear();
    historyPolygonVertices_.clear();
    cropMeshList_.clear();
    applied_.clear();
}

}  // namespace tervalo::files
