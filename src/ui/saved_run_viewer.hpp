#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/live_point.hpp"
#include "files/background_job.hpp"
#include "files/review_display.hpp"
#include "files/review_reader.hpp"
#include "georef/map_fit.hpp"
#include "location/geo_convert.hpp"
#include "ui/saved_runs_context.hpp"
#include "ui/viewer_cameras.hpp"

namespace tervalo::ui {

class CropScreen;

// A read as its background job hands it over: the run, and its points already laid out as the
// scene's mesh takes them, so the main thread only moves them into place.
struct SavedRunRead {
    files::SavedRun run;
    std::vector<LivePoint> meshPoints;
    std::optional<georef::FitReport> georef;  // georeference: the fit, when it has fixes
    std::vector<location::LonLat> track;      // run trajectory: WGS-84, when georeferenced
};

// What the viewer takes from the rest of the controller: the live view, which it takes over
// while open and gives back when it closes, and the album it returns to.
struct SavedRunViewerHooks {
    ViewerCameras* const& cameras;
    int& cameraMode;                 // the live view's camera mode: third-person while open
    bool& followDevice;              // off while open
    bool& followDeviceBeforeReview;  // the live view's follow setting, back at the close
    const int& pointLimit;           // the read's budget in millions of points
    const std::function<void(const std::string& text, int seconds)>& onAlert;
    std::function<void()> restoreLiveView;
    std::function<void()> liveControlsBack;
    std::function<bool()> subCameraDuringRun;
    std::function<void()> backToAlbum;
    // Run trajectory: the open run's trajectory for the map (empty: none).
    std::function<void(std::vector<location::LonLat>)> showTrack;
};

// The saved-run viewer: opening a phone run (read in the background with its progress), the
// run on screen with its path and look, the viewer's controls and side bar, renaming the run
// and closing the viewer. Its crop mode is the crop screen's.
class SavedRunViewer {
public:
    // The crop screen is only kept here; it may be made after the viewer.
    SavedRunViewer(SavedRunsContext ctx, SavedRunViewerHooks hooks, CropScreen& crop);

    // The launch state and the element handlers; once, after the elements are added.
    void addHandlers();
    // The mesh follows the shown points when a crop or an undo changed them (every frame, and
    // when crop mode ends).
    void followShownPoints();

    // A tap on a phone tile: the viewer opens on the run and reads it in the background.
    void open(const std::string& name);
    void close();
    void nextRenderMode();
    void toggleHistoryPath();
    void toggleHud();
    void openSideBar();
    // The side bar asked to open is open from the first input after it.
    void inputArrived() {
        if (sideBarRequested_) sideBarShown_ = true;
    }
    // A tap on the 3D view closes the side bar where it is open.
    void closeSideBarOnTap();
    void resetCamera();
    void renamed();
    // The points of a loaded saved run cleared from the scene (the live view's clear too).
    void clearShownRun();

    bool isOpen() const { return open_; }
    bool reading() const { return readJob_.running(); }
    bool pathShown() const;
    int renderMode() const { return renderMode_; }
    bool sideBarShown() const { return sideBarShown_; }
    // Points of the loaded run on screen, counted with the live points.
    long long shownPointCount() const { return shownPointCount_; }
    const files::ReviewLook& look() const { return look_; }
    // The box of the run's points as read (scene frame); false before a run is shown.
    bool shownBounds(float (&lo)[3], float (&hi)[3]) const {
        for (int k = 0; k < 3; ++k) lo[k] = boundsLo_[k], hi[k] = boundsHi_[k];
        return hasBounds_;
    }

    // For the crop mode, which works on the run on screen.
    files::ReviewLook& look() { return look_; }
    void applyLook();
    // The mesh follows the shown points: given as mesh points, or copied from them.
    void showShownPoints(std::vector<LivePoint>* meshPoints = nullptr);
    // The live view's camera (third- or first-person) shown again after the crop camera.
    void restoreViewingCamera();
    // Crop mode entered: the side bar slides out and the top bar's controls come back.
    void sideBarClosedForCrop();
    void hudShownAgain() { hudShown_ = true; }

private:
    void resetViewerCameras();
    void loadingAlert();
    void takeOverLiveView();
    void startRead(const std::string& name);
    void showInsteadOfAlbum();
    void readDone(SavedRunRead read);
    void clearScene();
    void takeHeightRange(const files::ReviewPoints& points);
    void showRun(SavedRunRead& read);
    void takeBounds(const std::vector<LivePoint>& points);
    void frameShownRun();
    void showInfo(uint64_t fileBytes, const std::optional<georef::FitReport>& georef);
    void showControls(bool viewerOpen);
    void storeCamera();
    void giveLiveViewBack();
    void showAlbumInstead();
    void clearLivePoints();
    void showTrack(std::vector<location::LonLat> track);

    SavedRunsContext ctx_;
    ElementModel& elements_;
    SavedRunViewerHooks hooks_;
    CropScreen& crop_;
    files::ReviewLook look_;
    int renderMode_ = 1;
    bool open_ = false;
    bool hudShown_ = true;
    bool sideBarRequested_ = false;
    bool sideBarShown_ = false;
    long long shownPointCount_ = 0;
    std::string readingRun_;
    uint64_t shownRevision_ = 0;
    // The shown points' box in the scene frame, which the camera frames.
    float boundsLo_[3] = {0, 0, 0}, boundsHi_[3] = {0, 0, 0};
    bool hasBounds_ = false;
    files::BackgroundJob<SavedRunRead> readJob_{ctx_.handOver};
};

}  // namespace tervalo::ui
