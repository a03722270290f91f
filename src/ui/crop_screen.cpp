/*
 * Runs crop mode for the saved run on screen and keeps its height band in step with the side bar.
 * The polygon held in stack_ goes as a request to a background job over the shown points, and the
 * result is committed to the stack and handed to the viewer. A save does not write those shown
 * points: a second job puts the record file through the stack's applied crops and the height band.
 * cropping_ and the two jobs decide which actions are let in, and quit() is the common way out.
 * addHandlers() connects the buttons to all this.
 */
#include "ui/crop_screen.hpp"

#include <cmath>
#include <span>
#include <string>

#include "camera/cut_section_camera.hpp"
#include "files/crop_save.hpp"
#include "files/review_display.hpp"
#include "logging/logger.hpp"
#include "settings/settings_store.hpp"
#include "ui/album_elements.hpp"
#include "ui/element_names.hpp"
#include "ui/review_meshes.hpp"
#include "ui/saved_run_viewer.hpp"

namespace tervalo::ui {

namespace {

// The polygon's apply, undo and invert buttons and the crop-done button.
constexpr const char* CropButtons[] = {el::viewercutsectionconfirm, el::viewercutsectionreturn,
                                       el::filealbumviewercropinvert, el::filealbumviewercropdone};
// Every crop control that a running crop disables.
constexpr const char* CropActions[] = {el::viewercutsectionconfirm,   el::viewercutsectionreturn,
                                       el::viewercutsectioncancel,    el::viewercropreturn,
                                       el::filealbumviewercropinvert, el::filealbumviewercropdone};
// The side bar's controls that crop mode hides.
constexpr const char* SideBarOutsideCrop[] = {el::filealbumsidebarsectiondeletebtn,
                                              el::filealbumviewersidebarsettingslabel,
                                              el::filealbumviewersidebaruploadbtn};
// The height band's slider row: in view while the band is on.
constexpr float BandRowOn = 15, BandRowOff = 9;
// What the crop's controls cover of the view, in the layout's pixels: the top bar, and an icon
// button with its margin for the floating buttons on the right and the crop buttons along the
// bottom.
constexpr camera::cutSectionCameraScript::Insets CropControls{0, 56, 74, 74};

}  // namespace

CropScreen::CropScreen(SavedRunsContext ctx, SavedRunViewer& viewer)
    : ctx_(std::move(ctx)), elements_(ctx_.screen.elements), viewer_(viewer) {}

// on() appends without looking for duplicates, so a second call would run the actions twice per
// click. The handlers capture this, so the object must stay in place for as long as the elements
// can raise events.
void CropScreen::addHandlers() {
    // Written straight through at(), which tells no observer and leaves the revision alone; that
    // suits a starting state.
    elements_.at(el::filealbumviewerplanesliderrow).top = BandRowOff;
    // The crop's buttons show in crop mode only.
    for (const char* name : CropButtons) elements_.setDisplay(name, false);
    // The band's half-width starts at the live view's (its field is in metres, set before the
    // handlers; this one in centimetres), so that switching the band on shows a band.
    if (elements_.at(el::filealbumviewerplaneinput).text.empty()) {
        // Text that is no number counts as 1 metre and gives "100"; "1.5" gives "150". Rounding
        // keeps a product that falls just short of a whole number from losing a centimetre.
        const float metres =
            settings::textToFloat(elements_.at(el::viewersidebarclipinput).text).value_or(1.0f);
        elements_.at(el::filealbumviewerplaneinput).text =
            std::to_string(static_cast<int>(std::lround(metres * 100)));
    }
    const auto click = [this](const char* name, std::function<void()> f) {
        elements_.on(name, ElementEvent::Click, std::move(f));
    };
    click(el::filealbumviewersidebarsaveasnewbtn, [this] { saveAsNewFromSideBar(); });
    elements_.on(el::filealbumviewerplanetoggle, ElementEvent::ValueChange,
                 [this] { heightBandSwitch(); });
    elements_.on(el::filealbumviewerplaneinput, ElementEvent::TextChange,
                 [this] { heightBandInput(); });
    elements_.on(el::filealbumviewerplaneslider, ElementEvent::ValueChange,
                 [this] { heightBandSlider(); });
    click(el::filealbumsidebarsectiondeletebtn, [this] { enter(); });
    click(el::viewercutsectionconfirm, [this] { apply(); });
    click(el::viewercutsectionreturn, [this] { undo(); });
    click(el::viewercropreturn, [this] { meshUndo(); });
    click(el::viewercutsectioncancel, [this] { cancelPolygon(); });
    click(el::filealbumviewercropinvert, [this] { invert(); });
    click(el::filealbumviewercropdone, [this] { done(); });
    click(el::cutsectionoptionquit,
          [this] { elements_.setDisplay(el::cutsectionoptiontab, false); });
    click(el::cutsectionoptionsave, [this] { save(false); });
    click(el::cutsectionoptionsaveasnew, [this] { save(true); });
    click(el::cutsectionexitquit, [this] { elements_.setDisplay(el::cutsectionexittab, false); });
    click(el::cutsectionexitdiscard, [this] {
        elements_.setDisplay(el::cutsectionexittab, false);
        quit();
    });
    // Goes on to the save dialog rather than saving at once, since the choice between overwriting
    // the run and making a new one is still open.
    click(el::cutsectionexitsave, [this] {
        elements_.setDisplay(el::cutsectionexittab, false);
        elements_.setDisplay(el::cutsectionoptiontab, true);
    });
}

// Only enter() calls this, with true. quit() puts the buttons, the HUD and the file name back
// itself, so a control added here needs its counterpart there.
void CropScreen::controls(bool cropping) {
    for (const char* name : CropButtons) elements_.setDisplay(name, cropping);
    elements_.setTop(el::filealbumviewertopbar, 0);
    elements_.setDisplay(el::filealbumviewercamerareset, true);
    elements_.setDisplay(el::filealbumviewerhud, !cropping);
    viewer_.hudShownAgain();
    elements_.setReadOnly(el::filealbumviewerfilename, cropping);
}

void CropScreen::buttonsEnabled(bool enabled) {
    for (const char* name : CropActions) elements_.setEnabled(name, enabled);
}

void CropScreen::showInvertLabel() {
    elements_.setText(el::filealbumviewercropinvert,
                      ctx_.screen.tr(stack_.cropInvertBool() ? CropOutside : CropInside));
}

void CropScreen::enter() {
    // Without an open run, or while one is still being read, there are no settled points to crop.
    // A second entry would empty the stacks in cropConfirm() and lose the undo history.
    if (!viewer_.isOpen() || cropping_ || viewer_.reading()) return;
    cropping_ = true;
    stack_.cropConfirm();  // no polygon, empty stacks; the shown points stay
    // A failure of the crop camera is only logged: cropping_ is already set, so the controls below
    // must still appear to give the user a way out.
    try {
        if (ctx_.scene.cutSection) {
            const ViewerOrbit o = ctx_.scene.viewerOrbit ? ctx_.scene.viewerOrbit() : ViewerOrbit{};
            ctx_.scene.cutSection->cutCameraPosition({o.x, o.y, o.z}, o.distance);
            frameRun();
        }
    } catch (const std::exception& e) {
        logging::error(std::string("here wrong") + e.what());
    }
    controls(true);
    showInvertLabel();
    viewer_.sideBarClosedForCrop();
}

void CropScreen::apply() {
    // An empty polygon starts no job, and a second press during a crop is ignored, so one result
    // at a time comes back for the stack.
    if (!cropping_ || job_.running() || stack_.polygonVertices().empty()) return;
    // The same request goes to the job and later to commitCrop(), so the crop is recorded with the
    // polygon and the inversion it was computed with.
    const files::CropStack::CropRequest request = stack_.cropRequest();
    // The job reads the shown points while every control that could change them is disabled
    // and taps add no vertex.
    buttonsEnabled(false);
    camera::cutSectionCameraScript* const cut = ctx_.scene.cutSection;
    if (cut) cut->isDrawing = false;
    // The span copies nothing: the points stay owned by stack_ and must not be replaced while the
    // job reads them.
    const std::span<const LivePoint> points = stack_.shown();
    job_.start(
        [points, request](const files::Progress& progress, std::stop_token stop) {
            // This part runs in the background and captures the span and the request but not this,
            // so it touches no element. Laying out the mesh points here as well spares the main
            // thread that work; a stopped or failed crop skips it, as its points are not shown.
            SavedRunCrop out{
                files::cropPoints(points, request.polygon, request.invert, progress, stop), {}};
            if (!out.crop.stopped && out.crop.error.empty()) {
                out.meshPoints = BinaryWR::toLivePoints(out.crop.kept);
            }
            return out;
        },
        [this](double share) {
            elements_.setDisplay(el::filealbumviewerloadprogress, true);
            elements_.setValue(el::filealbumviewerloadprogress, static_cast<float>(share));
        },
        [this, request](SavedRunCrop out) { cropDone(request, std::move(out)); });
}

// The background crop handed its result over: the kept points on screen, or the error shown.
void CropScreen::cropDone(const files::CropStack::CropRequest& request, SavedRunCrop out) {
    files::CropResult& result = out.crop;
    camera::cutSectionCameraScript* const cut = ctx_.scene.cutSection;
    elements_.setDisplay(el::filealbumviewerloadprogress, false);
    buttonsEnabled(true);
    // Drawing comes back only if crop mode is still on, not unconditionally.
    if (cut) cut->isDrawing = cropping_;
    if (!result.error.empty()) {
        logging::error("[UIErr]crop Error : " + result.error);
        ctx_.alert(result.error, result.error, 3);
        return;
    }
    // The order of the tests matters: a stopped result holds no complete set of points and must
    // not reach commitCrop(). If the stack turns the crop down, the screen stays as it is.
    if (result.stopped || !stack_.commitCrop(request, std::move(result.kept))) return;
    // result is a reference into out, and only its kept points were moved away, so the prepared
    // mesh points are still intact here.
    viewer_.showShownPoints(&out.meshPoints);
    if (cut) cut->redraw();
}

void CropScreen::undo() {
    if (job_.running()) return;
    // One step back can touch two things. RestoredCrop changes the points, so both the viewer and
    // the crop camera's drawing are refreshed; another step that did something needs the drawing
    // alone; Nothing needs neither.
    const files::CropStack::Undo step = stack_.ReturnDrawingPolygon();
    if (step == files::CropStack::Undo::RestoredCrop) viewer_.showShownPoints();
    if (step != files::CropStack::Undo::Nothing && ctx_.scene.cutSection) {
        ctx_.scene.cutSection->redraw();
    }
}

void CropScreen::meshUndo() {
    if (job_.running()) return;
    // The points are sent to the viewer again only when the stack reports that it went back a
    // crop; with nothing to take back the mesh is left alone.
    if (stack_.returnCropMesh()) viewer_.showShownPoints();
}

void CropScreen::cancelPolygon() {
    if (job_.running()) return;
    stack_.deletePoint();
    if (ctx_.scene.cutSection) ctx_.scene.cutSection->redraw();
}

void CropScreen::invert() {
    if (job_.running()) return;
    // Nothing is cropped here. The choice counts from the next apply(), whose request carries it
    // as request.invert.
    stack_.invert();
    showInvertLabel();
}

void CropScreen::done() {
    if (job_.running()) return;
    // Crop mode stays on behind the dialog: its quit button just closes it and drawing can go on,
    // while its two save buttons lead to save().
    elements_.setDisplay(el::cutsectionoptiontab, true);
}

void CropScreen::resetCamera() {
    // Unlike enter(), which falls back to a default orbit, a reset without an orbit to read does
    // nothing. The framing comes after the reset so that it has the last word on the view.
    if (!ctx_.scene.cutSection || !ctx_.scene.viewerOrbit) return;
    const ViewerOrbit o = ctx_.scene.viewerOrbit();
    ctx_.scene.cutSection->cropCameraReset({o.x, o.y, o.z}, o.distance);
    frameRun();
}

// The run's box fills the view clear of the crop's controls.
void CropScreen::frameRun() {
    float lo[3], hi[3];
    // lo and hi hold no values until shownBounds() fills them, so a false from it must end the
    // method before they are read.
    if (!ctx_.scene.cutSection || !viewer_.shownBounds(lo, hi)) return;
    ctx_.scene.cutSection->frameBox({lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]}, CropControls);
}

