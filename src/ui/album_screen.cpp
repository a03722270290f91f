/*
 * Runs the saved-run album: a phone tab whose tiles are read from local storage at once, and a
 * device tab whose rows come later from the scanner. Taps and buttons reach the handlers
 * registered in addHandlers(), which change the element model and in many cases end in rebuild().
 * For the device tab rebuild() only sends a request; the answer raises a flag that update() picks
 * up on a later frame. The chosen tab has no variable of its own: it is the display flag of the
 * device list. The chosen run lives in the context, and the panel, the renames and the deletes
 * work from it.
 */
#include "ui/album_screen.hpp"

#include <algorithm>
#include <cmath>

#include "link/point_cloud_renderer.hpp"
#include "logging/logger.hpp"
#include "ui/album_elements.hpp"
#include "ui/element_names.hpp"
#include "ui/run_rename.hpp"
#include "ui/saved_run_viewer.hpp"

namespace tervalo::ui {

namespace {

constexpr const char* PhoneList = el::filealbummobilefilelist;
constexpr const char* DeviceList = el::filealbumlidarfilelist;
constexpr const char* PhoneStatus = el::filealbummobilefilestatus;
constexpr const char* DeviceStatus = el::filealbumlidarfilestatus;
// The style class of the tab button that is chosen.
constexpr const char* SelectedTab = "selectedtab";

// A row's own element: "<template element>.<row>".
std::string rowElement(const char* name, size_t row) {
    // The row counts from zero, so the first row of a template named "x" is "x.0" and the third is
    // "x.2".
    return std::string(name) + "." + std::to_string(row);
}

void logChange(const files::FileChange& change, const char* what) {
    for (const std::string& e : change.errors) logging::error(std::string("[UIErr]") + what + e);
}

void logUpload(const std::string& run) {
    if (!run.empty()) logging::info("[UILog] upload requested : " + run);
}

}  // namespace

// ctx_ is initialised first because it is declared first in the class; elements_ and confirmation_
// are then set up from the stored context, since the argument has already been moved from.
AlbumScreen::AlbumScreen(SavedRunsContext ctx, ScannerAlbumFeed feed, SavedRunViewer& viewer)
    : ctx_(std::move(ctx)),
      elements_(ctx_.screen.elements),
      feed_(feed),
      viewer_(viewer),
      confirmation_(ctx_.screen) {}

void AlbumScreen::addHandlers() {
    // The device tab is the one chosen at launch.
    elements_.at(el::filealbumlidarfilebtn).classes = {SelectedTab};
    const auto click = [this](const char* name, std::function<void()> f) {
        elements_.on(name, ElementEvent::Click, std::move(f));
    };
    click(el::mainindexfilebtn, [this] { open(); });
    click(el::filealbumquitbtn, [this] { close(); });
    click(el::filealbummobilefilebtn, [this] { showTab(false); });
    click(el::filealbumlidarfilebtn, [this] { showTab(true); });
    click(el::filealbummultiselectbtn, [this] { toggleMultiSelect(); });
    confirmation_.addHandlers();
    click(el::filealbumdeleteselectedbtn, [this] {
        confirmation_.ask(text::DeleteSelectedRunsQuestion, [this] { deleteSelected(); });
    });
    click(el::filealbumdeleteallbtn, [this] {
        confirmation_.ask(
            deviceTab() ? text::DeleteAllScannerRunsQuestion : text::DeleteAllPhoneRunsQuestion,
            [this] { deleteAll(); });
    });
    elements_.on(PhoneList, ElementEvent::ItemClick,
                 [this] { tileTapped(elements_.at(PhoneList).activeItem); });
    elements_.on(DeviceList, ElementEvent::ItemClick,
                 [this] { rowTapped(elements_.at(DeviceList).activeItem); });
    // The album's review button: the file-information panel of the run last chosen.
    click(el::filealbumreviewbtn, [this] {
        if (ctx_.chosenRun.empty()) return;
        elements_.setText(el::filealbumfileinfoname, ctx_.chosenRun);
        elements_.setDisplay(el::filealbumfileinfo, true);
    });
    // The cloud upload has its own handlers on the upload buttons; the album logs the press.
    click(el::filealbumuploadbtn, [this] { logUpload(ctx_.chosenRun); });
    click(el::filealbumfileinfoclosebtn,
          [this] { elements_.setDisplay(el::filealbumfileinfo, false); });
    click(el::filealbumfileinforeviewbtn, [this] { fileInfoReview(); });
    click(el::filealbumfileinfodeletebtn, [this] { fileInfoDelete(); });
    click(el::filealbumfileinfouploadbtn, [this] { logUpload(ctx_.chosenRun); });
    elements_.on(el::filealbumfileinfoname, ElementEvent::TextChange,
                 [this] { fileInfoRenamed(); });
    // Scrolling the pictures hides the panel's top bar and delete button; the release settles
    // on the nearest whole picture (the value counts pictures).
    elements_.on(el::filealbumfileinfopictures, ElementEvent::ValueChange, [this] {
        elements_.setDisplay(el::filealbumfileinfotopbar, false);
        elements_.setDisplay(el::filealbumfileinfodeletebtn, false);
    });
    elements_.on(el::filealbumfileinfopictures, ElementEvent::PointerUp, [this] {
        elements_.setValue(el::filealbumfileinfopictures,
                           std::round(elements_.at(el::filealbumfileinfopictures).value));
    });
}

bool AlbumScreen::shown() const {
    const Element* album = elements_.find(el::filealbum);
    return album && album->display;
}

bool AlbumScreen::deviceTab() const {
    const Element* list = elements_.find(DeviceList);
    return list && list->display;
}

const std::vector<std::string>& AlbumScreen::phoneRuns() { return elements_.at(PhoneList).items; }

const std::vector<std::string>& AlbumScreen::deviceRuns() { return elements_.at(DeviceList).items; }

// The scanner has to be bound, and its card status has to leave a remainder of exactly 1 when
// divided by 2: 1 and 3 pass, while 0, 2 and 2.5 do not.
bool AlbumScreen::scannerAlbumAvailable() const {
    if (!ctx_.link || ctx_.link->state().deviceBind != 1) return false;
    return std::fmod(ctx_.link->streams().status.get().sdCardStatus, 2.0f) == 1.0f;
}

// Items and ticks are emptied together so that the two lists keep the same length. The row
// elements themselves stay in the model for the next list to fill.
void AlbumScreen::deviceListCleared() {
    elements_.change(DeviceList, [](Element& e) {
        e.items.clear();
        e.itemChecked.clear();
    });
}

void AlbumScreen::open() {
    elements_.setOpacity(el::filealbum, 1);
    elements_.setDisplay(el::filealbum, true);
    // The rows are first built from the last known list, which creates their elements and
    // handlers, and then the items are emptied so that old runs don't show while the new list is
    // on its way.
    deviceRowsShow();
    elements_.change(DeviceList, [](Element& e) { e.items.clear(); });
    elements_.setText(DeviceStatus, ctx_.screen.tr(AlbumLoading));
    elements_.setDisplay(DeviceStatus, true);
    // The list asked for now is the one a first connection would ask for.
    if (scannerAlbumAvailable()) firstConnectRefresh_ = false;
    rebuild();
}

// The album turns transparent at once, but its display goes off only after 0.2 seconds. Leaving
// multi-select here means that the next opening starts without ticks.
void AlbumScreen::close() {
    elements_.setOpacity(el::filealbum, 0);
    elements_.setDisplay(el::filealbum, false, 0.2f);
    leaveMultiSelect();
}

void AlbumScreen::showAfterViewer() {
    elements_.setOpacity(el::filealbum, 1);
    elements_.setDisplay(el::filealbum, true);
    elements_.setText(PhoneStatus, ctx_.screen.tr(AlbumLoading));
    elements_.setDisplay(PhoneStatus, true);
    rebuild();
}

// The scanner answers later, so the device tab stays empty until takeArrivedList() fills it;
// without a link nothing is asked for. The phone tab is filled before the call returns.
void AlbumScreen::rebuild() {
    if (deviceTab()) {
        deviceListCleared();
        if (ctx_.link) ctx_.link->commands().requestFileList();
        return;
    }
    phoneTabRebuild();
}

// Reads the phone's runs and fills one set of elements per tile. The status shows the loading
// message first and is then either changed to the empty message or hidden. The selectors follow
// the current multi-select mode, as a rebuild can come while it is on.
void AlbumScreen::phoneTabRebuild() {
    elements_.setText(PhoneStatus, ctx_.screen.tr(AlbumLoading));
    elements_.setDisplay(PhoneStatus, true);
    const std::vector<files::PhoneTile> tiles =
        files::phoneTiles(ctx_.appDataDir, ctx_.projectList);
    if (tiles.empty()) {
        elements_.setText(PhoneStatus, ctx_.screen.tr(AlbumEmpty));
    } else {
        elements_.setDisplay(PhoneStatus, false);
    }
    std::vector<std::string> names;
    for (size_t i = 0; i < tiles.size(); ++i) {
        const files::PhoneTile& t = tiles[i];
        names.push_back(t.name);
        elements_.add(rowElement(el::gridfilename, i), ElementKind::Label);
        elements_.add(rowElement(el::gridfiletime, i), ElementKind::Label);
        elements_.add(rowElement(el::gridmulticontainer, i), ElementKind::Image);
        elements_.add(rowElement(el::gridmultiselector, i), ElementKind::Image);
        elements_.add(rowElement(el::gridmultiselected, i), ElementKind::Image);
        elements_.setText(rowElement(el::gridfilename, i), t.name);
        elements_.setText(rowElement(el::gridfiletime, i), t.duration);
        elements_.setBackgroundImage(rowElement(el::gridmulticontainer, i),
                                     t.thumbnailPath.value_or(""));
        elements_.setDisplay(rowElement(el::gridmultiselector, i), multiSelect_);
        elements_.setDisplay(rowElement(el::gridmultiselected, i), false);
    }
    // Element names and items share one index: item 2 is drawn by the elements ending in ".2", and
    // tileTapped() relies on that. The size is read after the move, when the names are already in
    // place, so there is one unticked flag per item.
    elements_.change(PhoneList, [&](Element& e) {
        e.items = std::move(names);
        e.itemChecked.assign(e.items.size(), false);
        e.itemSelectors = multiSelect_;
    });
}

// The device rows from the scanner's last file list.
void AlbumScreen::deviceRowsShow() {
    const std::vector<files::DeviceRow> rows = files::deviceRows(feed_.runs, feed_.newFirmware);
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string name = rowElement(el::lidarfilelistnameinput, i);
        const std::string del = rowElement(el::lidarfilelistfiledelete, i);
        elements_.add(name, ElementKind::TextField);
        elements_.add(rowElement(el::lidarfilelistmultiselector, i), ElementKind::Image);
        elements_.add(rowElement(el::lidarfilelistmultiselected, i), ElementKind::Image);
        elements_.add(del, ElementKind::Button);
        elements_.setText(name, rows[i].name);
        elements_.setEnabled(name, true);
        elements_.setDisplay(rowElement(el::lidarfilelistmultiselector, i), false);
        // A row is built with its tick hidden; older firmware also hides the row's delete
        // button until multi-select mode shows it, newer firmware keeps it for a single delete.
        elements_.setDisplay(rowElement(el::lidarfilelistmultiselected, i), false);
        elements_.setDisplay(del, feed_.newFirmware);
        // The handlers of a row's elements are registered once, when the row is first made.
        if (i >= deviceRowHandlers_) {
            // The count only grows: a first list of 3 rows registers rows 0 to 2, a later one of 5
            // adds rows 3 and 4, and a list of 2 after that adds none. A handler holds the row
            // number and not the run's name, so it works on whichever run that row shows when it
            // fires.
            deviceRowHandlers_ = i + 1;
            const int row = static_cast<int>(i);
            elements_.on(name, ElementEvent::PointerDown, [this, row] { rowNameTapped(row); });
            elements_.on(name, ElementEvent::TextChange, [this, row] { rowRenamed(row); });
            elements_.on(del, ElementEvent::Click, [this, row] { rowDelete(row); });
        }
    }
    std::vector<std::string> names;
    for (const files::DeviceRow& r : rows) names.push_back(r.name);
    elements_.change(DeviceList, [&](Element& e) {
        e.items = std::move(names);
        e.itemChecked.assign(e.items.size(), false);
        e.itemSelectors = false;
    });
}

