// The polygon crop of the saved-run viewer: entering and leaving crop mode, applying a polygon
// in the background, undo, invert, the save dialogs, and the height band.
#include <span>

#include "camera/cut_section_camera.hpp"
#include "files/crop_save.hpp"
#include "logging/logger.hpp"
#include "ui/review_meshes.hpp"
#include "ui/texts.hpp"
#include "ui/ui.hpp"

namespace tervalo::ui {

namespace {

constexpr Bilingual Success{"Success", "保存成功"};
constexpr Bilingual Fail{"Fail", "保存失败"};
constexpr Bilingual CropInside{"CropInside", "裁掉内部"};
constexpr Bilingual CropOutside{"CropOutside", "裁掉外部"};

// The polygon's apply, undo and invert buttons and the crop-done button.
constexpr const char* CropButtons[] = {"viewercutsectionconfirm", "viewercutsectionreturn",
                                       "filealbumviewercropinvert", "filealbumviewercropdone"};
// Every crop control that a running crop disables.
constexpr const char* CropActions[] = {"viewercutsectionconfirm",   "viewercutsectionreturn",
                                       "viewercutsectioncancel",    "viewercropreturn",
                                       "filealbumviewercropinvert", "filealbumviewercropdone"};

}  // namespace

void UI::cropControls(bool cropping) {
    for (const char* name : CropButtons) elements.setDisplay(name, cropping);
    elements.setTop("filealbumviewertopbar", 0);
    elements.setDisplay("filealbumviewercamerareset", true);
    elements.setDisplay("filealbumviewerhud", !cropping);
    fileAlbumViewerHudDisplayBool = true;
    elements.setReadOnly("filealbumviewerfilename", cropping);
}

void UI::cropButtonsEnabled(bool enabled) {
    for (const char* name : CropActions) elements.setEnabled(name, enabled);
}

void UI::cropEnter() {
    if (!fileAlbumReviewFileBool || isCroping || readJob_.running()) return;
    isCroping = true;
    cutSectionDrawing = true;
    cropStack.cropConfirm();  // no polygon, empty stacks; the shown points stay
    try {
        if (cutSection) {
            const ViewerOrbit o = viewerOrbit ? viewerOrbit() : ViewerOrbit{};
            cutSection->cutCameraPosition({o.x, o.y, o.z}, o.distance);
        }
    } catch (const std::exception& e) {
        logging::error(std::string("here wrong") + e.what());
    }
    cropControls(true);
    elements.setText("filealbumviewercropinvert", cropStack.cropInvertBool()
                                                      ? tr(CropOutside.en, CropOutside.zh)
                                                      : tr(CropInside.en, CropInside.zh));
    elements.setRight("filealbumviewersidebar", -20);
    fileAlbumViewerSidebarShowBool = false;
    fileAlbumViewerSideBarShown = false;
    elements.setDisplay("filealbumviewerrendermode", true);
    elements.setDisplay("filealbumviewerhistorypath", true);
    elements.setDisplay("filealbumviewerinfo", false);
}

void UI::cropApply() {
    if (!isCroping || cropJob_.running() || cropStack.polygonVertices().empty()) return;
    const files::CropStack::CropRequest request = cropStack.cropRequest();
    // The job reads the shown points while every control that could change them is disabled
    // and taps add no vertex.
    cropButtonsEnabled(false);
    if (cutSection) cutSection->isDrawing = false;
    const std::span<const LivePoint> points = cropStack.shown();
    cropJob_.start(
        [points, request](const files::Progress& progress, std::stop_token stop) {
            SavedRunCrop out{
                files::cropPoints(points, request.polygon, request.invert, progress, stop), {}};
            if (!out.crop.stopped && out.crop.error.empty()) {
                out.meshPoints = BinaryWR::toLivePoints(out.crop.kept);
            }
            return out;
        },
        [this](double share) {
            elements.setDisplay("filealbumviewerloadprogress", true);
            elements.setValue("filealbumviewerloadprogress", static_cast<float>(share));
        },
        [this, request](SavedRunCrop out) {
            files::CropResult& result = out.crop;
            elements.setDisplay("filealbumviewerloadprogress", false);
            cropButtonsEnabled(true);
            if (cutSection) cutSection->isDrawing = isCroping;
            if (!result.error.empty()) {
                logging::error("[UIErr]crop Error : " + result.error);
                alertDisplay(result.error, result.error, 3);
                return;
            }
            if (result.stopped || !cropStack.commitCrop(request, std::move(result.kept))) return;
            showReviewedPoints(&out.meshPoints);
            if (cutSection) cutSection->redraw();
        });
}

void UI::cropUndo() {
    if (cropJob_.running()) return;
    const files::CropStack::Undo undo = cropStack.ReturnDrawingPolygon();
    if (undo == files::CropStack::Undo::RestoredCrop) showReviewedPoints();
    if (undo != files::CropStack::Undo::Nothing && cutSection) cutSection->redraw();
}

void UI::cropMeshUndo() {
    if (cropJob_.running()) return;
    if (cropStack.returnCropMesh()) showReviewedPoints();
}

void UI::cropCancel() {
    if (cropJob_.running()) return;
    cropStack.deletePoint();
    if (cutSection) cutSection->redraw();
}

void UI::cropInvert() {
    if (cropJob_.running()) return;
    cropStack.invert();
    elements.setText("filealbumviewercropinvert", cropStack.cropInvertBool()
                                                      ? tr(CropOutside.en, CropOutside.zh)
                                                      : tr(CropInside.en, CropInside.zh));
}

void UI::cropDone() {
    if (cropJob_.running()) return;
    elements.setDisplay("cutsectionoptiontab", true);
}

void UI::restoreViewingCamera() {
    const bool firstPerson = CameraMode == 1;
    elements.setValue("viewersidebarcamerafov", cameras->fieldOfView(firstPerson));
    cameras->activateView(firstPerson);
}

void UI::cropExit() {
    cropJob_.cancel();
    cropStack.cropExit();
    if (cutSection) cutSection->disable();
    if (cropStack.shownRevision() != shownRevision_) showReviewedPoints();
}

void UI::cutSectionQuitUIFunction() {
    cutSectionDrawing = false;
    if (cutSection) cutSection->isDrawing = false;
    cropExit();
    isCroping = false;
    restoreViewingCamera();
    for (const char* name :
         {"filealbumsidebarsectiondeletebtn", "filealbumviewersidebarsettingslabel",
          "filealbumviewersidebaruploadbtn"}) {
        elements.setDisplay(name, true);
    }
    for (const char* name : CropButtons) elements.setDisplay(name, false);
    elements.setDisplay("filealbumviewerhud", true);
    fileAlbumViewerHudDisplayBool = true;
    elements.setReadOnly("filealbumviewerfilename", false);
    cropButtonsEnabled(true);
}

void UI::cropSave(bool asNew) {
    if (cropJob_.running()) return;
    elements.setDisplay("cutsectionoptiontab", false);
    isCroping = false;
    cutSectionDrawing = false;
    if (cutSection) cutSection->isDrawing = false;
    const files::CropThumbnail thumbnail = [this](const std::string& run) {
        if (!capture || !cutSection) return;
        if (auto error = capture->cropSaveScreenshot(run, cutSection->savePose(),
                                                     cutSection->lens.orthographicSize)) {
            logging::error("[UIErr]crop thumbnail Error : " + *error);
        }
    };
    const std::string name = fileAlbumSelectFileName;
    files::SaveOutcome out;
    if (asNew) {
        const CameraPose pose = cutSection ? cutSection->savePose() : CameraPose{};
        out = files::fileAlbumViewerSaveNewFile(appDataDir_, name, cropStack.shown(), projectList,
                                                pose, thumbnail);
        // The source run's points from before the first crop are shown again.
        cropExit();
    } else {
        out = files::fileAlbumViewerSaveCropFile(appDataDir_, name, cropStack.shown(), thumbnail);
        // The crops stay on screen.
        cropStack.cropConfirm();
        if (cutSection) cutSection->disable();
    }
    if (!out.success) logging::error("[UIErr]crop save Error : " + out.error);
    if (out.success) {
        alertDisplay(Success.en, Success.zh, 2);
    } else {
        alertDisplay(Fail.en, Fail.zh, 2);
    }
    restoreViewingCamera();
    cutSectionQuitUIFunction();
    for (const char* name : CropButtons) elements.setDisplay(name, false);
    elements.setTop("filealbumviewertopbar", 0);
    elements.setDisplay("filealbumviewercamerareset", true);
    elements.setDisplay("filealbumviewerinfo", true);
    elements.setDisplay("filealbumviewerhud", true);
    fileAlbumViewerHudDisplayBool = true;
}

void UI::cropSaveAsNewFromSideBar() {
    if (cropJob_.running() || !fileAlbumReviewFileBool) return;
    const CameraPose pose = cutSection ? cutSection->savePose() : CameraPose{};
    const files::SaveOutcome out = files::fileAlbumViewerSaveNewFile(
        appDataDir_, fileAlbumSelectFileName, cropStack.shown(), projectList, pose,
        [this](const std::string& run) {
            if (capture && cutSection) {
                capture->cropSaveScreenshot(run, cutSection->savePose(),
                                            cutSection->lens.orthographicSize);
            }
        });
    if (!out.success) {
        logging::error("[UIErr]crop save Error : " + out.error);
        alertDisplay(Fail.en, Fail.zh, 2);
        return;
    }
    cutSectionQuitUIFunction();
    isCroping = false;
    alertDisplay(Success.en, Success.zh, 2);
}

void UI::cropBackPressed() {
    if (cropStack.cropMeshCount() > 0) {
        elements.setDisplay("cutsectionexittab", true);
        return;
    }
    cutSectionQuitUIFunction();
}

void UI::heightBandSwitch() {
    if (elements.at("filealbumviewerplanetoggle").checked) {
        elements.setTop("filealbumviewerplanesliderrow", 15);
        fileAlbumPlaneRange =
            files::parseFileAlbumPlaneRange(elements.at("filealbumviewerplaneinput").text);
        files::heightBandOn(reviewLook, fileAlbumPlaneRange,
                            elements.at("filealbumviewerplaneslider").value);
    } else {
        elements.setTop("filealbumviewerplanesliderrow", 9);
        files::heightBandOff(reviewLook);
    }
    if (binaryWR) binaryWR->applyLook(reviewLook);
}

void UI::heightBandInput() {
    if (!elements.at("filealbumviewerplanetoggle").checked) return;
    fileAlbumPlaneRange =
        files::parseFileAlbumPlaneRange(elements.at("filealbumviewerplaneinput").text);
    reviewLook.returnZPlatRangeBin(fileAlbumPlaneRange);
    if (binaryWR) binaryWR->applyLook(reviewLook);
}

void UI::heightBandSlider() {
    if (!elements.at("filealbumviewerplanetoggle").checked) return;
    reviewLook.returnZPlatBin(elements.at("filealbumviewerplaneslider").value);
    if (binaryWR) binaryWR->applyLook(reviewLook);
}

void UI::heightBandOffAndReset() {
    elements.setChecked("filealbumviewerplanetoggle", false);
    elements.setTop("filealbumviewerplanesliderrow", 9);
    elements.setValue("filealbumviewerplaneslider", 0);
    files::heightBandOff(reviewLook);
    if (binaryWR) binaryWR->applyLook(reviewLook);
}

}  // namespace tervalo::ui