// The crop's history dropped and the crop camera off; the mesh follows the points shown.
void CropScreen::exitStack() {
    // The job is cancelled before the stack changes, because its span looks into the stack's own
    // points.
    job_.cancel();
    stack_.cropExit();
    if (ctx_.scene.cutSection) ctx_.scene.cutSection->disable();
    viewer_.followShownPoints();
}

// This also runs with crop mode already off: save() clears cropping_ before its job starts, and a
// save from the side bar may never have entered it. The crop camera is disabled in exitStack()
// before the viewing camera is restored.
void CropScreen::quit() {
    cropping_ = false;
    if (ctx_.scene.cutSection) ctx_.scene.cutSection->isDrawing = false;
    exitStack();
    viewer_.restoreViewingCamera();
    for (const char* name : SideBarOutsideCrop) elements_.setDisplay(name, true);
    for (const char* name : CropButtons) elements_.setDisplay(name, false);
    elements_.setDisplay(el::filealbumviewerhud, true);
    viewer_.hudShownAgain();
    elements_.setReadOnly(el::filealbumviewerfilename, false);
    // A cancelled crop has its result dropped, so its cropDone() does not enable the buttons that
    // apply() disabled; that is made up for here.
    buttonsEnabled(true);
}

void CropScreen::saveThumbnail(const std::string& run, bool logError) {
    const SavedRunsScene& scene = ctx_.scene;
    // The picture is taken from the crop camera's current pose and lens size, so callers need it
    // before the camera is disabled. A failure is at most logged and does not change the outcome
    // of the save.
    if (!scene.capture || !scene.cutSection) return;
    const auto error = scene.capture->cropSaveScreenshot(run, scene.cutSection->savePose(),
                                                         scene.cutSection->lens.orthographicSize);
    if (error && logError) logging::error("[UIErr]crop thumbnail Error : " + *error);
}