void AlbumScreen::showTab(bool deviceTab) {
    // Ticks belong to the tab they were made on, so the mode ends before the other tab shows;
    // otherwise a delete there would be given names from the wrong list.
    if (multiSelect_) leaveMultiSelect();
    const char* chosen = deviceTab ? el::filealbumlidarfilebtn : el::filealbummobilefilebtn;
    const char* other = deviceTab ? el::filealbummobilefilebtn : el::filealbumlidarfilebtn;
    if (!elements_.hasClass(chosen, SelectedTab)) elements_.toggleClass(chosen, SelectedTab);
    elements_.removeClass(other, SelectedTab);
    elements_.setDisplay(DeviceList, deviceTab);
    elements_.setDisplay(PhoneList, !deviceTab);
    elements_.setDisplay(el::filealbumreviewbtn, !deviceTab);
    elements_.setDisplay(el::filealbumuploadbtn, !deviceTab);
    elements_.setText(DeviceStatus, ctx_.screen.tr(AlbumLoading));
    // This has to come last: rebuild() reads the device list's display flag, set a few lines
    // above, to tell which tab to fill.
    rebuild();
}

// Drops the mode and the ticks of both tabs: the tick images, the items' checked flags and the
// collected names, which have to agree with one another. The selectors, buttons and label are left
// to multiSelectApply(), which the raised flag brings on in the next update().
void AlbumScreen::leaveMultiSelect() {
    multiSelect_ = false;
    for (size_t i = 0; i < phoneRuns().size(); ++i) {
        elements_.setDisplay(rowElement(el::gridmultiselected, i), false);
    }
    for (size_t i = 0; i < deviceRuns().size(); ++i) {
        elements_.setDisplay(rowElement(el::lidarfilelistmultiselected, i), false);
    }
    elements_.change(PhoneList, [](Element& e) { e.itemChecked.assign(e.items.size(), false); });
    elements_.change(DeviceList, [](Element& e) { e.itemChecked.assign(e.items.size(), false); });
    selection_.clear();
    multiSelectChanged_ = true;
}

