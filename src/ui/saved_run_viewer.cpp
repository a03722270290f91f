/*
 * Puts a saved run on screen in place of the live view and hands the view back at the close.
 * open() starts a background read and shows the viewer's controls at once; readDone() later fills
 * the crop stack, the scene, the info panel and the map. The crop stack holds the points on show,
 * and its revision number, remembered in shownRevision_, tells followShownPoints() when the mesh
 * is out of date. close() undoes this in an order that matters, because the camera pose has to be
 * stored before the cameras are reset.
 */
#include "ui/saved_run_viewer.hpp"

#include <chrono>
#include <ctime>
#include <filesystem>

#include "camera/cut_section_camera.hpp"
#include "files/run_georef.hpp"
#include "files/run_track.hpp"
#include "link/point_cloud_renderer.hpp"
#include "logging/logger.hpp"
#include "ui/album_elements.hpp"
#include "ui/crop_screen.hpp"
#include "ui/element_names.hpp"
#include "ui/georef_info.hpp"
#include "ui/review_meshes.hpp"
#include "ui/run_rename.hpp"

namespace tervalo::ui {

namespace {
// Run trajectory: the fitted run's path in WGS-84 for the map; none for a run not fitted.
std::vector<location::LonLat> runTrack(const std::string& folder, const std::string& name,
                                       const georef::FitReport& fit) {
    if (!fit.georeferenced) return {};
    std::string error;
    const std::vector<files::exportformat::PathLatLon> track =
        files::runTrack(folder, name, fit, &error);
    // A failure is only logged: the points that did come back are still converted, and an empty
    // list means no trajectory on the map.
    if (!error.empty()) logging::info("[UILog] no trajectory for the map: " + error);
    std::vector<location::LonLat> out;
    out.reserve(track.size());
    // LonLat takes the longitude first, the other way round from the usual spoken order.
    for (const auto& p : track) out.push_back({p.longitude, p.latitude});
    return out;
}

// The live view's controls that the viewer hides and brings back.
constexpr const char* LiveControls[] = {el::viewercameramodebtn,
                                        el::viewerhistorypathbtn,
                                        el::viewerfollowdevicebtn,
                                        el::viewerrendermodebtn,
                                        el::viewerdatavisualelement,
                                        el::viewertopbar,
                                        el::viewerpointsizevisualelement,
                                        el::playBag,
                                        el::cleanPoint,
                                        el::cameraReset,
                                        el::datadisplay,
                                        el::subcamrecbtn};
// The viewer's controls.
constexpr const char* ViewerControls[] = {
    el::filealbumviewertopbar,         el::filealbumviewerrendermode,
    el::filealbumviewerhistorypath,    el::filealbumviewerhud,
    el::filealbumviewercamerareset,    el::filealbumviewerinfo,
    el::filealbumviewershowsidebarbtn, el::filealbumviewerback};
// The top bar's controls that the head-up display and the side bar hide.
constexpr const char* TopBarControls[] = {el::filealbumviewerrendermode,
                                          el::filealbumviewerhistorypath, el::filealbumviewerinfo};
// The crop controls that the side bar covers while it is open.
constexpr const char* CropControlsUnderSideBar[] = {el::viewercutsectionconfirm,
                                                    el::viewercutsectionreturn,
                                                    el::filealbumviewercropinvert,
                                                    el::filealbumsidebarsectiondeletebtn,
                                                    el::filealbumviewersidebarsettingslabel,
                                                    el::filealbumviewersidebaruploadbtn};

// The point file's time as the info panel shows it: local "yyyy/MM/dd HH:mm:ss".
std::string fileTimeText(const std::string& path) {
    namespace fs = std::filesystem;
    // With an error code the call does not throw; a file whose time cannot be read gives an empty
    // text.
    std::error_code ec;
    const auto written = fs::last_write_time(path, ec);
    if (ec) return {};
    // The file clock's epoch differs from the system clock's; shift by the two clocks' now.
    const auto system = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        written - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
    // For a file written 90 s ago the file-clock difference is -90 s, so the sum is the system
    // time 90 s before now, whatever the two epochs are.
    const std::time_t t = std::chrono::system_clock::to_time_t(system);
    std::tm local{};
    localtime_r(&t, &local);
    // The formatted time takes 19 characters and the terminator, which fits in 32.
    char text[32];
    std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
    return text;
}

}  // namespace

// elements_ is bound through ctx_, not through the parameter, which has been moved from by then.
// This relies on ctx_ being declared before elements_ in the class, as members are initialised in
// that order; readJob_ needs ctx_ first as well.
SavedRunViewer::SavedRunViewer(SavedRunsContext ctx, SavedRunViewerHooks hooks, CropScreen& crop)
    : ctx_(std::move(ctx)),
      elements_(ctx_.screen.elements),
      hooks_(std::move(hooks)),
      crop_(crop) {}

void SavedRunViewer::addHandlers() {
    // The viewer keeps no flag for the path: pathShown() reads this icon back. Setting it here
    // makes the path count as shown before the first tap.
    elements_.at(el::filealbumviewerhistorypath).backgroundImage =
        std::string(files::historyPathIcon(true));
    const auto click = [this](const char* name, std::function<void()> f) {
        elements_.on(name, ElementEvent::Click, std::move(f));
    };
    click(el::filealbumviewerback, [this] { close(); });
    click(el::filealbumviewerrendermode, [this] { nextRenderMode(); });
    click(el::filealbumviewerhistorypath, [this] { toggleHistoryPath(); });
    click(el::filealbumviewerhud, [this] { toggleHud(); });
    click(el::filealbumviewershowsidebarbtn, [this] { openSideBar(); });
    click(el::filealbumviewercamerareset, [this] { resetCamera(); });
    elements_.on(el::filealbumviewerfilename, ElementEvent::TextChange, [this] { renamed(); });
    elements_.on(el::filealbumvieweralpha, ElementEvent::ValueChange, [this] {
        // An exception from the look or the scene ends here, so it does not leave the element
        // handler.
        try {
            look_.returnAlphaBin(elements_.at(el::filealbumvieweralpha).value,
                                 ctx_.screen.settings);
            applyLook();
        } catch (const std::exception& e) {
            logging::error(std::string("[UIError]fileAlbumViewerAlphaChangeErr") + e.what());
        }
    });
    elements_.on(el::filealbumviewerpointsize, ElementEvent::ValueChange, [this] {
        try {
            look_.returnPointSizeBin(elements_.at(el::filealbumviewerpointsize).value,
                                     ctx_.screen.settings);
            applyLook();
        } catch (const std::exception&) {
        }
    });
    click(el::filealbumviewersidebaruploadbtn,
          [this] { logging::info("[UILog] upload requested : " + ctx_.chosenRun); });
}

bool SavedRunViewer::pathShown() const {
    const Element* button = elements_.find(el::filealbumviewerhistorypath);
    // The state is the icon itself, so whatever changes the icon also changes the answer. A
    // missing button counts as a hidden path.
    return button && button->backgroundImage == files::historyPathIcon(true);
}

void SavedRunViewer::applyLook() {
    // Without a scene the change still stays in look_, which showRun() passes along with the next
    // run's points.
    if (ctx_.scene.binaryWR) ctx_.scene.binaryWR->applyLook(look_);
}

void SavedRunViewer::loadingAlert() {
    // Shown without a hide: the read's end hides it.
    const std::string text = ctx_.screen.tr(AlbumLoading);
    // A close in the middle of the read hides this box too, in showAlbumInstead().
    elements_.setText(el::alertmsg, text);
    elements_.setDisplay(el::alert, true);
    if (hooks_.onAlert) hooks_.onAlert(text, 0);
}

// The order counts: takeOverLiveView() saves the live follow setting only while open_ is still
// false, and showInsteadOfAlbum() sets open_. The read ends later, so the viewer is already on
// screen while it runs.
void SavedRunViewer::open(const std::string& name) {
    resetViewerCameras();
    loadingAlert();
    elements_.setText(el::filealbumviewerfilename, name);
    ctx_.chosenRun = name;
    takeOverLiveView();
    startRead(name);
    showInsteadOfAlbum();
}

void SavedRunViewer::resetViewerCameras() {
    // hooks_.cameras refers to the controller's own pointer, which must be set by the time a run
    // is opened.
    hooks_.cameras->CameraReset();
    hooks_.cameras->TPVChange();
    hooks_.cameras->FPVChange();
}

// The viewer takes the third-person camera; the live view's mode and follow setting come back
// when it closes.
void SavedRunViewer::takeOverLiveView() {
    // Saved at the first open only. With follow on, the first open saves true and turns it off; a
    // second open without a close between would otherwise save that false and lose the user's
    // setting.
    if (!open_) hooks_.followDeviceBeforeReview = hooks_.followDevice;
    hooks_.cameras->CameraReset();
    hooks_.followDevice = false;
    // restoreViewingCamera() takes 1 for first person, so with 0 it brings back the third-person
    // camera after a crop.
    hooks_.cameraMode = 0;
    hooks_.cameras->TPVChange();
    hooks_.cameras->activateView(false);
}

// The run read in the background with its progress shown; the look takes the viewer's sliders
// and colour mode.
void SavedRunViewer::startRead(const std::string& name) {
    look_.alpha = elements_.at(el::filealbumvieweralpha).value;
    look_.pointSize = elements_.at(el::filealbumviewerpointsize).value;
    look_.displayModeChangeBin(renderMode_);
    // The finished read carries no name of its own, so the info panel takes it from here.
    readingRun_ = name;
    showTrack({});  // run trajectory: none until this run's is read
    elements_.setValue(el::filealbumviewerloadprogress, 0);
    elements_.setDisplay(el::filealbumviewerloadprogress, true);
    // The job works on copies of the folder, the name and the budget, because the context and the
    // hooks belong to the main thread. A limit changed during the read therefore counts from the
    // next one.
    const std::string folder = ctx_.appDataDir;
    const int budget = hooks_.pointLimit;
    readJob_.start(
        [folder, name, budget](const files::Progress& progress, std::stop_token stop) {
            SavedRunRead read{
                files::readSavedRun(folder, name, budget, progress, stop), {}, {}, {}};
            // The run keeps its own points beside the mesh layout: showRun() gives the first to
            // the crop stack and the second to the scene.
            read.meshPoints = BinaryWR::toLivePoints(read.run.points.points);
            read.georef = files::georeferenceRun(folder, name, {});  // georeference
            // Run trajectory
            read.track = runTrack(folder, name, *read.georef);
            return read;
        },
        [this](double share) {
            elements_.setValue(el::filealbumviewerloadprogress, static_cast<float>(share));
        },
        [this](SavedRunRead read) { readDone(std::move(read)); });
}

void SavedRunViewer::showInsteadOfAlbum() {
    showControls(true);
    elements_.setDisplay(el::mainindex, false);
    elements_.setDisplay(el::filealbum, false);
    open_ = true;
    if (ctx_.scene.binaryWR) ctx_.scene.binaryWR->setShown(true);
}

void SavedRunViewer::clearLivePoints() {
    // A failed clear is logged and goes no further, so that readDone() and close() still carry out
    // their remaining steps.
    try {
        if (ctx_.link) ctx_.link->pointClear();
    } catch (const std::exception& e) {
        logging::error(std::string("[UIErr] pointClear Error : ") + e.what());
    }
}

// The read is done: the points on screen, the height band's range, the path, the info panel.
void SavedRunViewer::readDone(SavedRunRead read) {
    // Both are hidden before the outcome is looked at, so a refused or failed read also takes down
    // its progress bar and loading box.
    elements_.setDisplay(el::filealbumviewerloadprogress, false);
    elements_.setDisplay(el::alert, false);
    const files::ReviewPoints& p = read.run.points;
    // This leaves before clearScene(), so the scene, the crop stack and the info panel stay as
    // they were.
    if (p.tooLarge) {
        ctx_.alert(files::FileTooLargeAlert, files::FileTooLargeAlert, 3);
        return;
    }
    clearScene();
    // An error does not stop the display: the points that were read, if any, are still shown.
    if (!p.error.empty()) logging::error("[UIErr]readBinaryFile Error : " + p.error);
    takeHeightRange(p);
    showRun(read);
    // p still refers into read here. showRun() has moved the point buffers out, but the file size,
    // the fit and the track are untouched.
    showInfo(p.fileBytes, read.georef);
    showTrack(std::move(read.track));
}

// What the scene showed before: a crop still running, the saved run's nodes, the live points.
void SavedRunViewer::clearScene() {
    crop_.cancel();
    if (ctx_.scene.binaryWR) ctx_.scene.binaryWR->bwPointClear();
    clearLivePoints();
}

// The colour by height and the height band's slider span the run's heights.
void SavedRunViewer::takeHeightRange(const files::ReviewPoints& p) {
    look_.maxAxis = p.readPoint_Max;
    look_.minAxis = p.readPoint_Min;
    // Without a height range the slider keeps its former limits, though the look has already taken
    // both values. Heights from -1.5 to 12 make the slider run from -1.5 to 12.
    if (!p.hasHeightRange()) return;
    elements_.change(el::filealbumviewerplaneslider, [&](Element& e) {
        e.low = p.readPoint_Min;
        e.high = p.readPoint_Max;
    });
}

// The points into the crop stack and the scene, with the path where the run has one.
void SavedRunViewer::showRun(SavedRunRead& read) {
    files::SavedRun& run = read.run;
    crop_.stack().setShown(std::move(run.points.points));
    // Taking over the new revision at once keeps followShownPoints() from building the same mesh
    // again on the next frame.
    shownRevision_ = crop_.stack().shownRevision();
    shownPointCount_ = static_cast<long long>(crop_.stack().shown().size());
    // The bounds must be taken before displayFilePoint(), which receives these points by move.
    takeBounds(read.meshPoints);
    frameShownRun();
    if (BinaryWR* const scene = ctx_.scene.binaryWR) {
        scene->displayFilePoint(std::move(read.meshPoints), look_);
        if (run.path.error.empty()) scene->displayFilePath(run.path.positions);
        // The button may have been tapped while the read ran, so its present state is applied to
        // the path that has just arrived.
        scene->showPath(pathShown());
        scene->setShown(open_);
    }
    if (!run.path.error.empty()) logging::info("[UILog] no path : " + run.path.error);
}

// The box of the points as they show, so that the camera can frame the run.
void SavedRunViewer::takeBounds(const std::vector<LivePoint>& points) {
    // With no points this stays false and the camera is not framed; the old numbers remain in the
    // box but do not count.
    hasBounds_ = false;
    for (const LivePoint& p : points) {
        const float v[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            // The first point sets both corners and later ones widen them: (1, 5, 2) and then (3,
            // 4, 2) give the low corner (1, 4, 2) and the high corner (3, 5, 2).
            boundsLo_[k] = hasBounds_ ? std::min(boundsLo_[k], v[k]) : v[k];
            boundsHi_[k] = hasBounds_ ? std::max(boundsHi_[k], v[k]) : v[k];
        }
        // Set only after all three axes. Inside the inner loop it would make the first point's y
        // and z compare with the previous run's box.
        hasBounds_ = true;
    }
}

// Looking down at the home angle on the whole run, its centre in the middle of the view.
void SavedRunViewer::frameShownRun() {
    if (hasBounds_ && hooks_.cameras) hooks_.cameras->frame(boundsLo_, boundsHi_);
}

void SavedRunViewer::showInfo(uint64_t fileBytes, const std::optional<georef::FitReport>& georef) {
    elements_.setText(el::filealbumviewerinfoname, readingRun_);
    // The label is worked out from the file's size, so a crop of the shown points does not change
    // it.
    elements_.setText(el::filealbumviewerinfopoints, files::pointCountLabel(fileBytes));
    elements_.setText(el::filealbumviewerinfodate,
                      fileTimeText(ctx_.appDataDir + "/record/" + readingRun_));
    elements_.setText(el::filealbumviewerinfogeoref, georefInfoText(georef, ctx_.screen));
}

void SavedRunViewer::followShownPoints() {
    // Called every frame, so it compares two numbers and rebuilds the mesh only when they differ.
    if (crop_.stack().shownRevision() != shownRevision_) showShownPoints();
}

void SavedRunViewer::showShownPoints(std::vector<LivePoint>* meshPoints) {
    const files::CropStack& stack = crop_.stack();
    // Noted before the scene is checked, so that without a scene the same change is not taken up
    // again on each frame.
    shownRevision_ = stack.shownRevision();
    shownPointCount_ = static_cast<long long>(stack.shown().size());
    if (!ctx_.scene.binaryWR) return;
    // A caller that passes mesh points gives them up, as they are moved out of its vector; without
    // them the stack's points are converted here.
    ctx_.scene.binaryWR->showPoints(meshPoints ? std::move(*meshPoints)
                                               : BinaryWR::toLivePoints(stack.shown()));
}

void SavedRunViewer::clearShownRun() {
    crop_.cancel();
    if (ctx_.scene.binaryWR) ctx_.scene.binaryWR->bwPointClear();
    crop_.stack().setShown(files::PointBuffer{});
    // The scene has been cleared directly, so the emptied stack's revision is taken over and the
    // next frame has nothing to follow.
    shownRevision_ = crop_.stack().shownRevision();
    shownPointCount_ = 0;
}

void SavedRunViewer::showControls(bool viewerOpen) {
    // The two lists always get opposite states, so a control that belongs to one view is hidden in
    // the other.
    for (const char* name : LiveControls) elements_.setDisplay(name, !viewerOpen);
    for (const char* name : ViewerControls) elements_.setDisplay(name, viewerOpen);
    if (viewerOpen) {
        // The point-size scroller fully off screen.
        elements_.setTop(el::viewerpointsizescroller, 200);
        elements_.setDisplay(el::setcontrolpoint, false);
        elements_.setDisplay(el::viewershowcontrolpointbtn, false);
    } else {
        hooks_.liveControlsBack();
        // This comes after liveControlsBack(), so the control-point buttons end up hidden whatever
        // that call did with them, unless the sub-camera hook answers true.
        if (!hooks_.subCameraDuringRun()) {
            elements_.setDisplay(el::setcontrolpoint, false);
            elements_.setDisplay(el::viewershowcontrolpointbtn, false);
        }
    }
}

// The run's camera pose goes into the project list, with a thumbnail where a capture is set.
void SavedRunViewer::storeCamera() {
    const std::string& name = ctx_.chosenRun;
    if (!ctx_.scene.viewerCameraPose || name.empty()) return;
    // Storing the pose must not stop the close, so exceptions are logged here and the live view is
    // still given back.
    try {
        const CameraPose pose = ctx_.scene.viewerCameraPose();
        if (ctx_.scene.capture) {
            files::storeViewerCamera(ctx_.projectList, name, pose, *ctx_.scene.capture);
        } else if (auto r = ctx_.projectList.changeFileCamera(name, pose);
                   r.status == files::ChangeStatus::SaveFailed) {
            // Of the outcomes a change can report, a failed save is the one logged.
            logging::error("[UIErr]FAVQ Change POS Error" + r.error);
        }
    } catch (const std::exception& e) {
        logging::error(std::string("[UIErr]FAVQ Change POS Error") + e.what());
    }
}

void SavedRunViewer::close() {
    // During a crop the back button belongs to the crop: the press goes there and the viewer stays
    // open.
    if (crop_.cropping()) {
        crop_.backPressed();
        return;
    }
    readJob_.cancel();
    crop_.cancel();
    // The pose must be stored before giveLiveViewBack() resets the cameras, or the project list
    // would get the reset pose instead of the user's last view.
    storeCamera();
    giveLiveViewBack();
    showAlbumInstead();
    clearShownRun();
    clearLivePoints();
    crop_.heightBandOffAndReset();
    showTrack({});  // run trajectory
}

// Run trajectory: the map draws the open run's, and the map button beside the georeference
// line shows with one.
void SavedRunViewer::showTrack(std::vector<location::LonLat> track) {
    // Emptiness is tested before the track is moved into the hook on the next line; afterwards the
    // vector's content could not be relied on.
    elements_.setDisplay(el::filealbumviewerinfogeorefmapbtn, !track.empty());
    if (hooks_.showTrack) hooks_.showTrack(std::move(track));
}

void SavedRunViewer::giveLiveViewBack() {
    hooks_.cameras->CameraReset();
    hooks_.restoreLiveView();
    // Written after restoreLiveView(), so the setting saved at the open replaces whatever that
    // call leaves there.
    hooks_.followDevice = hooks_.followDeviceBeforeReview;
    showControls(false);
}

// The start screen and the album with a fresh list; the path shows again at the next open.
void SavedRunViewer::showAlbumInstead() {
    // The viewer can be closed before its read ends, when readDone() has not yet hidden these two.
    elements_.setDisplay(el::filealbumviewerloadprogress, false);
    elements_.setDisplay(el::alert, false);
    elements_.setDisplay(el::mainindex, true);
    open_ = false;
    elements_.setBackgroundImage(el::filealbumviewerhistorypath,
                                 std::string(files::historyPathIcon(true)));
    hooks_.backToAlbum();
}

void SavedRunViewer::nextRenderMode() {
    renderMode_ = files::nextRenderMode(renderMode_);
    // Where there is no icon for this mode and language, the button keeps its old one, but the
    // mode still moves on.
    if (auto icon = files::renderModeIcon(renderMode_, ctx_.screen.language.code())) {
        elements_.setBackgroundImage(el::filealbumviewerrendermode, std::string(*icon));
    }
    if (look_.displayModeChangeBin(renderMode_)) applyLook();
}

void SavedRunViewer::toggleHistoryPath() {
    // Worked out before the icon changes, because pathShown() reads the icon. Without a scene the
    // icon still flips, and showRun() applies it when a run is shown.
    const bool shown = !pathShown();
    if (ctx_.scene.binaryWR) ctx_.scene.binaryWR->showPath(shown);
    elements_.setBackgroundImage(el::filealbumviewerhistorypath,
                                 std::string(files::historyPathIcon(shown)));
}

void SavedRunViewer::toggleHud() {
    // An open side bar has already moved the top bar and hidden its controls, so the toggle is
    // ignored until it closes.
    if (sideBarShown_) return;
    // This is the state before the tap: from shown, the bar goes to -12 and the controls are
    // hidden; the next tap brings the bar back to 0.
    const bool on = hudShown_;
    elements_.setTop(el::filealbumviewertopbar, on ? -12 : 0);
    elements_.setDisplay(el::filealbumviewercamerareset, !on);
    for (const char* name : TopBarControls) elements_.setDisplay(name, !on);
    hudShown_ = !on;
}

void SavedRunViewer::openSideBar() {
    if (sideBarShown_) return;
    // Only a request is noted. inputArrived() turns it into sideBarShown_ at the next input, and
    // until then closeSideBarOnTap() does nothing, so the tap that opens the bar does not close it
    // at once.
    sideBarRequested_ = true;
    elements_.setRight(el::filealbumviewersidebar, 0);
    elements_.setDisplay(el::filealbumviewersidebar, true);
    elements_.setTop(el::filealbumviewertopbar, -12);
    for (const char* name : TopBarControls) elements_.setDisplay(name, false);
    if (crop_.cropping()) {
        for (const char* name : CropControlsUnderSideBar) elements_.setDisplay(name, false);
    }
}

void SavedRunViewer::closeSideBarOnTap() {
    if (!sideBarShown_) return;
    elements_.setRight(el::filealbumviewersidebar, -20);
    elements_.setTop(el::filealbumviewertopbar, 0);
    elements_.setDisplay(el::filealbumviewerrendermode, true);
    elements_.setDisplay(el::filealbumviewerhistorypath, true);
    elements_.setDisplay(el::filealbumviewerinfo, true);
    if (crop_.cropping()) {
        elements_.setDisplay(el::viewercutsectionconfirm, true);
        elements_.setDisplay(el::viewercutsectionreturn, true);
        elements_.setDisplay(el::filealbumviewercropinvert, true);
    }
    // The request has to go as well, or the next inputArrived() would mark the closed side bar as
    // shown again.
    sideBarRequested_ = false;
    sideBarShown_ = false;
}

void SavedRunViewer::sideBarClosedForCrop() {
    // There is no check of sideBarShown_ here, so a bar that was requested but has seen no input
    // yet is put away too.
    elements_.setRight(el::filealbumviewersidebar, -20);
    sideBarRequested_ = false;
    sideBarShown_ = false;
    elements_.setDisplay(el::filealbumviewerrendermode, true);
    elements_.setDisplay(el::filealbumviewerhistorypath, true);
    elements_.setDisplay(el::filealbumviewerinfo, false);
}

void SavedRunViewer::resetCamera() {
    if (crop_.cropping()) {
        crop_.resetCamera();
        return;
    }
    // The plain reset comes first and the framing then places the camera on the run; with no
    // bounds the reset view remains.
    resetViewerCameras();
    frameShownRun();
}

void SavedRunViewer::restoreViewingCamera() {
    const bool firstPerson = hooks_.cameraMode == 1;
    // The slider takes the field of view of the camera about to return, so the two agree after the
    // crop.
    elements_.setValue(el::viewersidebarcamerafov, hooks_.cameras->fieldOfView(firstPerson));
    hooks_.cameras->activateView(firstPerson);
}

void SavedRunViewer::renamed() {
    // While a crop is open the run keeps its name: Held puts the current one back in the field,
    // the call returns false and the info panel stays as it is.
    const RenameTarget target = crop_.cropping() ? RenameTarget::Held : RenameTarget::Phone;
    if (!renameChosenRun(ctx_, el::filealbumviewerfilename, target, "Viewer")) return;
    elements_.setText(el::filealbumviewerinfoname, ctx_.chosenRun);
}

}  // namespace tervalo::ui