// After a save from the dialog: the viewer's top bar and its info back as they were before.
void CropScreen::viewerControlsBack() {
    for (const char* name : CropButtons) elements_.setDisplay(name, false);
    elements_.setTop(el::filealbumviewertopbar, 0);
    elements_.setDisplay(el::filealbumviewercamerareset, true);
    elements_.setDisplay(el::filealbumviewerinfo, true);
    elements_.setDisplay(el::filealbumviewerhud, true);
    viewer_.hudShownAgain();
}

files::HeightBandFilter CropScreen::heightBand() const {
    const files::ReviewLook& look = viewer_.look();
    return {elements_.at(el::filealbumviewerplanetoggle).checked, look.zPlat, look.zPlatRange};
}

// The whole record file goes through the crops, which takes a while for a long run: off the main
// thread, with the crop controls disabled until it is done.
void CropScreen::startSave(bool asNew, std::function<void(files::SaveOutcome)> done) {
    buttonsEnabled(false);
    // Folder, run, crops and band are copied now and captured by value. The background work
    // therefore reads nothing of this object, and a later move of the slider does not alter a save
    // under way.
    const std::string folder = ctx_.appDataDir, run = ctx_.chosenRun;
    const std::vector<files::RecordCrop> crops = stack_.appliedCrops();
    const files::HeightBandFilter band = heightBand();
    saveJob_.start(
        [=](const files::Progress& progress, std::stop_token stop) {
            return asNew ? files::writeCropAsNew(folder, run, crops, band, progress, stop)
                         : files::writeCropOver(folder, run, crops, band, progress, stop);
        },
        [this](double share) {
            elements_.setDisplay(el::filealbumviewerloadprogress, true);
            elements_.setValue(el::filealbumviewerloadprogress, static_cast<float>(share));
        },
        [this, done = std::move(done)](files::SaveOutcome out) {
            // The bar and the buttons are put back before done() runs, because done() may call
            // quit(), which then decides what stays visible.
            elements_.setDisplay(el::filealbumviewerloadprogress, false);
            buttonsEnabled(true);
            done(std::move(out));
        });
}