void AlbumScreen::toggleMultiSelect() {
    const bool onDeviceTab = deviceTab();
    if ((onDeviceTab ? deviceRuns() : phoneRuns()).empty()) return;
    if (!onDeviceTab && multiSelect_) {
        leaveMultiSelect();
        return;
    }
    multiSelect_ = !multiSelect_;
    multiSelectChanged_ = true;
}

// files::multiSelectView() decides what the tab, the mode and the firmware ask for, and this
// method copies it to the elements. A field that is unset leaves its elements in their present
// state, so each is tested before its value is read. A set value of false is different: it hides
// or disables.
void AlbumScreen::multiSelectApply() {
    multiSelectChanged_ = false;
    const files::MultiSelectView v =
        files::multiSelectView(!deviceTab(), multiSelect_, feed_.newFirmware);
    elements_.setText(el::filealbummultiselectlabel,
                      ctx_.screen.tr(v.buttonLabelEn, v.buttonLabelZh));
    if (v.tileSelectorsShown) {
        for (size_t i = 0; i < phoneRuns().size(); ++i) {
            elements_.setDisplay(rowElement(el::gridmultiselector, i), *v.tileSelectorsShown);
        }
        elements_.change(PhoneList, [&](Element& e) { e.itemSelectors = *v.tileSelectorsShown; });
    }
    const size_t rows = deviceRuns().size();
    for (size_t i = 0; i < rows; ++i) {
        if (v.rowNameFieldsEnabled) {
            elements_.setEnabled(rowElement(el::lidarfilelistnameinput, i),
                                 *v.rowNameFieldsEnabled);
        }
        if (v.rowSelectorsShown) {
            elements_.setDisplay(rowElement(el::lidarfilelistmultiselector, i),
                                 *v.rowSelectorsShown);
        }
        if (v.rowDeleteButtonsShown) {
            elements_.setDisplay(rowElement(el::lidarfilelistfiledelete, i),
                                 *v.rowDeleteButtonsShown);
        }
    }
    if (v.rowSelectorsShown) {
        elements_.change(DeviceList, [&](Element& e) { e.itemSelectors = *v.rowSelectorsShown; });
    }
    if (v.deleteSelectedShown) {
        elements_.setDisplay(el::filealbumdeleteselectedbtn, *v.deleteSelectedShown);
    }
    if (v.deleteAllShown) elements_.setDisplay(el::filealbumdeleteallbtn, *v.deleteAllShown);
}

