#pragma once

#include <string>
#include <vector>

#include "files/album.hpp"
#include "ui/album_delete_confirmation.hpp"
#include "ui/saved_runs_context.hpp"

namespace tervalo::ui {

class SavedRunViewer;

// What the link writes for the album's device tab (fields of the controller's link host).
struct ScannerAlbumFeed {
    const std::vector<std::string>& runs;  // the scanner's last file list
    bool& listArrived;                     // a list arrived; the album takes it while it shows
    const bool& newFirmware;               // firmware newer than 0.0.4
};

// The file album: the phone tab's tiles, the device tab's rows from the scanner's file list,
// the multi-select mode, deleting and renaming, and the file-information panel. A tap on a
// phone tile opens the run in the saved-run viewer.
class AlbumScreen {
public:
    AlbumScreen(SavedRunsContext ctx, ScannerAlbumFeed feed, SavedRunViewer& viewer);

    // The launch state and the element handlers; once, after the elements are added.
    void addHandlers();
    // Every frame: the scanner's availability, a file list that arrived, a rename the scanner
    // confirmed, and the multi-select mode's screen.
    void update();

    void open();
    void close();
    // The list of the tab that shows asked for afresh: the scanner's, or the phone's at once.
    void rebuild();
    // The viewer closed: the album shows again with the phone's list read afresh.
    void showAfterViewer();
    void showTab(bool deviceTab);
    void toggleMultiSelect();
    // The delete buttons ask first; these delete at once.
    void deleteSelected();
    void deleteAll();
    void tileTapped(int index);
    void rowTapped(int index);
    void rowNameTapped(int index);
    void rowRenamed(int index);
    void rowDelete(int index);
    void fileInfoReview();
    void fileInfoDelete();
    void fileInfoRenamed();

    bool shown() const;
    bool deviceTab() const;
    bool multiSelecting() const { return multiSelect_; }
    // The run last chosen: a tapped row's, or the one the viewer opened.
    const std::string& chosenRun() const { return ctx_.chosenRun; }
    // The names ticked in multi-select mode, in tap order.
    const files::AlbumSelection& selection() const { return selection_; }

private:
    void phoneTabRebuild();
    void deviceRowsShow();
    void multiSelectApply();
    void leaveMultiSelect();
    void followScannerAvailability();
    void takeArrivedList();
    void deviceListCleared();
    void forgetDeleted(const std::vector<std::string>& deleted);
    bool scannerAlbumAvailable() const;
    const std::vector<std::string>& phoneRuns();
    const std::vector<std::string>& deviceRuns();

    SavedRunsContext ctx_;
    ElementModel& elements_;
    ScannerAlbumFeed feed_;
    SavedRunViewer& viewer_;
    files::AlbumSelection selection_;
    bool multiSelect_ = false;
    // The multi-select mode changed; the screen follows at the next frame.
    bool multiSelectChanged_ = false;
    // The scanner's list is asked for once the scanner can show its album again.
    bool firstConnectRefresh_ = true;
    size_t deviceRowHandlers_ = 0;  // rows whose handlers are registered
    AlbumDeleteConfirmation confirmation_;
};

}  // namespace tervalo::ui