void CropScreen::save(bool asNew) {
    if (busy()) return;
    elements_.setDisplay(el::cutsectionoptiontab, false);
    // With cropping_ off, apply() refuses to start a crop while the file is being written.
    cropping_ = false;
    camera::cutSectionCameraScript* const cut = ctx_.scene.cutSection;
    if (cut) cut->isDrawing = false;
    // The pose is read now, since the camera may have moved by the time the job ends. Overwriting
    // makes no new entry and does not use it, so an empty pose will do.
    const CameraPose pose = asNew && cut ? cut->savePose() : CameraPose{};
    // The run's name is captured as well: the result belongs to the run that was saved, even if
    // chosenRun has changed by then.
    startSave(asNew, [this, asNew, run = ctx_.chosenRun, pose](files::SaveOutcome out) {
        saveDone(asNew, run, pose, out);
    });
}

void CropScreen::saveDone(bool asNew, const std::string& run, const CameraPose& pose,
                          const files::SaveOutcome& out) {
    camera::cutSectionCameraScript* const cut = ctx_.scene.cutSection;
    if (asNew) {
        files::enterCropAsNew(run, out, ctx_.projectList, pose,
                              [this](const std::string& name) { saveThumbnail(name, true); });
        // The source run's points from before the first crop are shown again.
        exitStack();
    } else {
        // The thumbnail comes before disable() below, while the crop camera still stands as the
        // user left it. cropConfirm() then empties the history, so that the cropExit() reached
        // through quit() finds no earlier points to go back to.
        if (out.success) saveThumbnail(run, true);
        // The crops stay on screen.
        stack_.cropConfirm();
        if (cut) cut->disable();
    }
    if (!out.success) logging::error("[UIErr]crop save Error : " + out.error);
    const Bilingual& said = out.success ? CropSaved : CropSaveFailed;
    ctx_.alert(said.en, said.zh, 2);
    viewer_.restoreViewingCamera();
    quit();
    viewerControlsBack();
}