void AlbumScreen::tileTapped(int index) {
    if (index < 0 || static_cast<size_t>(index) >= phoneRuns().size()) return;
    const size_t i = static_cast<size_t>(index);
    const std::string name = phoneRuns()[i];
    if (!multiSelect_) {
        viewer_.open(name);
        return;
    }
    const bool ticked = selection_.toggle(name);
    elements_.setDisplay(rowElement(el::gridmultiselected, i), ticked);
    elements_.change(PhoneList, [&](Element& e) {
        e.itemChecked.resize(e.items.size(), false);
        if (i < e.itemChecked.size()) e.itemChecked[i] = ticked;
    });
}

void AlbumScreen::rowTapped(int index) {
    if (!multiSelect_ || index < 0 || static_cast<size_t>(index) >= deviceRuns().size()) return;
    const size_t i = static_cast<size_t>(index);
    const bool ticked = selection_.toggle(deviceRuns()[i]);
    elements_.setDisplay(rowElement(el::lidarfilelistmultiselected, i), ticked);
    elements_.change(DeviceList, [&](Element& e) {
        e.itemChecked.resize(e.items.size(), false);
        if (i < e.itemChecked.size()) e.itemChecked[i] = ticked;
    });
}

// Pressing the name field comes before typing in it, so the chosen run holds the name from before
// the edit when rowRenamed() runs.
void AlbumScreen::rowNameTapped(int index) {
    ctx_.chosenRun = elements_.at(rowElement(el::lidarfilelistnameinput, size_t(index))).text;
}

