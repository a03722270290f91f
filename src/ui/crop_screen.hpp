#pragma once

#include <vector>

#include "common/live_point.hpp"
#include "files/background_job.hpp"
#include "files/crop_save.hpp"
#include "files/crop_stack.hpp"
#include "files/polygon_crop.hpp"
#include "ui/saved_runs_context.hpp"

namespace tervalo::ui {

class SavedRunViewer;

// A crop as its background job hands it over: the kept points, and the same points already
// laid out as the scene's mesh takes them.
struct SavedRunCrop {
    files::CropResult crop;
    std::vector<LivePoint> meshPoints;
};

// The saved-run viewer's crop mode: entering and leaving it, the polygon the crop camera draws
// applied in the background, undo, invert, the save dialogs; and the height band of the run
// on screen. The crop stack holds the points on screen and their crop history.
class CropScreen {
public:
    CropScreen(SavedRunsContext ctx, SavedRunViewer& viewer);

    // The launch state and the element handlers; once, after the elements are added.
    void addHandlers();

    void enter();
    void apply();
    void undo();
    void meshUndo();
    void cancelPolygon();
    void invert();
    void done();
    void save(bool asNew);
    void saveAsNewFromSideBar();
    // Crop mode left: the crop camera off, the points as the stack shows them, the viewer's
    // camera and controls back.
    void quit();
    // The viewer's back button in crop mode: the exit dialog when a crop has been applied.
    void backPressed();
    // The crop camera over the orbit's pivot again.
    void resetCamera();
    // The background crop or save stopped and its result dropped (a stopped save leaves the
    // files as they were).
    void cancel() {
        job_.cancel();
        saveJob_.cancel();
    }

    void heightBandSwitch();
    void heightBandInput();
    void heightBandSlider();
    void heightBandOffAndReset();

    // A polygon is being drawn (the viewer's tap-outside rules read it too).
    bool cropping() const { return cropping_; }
    bool busy() const { return job_.running() || saveJob_.running(); }
    files::CropStack& stack() { return stack_; }
    const files::CropStack& stack() const { return stack_; }

private:
    void frameRun();
    void exitStack();
    void buttonsEnabled(bool enabled);
    void controls(bool cropping);
    void showInvertLabel();
    void cropDone(const files::CropStack::CropRequest& request, SavedRunCrop out);
    void saveThumbnail(const std::string& run, bool logError);
    void viewerControlsBack();
    // The height band on screen, as a save applies it.
    files::HeightBandFilter heightBand() const;
    // Starts a save's file work in the background, its progress on the load bar.
    void startSave(bool asNew, std::function<void(files::SaveOutcome)> done);
    void saveDone(bool asNew, const std::string& run, const CameraPose& pose,
                  const files::SaveOutcome& out);

    SavedRunsContext ctx_;
    ElementModel& elements_;
    bool cropping_ = false;
    SavedRunViewer& viewer_;
    files::CropStack stack_;
    files::BackgroundJob<SavedRunCrop> job_{ctx_.handOver};
    files::BackgroundJob<files::SaveOutcome> saveJob_{ctx_.handOver};
};

}  // namespace tervalo::ui