void CropScreen::saveAsNewFromSideBar() {
    if (busy() || !viewer_.isOpen()) return;
    camera::cutSectionCameraScript* const cut = ctx_.scene.cutSection;
    const CameraPose pose = cut ? cut->savePose() : CameraPose{};
    startSave(true, [this, run = ctx_.chosenRun, pose](files::SaveOutcome out) {
        files::enterCropAsNew(run, out, ctx_.projectList, pose,
                              [this](const std::string& name) { saveThumbnail(name, false); });
        // A failed save returns before quit(), leaving the viewer and the crop history as they are
        // for another try.
        if (!out.success) {
            logging::error("[UIErr]crop save Error : " + out.error);
            ctx_.alert(CropSaveFailed.en, CropSaveFailed.zh, 2);
            return;
        }
        quit();
        ctx_.alert(CropSaved.en, CropSaved.zh, 2);
    });
}

void CropScreen::backPressed() {
    if (saveJob_.running()) return;  // the save ends crop mode when it is done
    // Only applied crops are worth a question. A polygon that is merely drawn is dropped without
    // asking: with a count of 0 the mode ends at once, with 1 the dialog opens.
    if (stack_.cropMeshCount() > 0) {
        elements_.setDisplay(el::cutsectionexittab, true);
        return;
    }
    quit();
}

void CropScreen::heightBandSwitch() {
    files::ReviewLook& look = viewer_.look();
    if (elements_.at(el::filealbumviewerplanetoggle).checked) {
        elements_.setTop(el::filealbumviewerplanesliderrow, BandRowOn);
        // The width and the slider are both read afresh, because their own handlers ignore changes
        // made while the band is off.
        files::heightBandOn(
            look, files::parseFileAlbumPlaneRange(elements_.at(el::filealbumviewerplaneinput).text),
            elements_.at(el::filealbumviewerplaneslider).value);
    } else {
        elements_.setTop(el::filealbumviewerplanesliderrow, BandRowOff);
        files::heightBandOff(look);
    }
    viewer_.applyLook();
}

void CropScreen::heightBandInput() {
    if (!elements_.at(el::filealbumviewerplanetoggle).checked) return;
    viewer_.look().returnZPlatRangeBin(
        files::parseFileAlbumPlaneRange(elements_.at(el::filealbumviewerplaneinput).text));
    viewer_.applyLook();
}

void CropScreen::heightBandSlider() {
    if (!elements_.at(el::filealbumviewerplanetoggle).checked) return;
    viewer_.look().returnZPlatBin(elements_.at(el::filealbumviewerplaneslider).value);
    viewer_.applyLook();
}

void CropScreen::heightBandOffAndReset() {
    // setChecked() raises no ValueChange, so heightBandSwitch() does not run from here; the row,
    // the slider and the look have to be reset by hand. The width field keeps its text for the
    // next time.
    elements_.setChecked(el::filealbumviewerplanetoggle, false);
    elements_.setTop(el::filealbumviewerplanesliderrow, BandRowOff);
    elements_.setValue(el::filealbumviewerplaneslider, 0);
    files::heightBandOff(viewer_.look());
    viewer_.applyLook();
}

}  // namespace tervalo::ui