void AlbumScreen::rowRenamed(int index) {
    // If the phone tab shows when the change comes, the target is Nowhere, so a text change in a
    // hidden row does not count as a scanner rename.
    renameChosenRun(ctx_, rowElement(el::lidarfilelistnameinput, size_t(index)),
                    deviceTab() ? RenameTarget::Scanner : RenameTarget::Nowhere, "FileAlbum");
}

void AlbumScreen::rowDelete(int index) {
    if (index < 0 || static_cast<size_t>(index) >= deviceRuns().size()) return;
    // The name is copied because deviceListCleared() empties the list it comes from.
    const std::string name = deviceRuns()[static_cast<size_t>(index)];
    if (ctx_.link) ctx_.link->commands().deleteRuns({name});
    forgetDeleted({name});
    deviceListCleared();
    elements_.setText(DeviceStatus, ctx_.screen.tr(DeletingRow));
    elements_.setDisplay(DeviceStatus, true);
    leaveMultiSelect();
}

void AlbumScreen::deleteSelected() {
    // The names have to be read before leaveMultiSelect(), which clears the selection. With none
    // ticked, the scanner gets no command.
    const std::vector<std::string> names = selection_.names();
    if (deviceTab()) {
        if (!names.empty() && ctx_.link) ctx_.link->commands().deleteRuns(names);
        forgetDeleted(names);
        deviceListCleared();
        elements_.setText(DeviceStatus, DeletingAnyLanguage);
        elements_.setDisplay(DeviceStatus, true);
        leaveMultiSelect();
        return;
    }
    // Phone files are deleted here and now, so rebuild() at the end reads the folder after the
    // delete; a scanner delete is only requested, and the emptied tab waits for a list to arrive.
    logChange(files::deleteSelectedPhoneRuns(ctx_.appDataDir, ctx_.projectList, names),
              "FileAlbum Delete Error : ");
    forgetDeleted(names);
    leaveMultiSelect();
    elements_.setText(DeviceStatus, DeletingAnyLanguage);
    rebuild();
}

void AlbumScreen::deleteAll() {
    if (deviceTab()) {
        if (ctx_.link) ctx_.link->commands().deleteAllRuns();
        ctx_.chosenRun.clear();
        deviceListCleared();
        elements_.setText(DeviceStatus, DeletingAnyLanguage);
        leaveMultiSelect();
        return;
    }
    logChange(files::deleteAllPhoneRuns(ctx_.appDataDir), "FileAlbum Delete All Error : ");
    ctx_.chosenRun.clear();
    leaveMultiSelect();
    elements_.setText(DeviceStatus, DeletingAnyLanguage);
    rebuild();
}

void AlbumScreen::fileInfoReview() {
    elements_.setDisplay(el::filealbumfileinfo, false);
    if (ctx_.chosenRun.empty()) return;
    viewer_.open(ctx_.chosenRun);
}

