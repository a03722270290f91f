// The saved-run viewer: opening a phone run (read in the background with its progress), the
// viewer's controls, renaming the run and closing the viewer.
#include <chrono>
#include <ctime>
#include <filesystem>

#include "camera/cut_section_camera.hpp"
#include "link/point_cloud_renderer.hpp"
#include "logging/logger.hpp"
#include "ui/review_meshes.hpp"
#include "ui/texts.hpp"
#include "ui/ui.hpp"

namespace tervalo::ui {

namespace {

// Opens a saved run in the viewer and leaves it again. openSavedRun records the run's name and
// calls reviewRender, which swaps the live view's controls for the viewer's and starts the read on
// readJob_. When the read ends, savedRunRead hands the points to cropStack and the ready-made mesh
// points to binaryWR. The button handlers then change reviewLook, the path or the name.
// closeViewer stops the jobs, stores the camera pose under the run's name and brings the live view
// and the album back. fileAlbumSelectFileName holds the run's current name, and
// fileAlbumReviewFileBool tells whether the viewer is open.
constexpr Bilingual Loading{"Loading", "数据加载中"};

// The live view's controls that the viewer hides and brings back.
constexpr const char* LiveControls[] = {"viewercameramodebtn",
                                        "viewerhistorypathbtn",
                                        "viewerfollowdevicebtn",
                                        "viewerrendermodebtn",
                                        "viewerdatavisualelement",
                                        "viewertopbar",
                                        "viewerpointsizevisualelement",
                                        "playBag",
                                        "cleanPoint",
                                        "cameraReset",
                                        "datadisplay",
                                        "subcamrecbtn"};
// The viewer's controls.
constexpr const char* ViewerControls[] = {
    "filealbumviewertopbar",         "filealbumviewerrendermode",
    "filealbumviewerhistorypath",    "filealbumviewerhud",
    "filealbumviewercamerareset",    "filealbumviewerinfo",
    "filealbumviewershowsidebarbtn", "filealbumviewerback"};

// The point file's time as the info panel shows it: local "yyyy/MM/dd HH:mm:ss".
std::string fileTimeText(const std::string& path) {
    namespace fs = std::filesystem;
    // With an error code passed in, a missing or unreadable file gives an empty text here instead
    // of an exception that would leave savedRunRead half done.
    std::error_code ec;
    const auto written = fs::last_write_time(path, ec);
    if (ec) return {};
    // The file clock's epoch differs from the system clock's; shift by the two clocks' now.
    const auto system = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        written - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
    const std::time_t t = std::chrono::system_clock::to_time_t(system);
    std::tm local{};
    localtime_r(&t, &local);
    // The format gives 19 characters for a four-digit year, plus the terminator, so 32 bytes are
    // enough.
    char text[32];
    std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
    return text;
}

}  // namespace

void UI::loadingAlert() {
    // Shown without a hide: the read's end hides it.
    const std::string text = tr(Loading.en, Loading.zh);
    elements.setText("alertmsg", text);
    elements.setDisplay("alert", true);
    if (onAlert) onAlert(text, 0);
}

// The order matters: reviewRender takes the run's name from fileAlbumSelectFileName, so the name
// is set before it is called.
void UI::openSavedRun(const std::string& name) {
    cameras->CameraReset();
    cameras->TPVChange();
    cameras->FPVChange();
    loadingAlert();
    elements.setText("filealbumviewerfilename", name);
    fileAlbumSelectFileName = name;
    reviewRender();
}

// May run again while the viewer is open. The follow setting is saved only on the way in from the
// live view, because a second save would store the false set below and closeViewer would then
// bring back the wrong setting.
void UI::reviewRender() {
    // The viewer takes the third-person camera; the live view's mode and follow setting come
    // back when it closes.
    if (!fileAlbumReviewFileBool) viewerLateFollowDeviceBool = viewerFollowDeviceBool;
    cameras->CameraReset();
    viewerFollowDeviceBool = false;
    CameraMode = 0;
    cameras->TPVChange();
    cameras->activateView(false);

    // The sliders and the mode are copied into reviewLook now, because savedRunRead passes it to
    // displayFilePoint when the points arrive.
    reviewLook.alpha = fileAlbumViewerAlphaSlider;
    reviewLook.pointSize = fileAlbumViewerPointSizeSlider;
    reviewLook.displayModeChangeBin(fileAlbumViewerRenderModeInt);
    const std::string name = fileAlbumSelectFileName;
    // Keeps the name this read was started with; savedRunRead fills the info panel from it.
    readingRun_ = name;
    fileAlbumLoadProgress = 0;
    elements.setValue("filealbumviewerloadprogress", 0);
    elements.setDisplay("filealbumviewerloadprogress", true);
    // The job gets its own copies of the folder, name and budget, so the background read uses no
    // member of the UI.
    const std::string folder = appDataDir_;
    const int budget = pointLimitNum;
    readJob_.start(
        [folder, name, budget](const files::Progress& progress, std::stop_token stop) {
            SavedRunRead read{files::readSavedRun(folder, name, budget, progress, stop), {}};
            // Converting the points belongs to the job too, so savedRunRead only has to move the
            // finished mesh points on.
            read.meshPoints = BinaryWR::toLivePoints(read.run.points.points);
            return read;
        },
        [this](double share) {
            fileAlbumLoadProgress = share;
            elements.setValue("filealbumviewerloadprogress", static_cast<float>(share));
        },
        [this](SavedRunRead read) { savedRunRead(std::move(read)); });

    // The read has only been started here; the viewer opens at once and shows the progress while
    // it runs.
    viewerControls(true);
    elements.setDisplay("mainindex", false);
    elements.setDisplay("filealbum", false);
    fileAlbumShown = false;
    fileAlbumReviewFileBool = true;
    if (binaryWR) binaryWR->setShown(true);
}

// The read is done: the points on screen, the height band's range, the path, the info panel.
void UI::savedRunRead(SavedRunRead read) {
    files::SavedRun& run = read.run;
    elements.setDisplay("filealbumviewerloadprogress", false);
    elements.setDisplay("alert", false);
    files::ReviewPoints& p = run.points;
    // A file that is too large ends here, before anything is cleared: cropStack, the mesh and the
    // height range stay as they were.
    if (p.tooLarge) {
        alertDisplay(files::FileTooLargeAlert, files::FileTooLargeAlert, 3);
        return;
    }
    // A crop still running belongs to the points shown before, so it is cancelled before cropStack
    // takes the new ones.
    cropJob_.cancel();
    if (binaryWR) binaryWR->bwPointClear();
    // A failure to clear the live points is only logged, so the saved run still gets on screen.
    try {
        if (pointCloud) pointCloud->pointClear();
    } catch (const std::exception& e) {
        logging::error(std::string("[UIErr] pointClear Error : ") + e.what());
    }
    // A read error does not stop the display: the points that did arrive are still shown below.
    if (!p.error.empty()) logging::error("[UIErr]readBinaryFile Error : " + p.error);
    readPoint_Max = p.readPoint_Max;
    readPoint_Min = p.readPoint_Min;
    // The height range has to be in reviewLook before displayFilePoint receives it further down.
    reviewLook.maxAxis = readPoint_Max;
    reviewLook.minAxis = readPoint_Min;
    // Without a height range the slider keeps its earlier ends.
    if (p.hasHeightRange()) {
        elements.change("filealbumviewerplaneslider", [&](Element& e) {
            e.low = readPoint_Min;
            e.high = readPoint_Max;
        });
    }
    // The points are moved away here, so the count below comes from cropStack and no longer from
    // p.points.
    cropStack.setShown(std::move(p.points));
    shownRevision_ = cropStack.shownRevision();
    binaryPointCount = static_cast<long long>(cropStack.shown().size());
    savedRunPointCount = binaryPointCount;
    if (binaryWR) {
        binaryWR->displayFilePoint(std::move(read.meshPoints), reviewLook);
        if (run.path.error.empty()) binaryWR->displayFilePath(run.path.positions);
        binaryWR->showPath(fileAlbumViewerHistoryPathShownBool);
        // The mesh is shown only while the viewer is open.
        binaryWR->setShown(fileAlbumReviewFileBool);
    }
    // Logged as information, not as an error: the points are shown without a path.
    if (!run.path.error.empty()) logging::info("[UILog] no path : " + run.path.error);

    elements.setText("filealbumviewerinfoname", readingRun_);
    elements.setText("filealbumviewerinfopoints", files::pointCountLabel(p.fileBytes));
    elements.setText("filealbumviewerinfodate",
                     fileTimeText(appDataDir_ + "/record/" + readingRun_));
}

// The points on screen changed (a crop or an undo): the mesh follows.
void UI::showReviewedPoints(std::vector<LivePoint>* meshPoints) {
    // The revision and both counts are taken together from cropStack, just as savedRunRead does
    // after a read, so they describe the same points as the mesh.
    shownRevision_ = cropStack.shownRevision();
    binaryPointCount = static_cast<long long>(cropStack.shown().size());
    savedRunPointCount = binaryPointCount;
    if (!binaryWR) return;
    // Mesh points the caller has already made are moved out of its vector; with null they are
    // converted here from cropStack.
    binaryWR->showPoints(meshPoints ? std::move(*meshPoints)
                                    : BinaryWR::toLivePoints(cropStack.shown()));
}

// Swaps the two sets of controls. On closing, liveControlsBack also puts the top bar and the
// point-size scroller back in place, which the display switches alone would not do.
void UI::viewerControls(bool viewerOpen) {
    for (const char* name : LiveControls) elements.setDisplay(name, !viewerOpen);
    for (const char* name : ViewerControls) elements.setDisplay(name, viewerOpen);
    if (viewerOpen) {
        // The point-size scroller fully off screen.
        elements.setTop("viewerpointsizescroller", 200);
        elements.setDisplay("setcontrolpoint", false);
        elements.setDisplay("viewershowcontrolpointbtn", false);
    } else {
        liveControlsBack();
        // liveControlsBack does not touch these two buttons unless the sub camera is on during a
        // run, so they are hidden explicitly in the other case.
        if (!subCameraDuringRun()) {
            elements.setDisplay("setcontrolpoint", false);
            elements.setDisplay("viewershowcontrolpointbtn", false);
        }
    }
}

void UI::closeViewer() {
    if (isCroping) {
        cropBackPressed();
        return;
    }
    readJob_.cancel();
    cropJob_.cancel();
    const std::string name = fileAlbumSelectFileName;
    if (viewerCameraPose) {
        try {
            const CameraPose pose = viewerCameraPose();
            if (capture) {
                files::storeViewerCamera(projectList, name, pose, *capture);
            } else if (auto r = projectList.changeFileCamera(name, pose);
                       r.status == files::ChangeStatus::SaveFailed) {
                logging::error("[UIErr]FAVQ Change POS Error" + r.error);
            }
        } catch (const std::exception& e) {
            logging::error(std::string("[UIErr]FAVQ Change POS Error") + e.what());
        }
    }
    cameras->CameraReset();
    restoreLiveView();
    viewerFollowDeviceBool = viewerLateFollowDeviceBool;
    viewerControls(false);
    elements.setDisplay("filealbumviewerloadprogress", false);
    elements.setDisplay("alert", false);
    elements.setDisplay("mainindex", true);
    elements.setOpacity("filealbum", 1);
    elements.setDisplay("filealbum", true);
    fileAlbumShown = true;
    fileAlbumReviewFileBool = false;
    fileAlbumViewerHistoryPathShownBool = true;
    elements.setBackgroundImage("filealbumviewerhistorypath",
                                std::string(files::historyPathIcon(true)));
    elements.setText("filealbummobilefilestatus", tr(Loading.en, Loading.zh));
    elements.setDisplay("filealbummobilefilestatus", true);
    albumRebuild();
    if (bwPointClear) bwPointClear();
    try {
        if (pointCloud) pointCloud->pointClear();
    } catch (const std::exception& e) {
        logging::error(std::string("[UIErr] pointClear Error : ") + e.what());
    }
    heightBandOffAndReset();
}

void UI::viewerRenderMode() {
    fileAlbumViewerRenderModeInt = files::nextRenderMode(fileAlbumViewerRenderModeInt);
    if (auto icon = files::renderModeIcon(fileAlbumViewerRenderModeInt, appLanguage)) {
        elements.setBackgroundImage("filealbumviewerrendermode", std::string(*icon));
    }
    // The look is applied again only when displayModeChangeBin returns true for the new mode.
    if (reviewLook.displayModeChangeBin(fileAlbumViewerRenderModeInt) && binaryWR) {
        binaryWR->applyLook(reviewLook);
    }
}

// The flag changes even without a mesh. A tap while the run is still being read also counts,
// because savedRunRead passes the flag to showPath.
void UI::viewerHistoryPath() {
    fileAlbumViewerHistoryPathShownBool = !fileAlbumViewerHistoryPathShownBool;
    if (binaryWR) binaryWR->showPath(fileAlbumViewerHistoryPathShownBool);
    elements.setBackgroundImage(
        "filealbumviewerhistorypath",
        std::string(files::historyPathIcon(fileAlbumViewerHistoryPathShownBool)));
}

// Works from the state before the tap: if the controls are on, the top bar goes to -12, the four
// buttons are hidden and the flag becomes false. With the side bar open a tap does nothing, since
// the bar has already moved the same elements.
void UI::viewerHud() {
    if (fileAlbumViewerSideBarShown) return;
    const bool on = fileAlbumViewerHudDisplayBool;
    elements.setTop("filealbumviewertopbar", on ? -12 : 0);
    for (const char* name : {"filealbumviewercamerareset", "filealbumviewerrendermode",
                             "filealbumviewerhistorypath", "filealbumviewerinfo"}) {
        elements.setDisplay(name, !on);
    }
    fileAlbumViewerHudDisplayBool = !on;
}

// Sets only the request flag. pointerEvent turns it into fileAlbumViewerSideBarShown at the next
// input, and LateUpdate closes the bar and undoes the changes made here.
void UI::viewerSideBar() {
    if (fileAlbumViewerSideBarShown) return;
    fileAlbumViewerSidebarShowBool = true;
    elements.setRight("filealbumviewersidebar", 0);
    elements.setDisplay("filealbumviewersidebar", true);
    elements.setTop("filealbumviewertopbar", -12);
    for (const char* name :
         {"filealbumviewerrendermode", "filealbumviewerhistorypath", "filealbumviewerinfo"}) {
        elements.setDisplay(name, false);
    }
    if (isCroping) {
        for (const char* name :
             {"viewercutsectionconfirm", "viewercutsectionreturn", "filealbumviewercropinvert",
              "filealbumsidebarsectiondeletebtn", "filealbumviewersidebarsettingslabel",
              "filealbumviewersidebaruploadbtn"}) {
            elements.setDisplay(name, false);
        }
    }
}

void UI::viewerCameraReset() {
    // During a crop only the crop camera is reset, around the current orbit centre and distance.
    // The return stands outside the inner test, so the normal cameras stay untouched even when
    // there is no crop camera.
    if (isCroping) {
        if (cutSection && viewerOrbit) {
            const ViewerOrbit o = viewerOrbit();
            cutSection->cropCameraReset({o.x, o.y, o.z}, o.distance);
        }
        return;
    }
    cameras->CameraReset();
    cameras->TPVChange();
    cameras->FPVChange();
}

void UI::viewerRenamed() {
    const std::string text = elements.at("filealbumviewerfilename").text;
    const files::RenameCheck check = files::checkRename(fileAlbumSelectFileName, text);
    if (check == files::RenameCheck::Unchanged) return;
    // A refused name, or any new name during a crop, is replaced in the text field by the current
    // one.
    if (check == files::RenameCheck::Refused || isCroping) {
        elements.setText("filealbumviewerfilename", fileAlbumSelectFileName);
        return;
    }
    const files::RenameOutcome out =
        files::renamePhoneRun(appDataDir_, projectList, fileAlbumSelectFileName, text);
    // Warnings are logged whether or not the rename succeeded.
    for (const std::string& w : out.warnings) logging::error("[UIErr]Viewer Rename : " + w);
    if (!out.renamed) {
        logging::error("[UIErr]Viewer Rename Error : " + out.error);
        elements.setText("filealbumviewerfilename", fileAlbumSelectFileName);
        return;
    }
    // The name changes only after the files were renamed, so closeViewer later stores the camera
    // pose under a name that exists.
    fileAlbumSelectFileName = text;
    elements.setText("filealbumviewerinfoname", text);
}

}  // namespace tervalo::ui
