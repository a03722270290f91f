// The controller's part in the saved runs: it makes the album, the viewer and the crop with the
// controller's fields they share, registers their handlers and runs their frame update.
#include "ui/ui.hpp"

namespace tervalo::ui {

SavedRunsContext UI::savedRunsContext() {
    return {screen_,
            appDataDir_,
            projectList,
            pointCloud,
            savedRunScene,
            savedRunQueue_,
            chosenRun_,
            [this](const std::string& en, const std::string& zh, int seconds) {
                alerts_.show(en, zh, seconds);
            }};
}

// The last hook, run trajectory: the map draws the open run's.
SavedRunViewerHooks UI::savedRunViewerHooks() {
    return {cameras,
            viewerSettings_.camera.mode,
            viewerSettings_.followDevice,
            viewerSettings_.camera.followForLive,
            gates.pointLimitNum,
            onAlert,
            [this] { viewerSettings_.restoreLiveView(); },
            [this] { navigation_.liveControlsBack(); },
            [this] { return navigation_.subCameraDuringRun(); },
            [this] { album_.showAfterViewer(); },
            [this](std::vector<location::LonLat> t) { map_.showRunTrack(std::move(t)); }};
}

void UI::addSavedRunHandlers() {
    album_.addHandlers();
    savedRunViewer_.addHandlers();
    crop_.addHandlers();
}

// Every frame: the background reads and crops hand their results over, the shown points follow
// a crop or an undo, and the album follows the scanner.
void UI::superviseSavedRuns() {
    savedRunQueue_.drain();
    savedRunViewer_.followShownPoints();
    album_.update();
}

}  // namespace tervalo::ui