void AlbumScreen::fileInfoDelete() {
    if (deviceTab()) {
        if (ctx_.link) ctx_.link->commands().deleteRuns({ctx_.chosenRun});
    } else {
        logChange(files::deletePhoneRunFromPanel(ctx_.appDataDir, ctx_.chosenRun),
                  "FileAlbum Delete Error : ");
    }
    // The chosen run is cleared only after the delete has used its name, and rebuild() follows so
    // that the phone's list is read after the delete.
    ctx_.chosenRun.clear();
    elements_.setText(DeviceStatus, DeletingAnyLanguage);
    elements_.setDisplay(DeviceStatus, true);
    rebuild();
    elements_.setDisplay(el::filealbumfileinfo, false);
}

// A deleted run is chosen no more: the review, the upload buttons and the viewer's thumbnail
// would act on files that are gone.
void AlbumScreen::forgetDeleted(const std::vector<std::string>& deleted) {
    if (std::find(deleted.begin(), deleted.end(), ctx_.chosenRun) != deleted.end()) {
        ctx_.chosenRun.clear();
    }
}

void AlbumScreen::fileInfoRenamed() {
    const RenameTarget target = deviceTab() ? RenameTarget::Scanner : RenameTarget::Phone;
    if (!renameChosenRun(ctx_, el::filealbumfileinfoname, target, "FileAlbum")) return;
    // A scanner rename is finished only when the scanner confirms it, and update() then rebuilds
    // the list. For a phone run there is no such answer to wait for, so its list is read again at
    // once.
    if (target != RenameTarget::Phone) return;
    elements_.setText(DeviceStatus, ctx_.screen.tr(AlbumLoading));
    rebuild();
}

void AlbumScreen::update() {
    if (multiSelectChanged_) multiSelectApply();
    followScannerAvailability();
    // The album's screen takes a list or a confirmation only while it shows (opening it asks
    // for the list afresh); front ends without the screen wait on the same flags.
    if (!shown()) return;
    if (feed_.listArrived) takeArrivedList();
    // exchange() reads and clears the flag in one step, so one confirmation leads to one rebuild.
    if (ctx_.link && ctx_.link->replies().changeFileNameSuccess.exchange(false)) {
        elements_.setText(DeviceStatus, ctx_.screen.tr(AlbumLoading));
        rebuild();
    }
}

// The device tab's status and icon follow whether the scanner can show its album; the list is
// asked for when it can again while the album shows (opening the album asks anyway).
void AlbumScreen::followScannerAvailability() {
    // This runs on each update(), also while the album is hidden. The list is cleared only when it
    // has rows, which spares the model that change on each frame while the scanner is away.
    if (!scannerAlbumAvailable()) {
        if (!deviceRuns().empty()) deviceListCleared();
        elements_.setText(DeviceStatus, ctx_.screen.tr(DeviceAlbumNotAvailable));
        elements_.setBackgroundImage(el::filealbumlidarfilestatusicon, "icon/disconnect_menu");
        firstConnectRefresh_ = true;
        return;
    }
    elements_.setBackgroundImage(el::filealbumlidarfilestatusicon, "icon/link_menu");
    // The flag turns the lasting state "available" into a single request: it is raised while the
    // scanner is away and lowered after one rebuild. If the scanner comes back while the album is
    // hidden, the flag stays up until open() lowers it and asks for the list itself.
    if (firstConnectRefresh_ && shown()) {
        elements_.setText(DeviceStatus, ctx_.screen.tr(AlbumLoading));
        rebuild();
        firstConnectRefresh_ = false;
    }
}

// The scanner's file list arrived: the device tab shows its rows.
void AlbumScreen::takeArrivedList() {
    if (deviceTab()) {
        if (feed_.runs.empty()) {
            elements_.setText(DeviceStatus, ctx_.screen.tr(AlbumEmpty));
            elements_.setDisplay(DeviceStatus, true);
        } else {
            elements_.setDisplay(DeviceStatus, false);
        }
        deviceRowsShow();
    }
    // The flag is lowered on the phone tab too, where the list is not shown; switching to the
    // device tab asks for a new one.
    feed_.listArrived = false;
}

}  // namespace tervalo::ui
