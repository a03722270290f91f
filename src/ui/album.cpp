// The file album: the phone tab's tiles, the device tab's rows from the scanner's file list,
// the multi-select mode, deleting and renaming, and the file-information panel.
#include <cmath>

#include "link/point_cloud_renderer.hpp"
#include "logging/logger.hpp"
#include "ui/album_elements.hpp"
#include "ui/review_meshes.hpp"
#include "ui/texts.hpp"
#include "ui/ui.hpp"

namespace tervalo::ui {

namespace {

constexpr Bilingual Loading{"Loading", "数据加载中"};
constexpr Bilingual EmptyList{"Empty", "无文件"};
constexpr Bilingual NotAvailable{"Device Album Not Available", "设备未连接，请连接设备后查看"};
// The same text in both languages.
constexpr const char* Deleting = "Deleting";

constexpr const char* PhoneList = "filealbummobilefilelist";
constexpr const char* DeviceList = "filealbumlidarfilelist";
constexpr const char* PhoneStatus = "filealbummobilefilestatus";
constexpr const char* DeviceStatus = "filealbumlidarfilestatus";

// A row's own element: "<template element>.<row>".
std::string rowElement(const char* name, size_t row) {
    // Rows count from zero, so rowElement("gridfilename", 0) gives "gridfilename.0". The same
    // index finds the run's name in the list's items.
    return std::string(name) + "." + std::to_string(row);
}

// Writes one error line for each entry, so a change without errors logs nothing. `what` brings its
// own separator: "FileAlbum Delete Error : " gives "[UIErr]FileAlbum Delete Error : " followed by
// the error.
void logChange(const files::FileChange& change, const char* what) {
    for (const std::string& e : change.errors) logging::error(std::string("[UIErr]") + what + e);
}

}  // namespace

void UI::addSavedRunHandlers() {
    // Launch state: the device tab is the active one; the band's slider row is out of view.
    elements.at("filealbumlidarfilebtn").classes = {"selectedtab"};
    elements.at("filealbumviewerplanesliderrow").top = 9;
    elements.at("filealbumviewerhistorypath").backgroundImage =
        std::string(files::historyPathIcon(true));
    // The handlers capture `this`, so the UI object must stay alive and at the same address for as
    // long as the element model can raise events.
    const auto click = [this](const char* name, std::function<void()> f) {
        elements.on(name, ElementEvent::Click, std::move(f));
    };
    click("mainindexfilebtn", [this] { openAlbum(); });
    click("filealbumquitbtn", [this] { closeAlbum(); });
    click("filealbummobilefilebtn", [this] { albumTab(false); });
    click("filealbumlidarfilebtn", [this] { albumTab(true); });
    click("filealbummultiselectbtn", [this] { albumMultiSelect(); });
    click("filealbumdeleteselectedbtn", [this] { albumDeleteSelected(); });
    click("filealbumdeleteallbtn", [this] { albumDeleteAll(); });
    // The list events carry no index; the handler reads activeItem when it runs, so the list must
    // have set it before ItemClick is raised.
    elements.on(PhoneList, ElementEvent::ItemClick,
                [this] { albumTileTapped(elements.at(PhoneList).activeItem); });
    elements.on(DeviceList, ElementEvent::ItemClick,
                [this] { albumRowTapped(elements.at(DeviceList).activeItem); });
    // The album's review button: the file-information panel of the run last chosen.
    click("filealbumreviewbtn", [this] {
        // An empty name means no run has been chosen yet, and the panel then stays closed.
        if (fileAlbumSelectFileName.empty()) return;
        elements.setText("filealbumfileinfoname", fileAlbumSelectFileName);
        elements.setDisplay("filealbumfileinfo", true);
    });
    click("filealbumuploadbtn", [this] {
        // The cloud upload hooks in here; until then the press is only logged.
        logging::info("[UILog] upload requested : " + fileAlbumSelectFileName);
    });
    click("filealbumfileinfoclosebtn", [this] { elements.setDisplay("filealbumfileinfo", false); });
    click("filealbumfileinforeviewbtn", [this] { fileInfoReview(); });
    click("filealbumfileinfodeletebtn", [this] { fileInfoDelete(); });
    click("filealbumfileinfouploadbtn", [this] {
        // The cloud upload hooks in here; until then the press is only logged.
        logging::info("[UILog] upload requested : " + fileAlbumSelectFileName);
    });
    elements.on("filealbumfileinfoname", ElementEvent::TextChange, [this] { fileInfoRenamed(); });
    // Scrolling the pictures hides the panel's top bar and delete button; the release settles
    // on the nearest whole picture (the value counts pictures).
    elements.on("filealbumfileinfopictures", ElementEvent::ValueChange, [this] {
        elements.setDisplay("filealbumfileinfotopbar", false);
        elements.setDisplay("filealbumfileinfodeletebtn", false);
    });
    elements.on("filealbumfileinfopictures", ElementEvent::PointerUp, [this] {
        // Rounding picks the nearer picture: a release at 1.4 settles on 1, one at 1.6 on 2, and
        // exactly 1.5 goes up to 2.
        elements.setValue("filealbumfileinfopictures",
                          std::round(elements.at("filealbumfileinfopictures").value));
    });

    // Saved-run viewer.
    click("filealbumviewerback", [this] { closeViewer(); });
    click("filealbumviewerrendermode", [this] { viewerRenderMode(); });
    click("filealbumviewerhistorypath", [this] { viewerHistoryPath(); });
    click("filealbumviewerhud", [this] { viewerHud(); });
    click("filealbumviewershowsidebarbtn", [this] { viewerSideBar(); });
    click("filealbumviewercamerareset", [this] { viewerCameraReset(); });
    elements.on("filealbumviewerfilename", ElementEvent::TextChange, [this] { viewerRenamed(); });
    elements.on("filealbumvieweralpha", ElementEvent::ValueChange, [this] {
        try {
            fileAlbumViewerAlphaSlider = elements.at("filealbumvieweralpha").value;
            // reviewLook takes the new value even without a renderer; applyLook then passes the
            // whole look on only when binaryWR exists.
            reviewLook.returnAlphaBin(fileAlbumViewerAlphaSlider, settings_);
            if (binaryWR) binaryWR->applyLook(reviewLook);
        } catch (const std::exception& e) {
            logging::error(std::string("[UIError]fileAlbumViewerAlphaChangeErr") + e.what());
        }
    });
    elements.on("filealbumviewerpointsize", ElementEvent::ValueChange, [this] {
        try {
            fileAlbumViewerPointSizeSlider = elements.at("filealbumviewerpointsize").value;
            reviewLook.returnPointSizeBin(fileAlbumViewerPointSizeSlider, settings_);
            if (binaryWR) binaryWR->applyLook(reviewLook);
        } catch (const std::exception&) {
        }
    });
    click("filealbumviewersidebarsaveasnewbtn", [this] { cropSaveAsNewFromSideBar(); });
    click("filealbumviewersidebaruploadbtn",
          [this] { logging::info("[UILog] upload requested : " + fileAlbumSelectFileName); });
    elements.on("filealbumviewerplanetoggle", ElementEvent::ValueChange,
                [this] { heightBandSwitch(); });
    elements.on("filealbumviewerplaneinput", ElementEvent::TextChange,
                [this] { heightBandInput(); });
    elements.on("filealbumviewerplaneslider", ElementEvent::ValueChange,
                [this] { heightBandSlider(); });
    // Empties the viewer: the crop job is cancelled, then the renderer's points, the crop stack's
    // shown buffer and both point counts are reset.
    bwPointClear = [this] {
        cropJob_.cancel();
        if (binaryWR) binaryWR->bwPointClear();
        cropStack.setShown(files::PointBuffer{});
        // Taken after setShown, so that superviseSavedRuns sees no difference next frame and does
        // not call showReviewedPoints for the buffer just emptied.
        shownRevision_ = cropStack.shownRevision();
        binaryPointCount = 0;
        savedRunPointCount = 0;
    };

    // Crop.
    click("filealbumsidebarsectiondeletebtn", [this] { cropEnter(); });
    click("viewercutsectionconfirm", [this] { cropApply(); });
    click("viewercutsectionreturn", [this] { cropUndo(); });
    click("viewercropreturn", [this] { cropMeshUndo(); });
    click("viewercutsectioncancel", [this] { cropCancel(); });
    click("filealbumviewercropinvert", [this] { cropInvert(); });
    click("filealbumviewercropdone", [this] { cropDone(); });
    click("cutsectionoptionquit", [this] { elements.setDisplay("cutsectionoptiontab", false); });
    // The option tab decides the target of the save: false comes from the plain save button, true
    // from save-as-new.
    click("cutsectionoptionsave", [this] { cropSave(false); });
    click("cutsectionoptionsaveasnew", [this] { cropSave(true); });
    click("cutsectionexitquit", [this] { elements.setDisplay("cutsectionexittab", false); });
    // Leaves the crop without calling cropSave. isCroping is already false when
    // cutSectionQuitUIFunction runs.
    click("cutsectionexitdiscard", [this] {
        elements.setDisplay("cutsectionexittab", false);
        isCroping = false;
        cutSectionQuitUIFunction();
    });
    // Saves nothing yet: it swaps the exit question for the option tab, where the user chooses
    // between save and save-as-new.
    click("cutsectionexitsave", [this] {
        elements.setDisplay("cutsectionexittab", false);
        elements.setDisplay("cutsectionoptiontab", true);
    });
}

// Needs a link object, a bound device and an sdCardStatus whose remainder by 2 is exactly 1. So 1
// and 3 pass, while 0, 2 and 1.5 (remainder 1.5) do not; a negative odd value gives -1 and fails
// too.
bool UI::scannerAlbumAvailable() const {
    if (!pointCloud || pointCloud->state().deviceBind != 1) return false;
    return std::fmod(pointCloud->streams().status.get().sdCardStatus, 2.0f) == 1.0f;
}

// Shows the album at once and fills it later. The row elements are first made from the last known
// file list, then the list's items are emptied under a loading text, so no old name can be tapped
// while albumRebuild fetches the active tab's content.
void UI::openAlbum() {
    elements.setOpacity("filealbum", 1);
    elements.setDisplay("filealbum", true);
    fileAlbumShown = true;
    deviceRowsShow();
    elements.change(DeviceList, [](Element& e) { e.items.clear(); });
    elements.setText(DeviceStatus, tr(Loading.en, Loading.zh));
    elements.setDisplay(DeviceStatus, true);
    // The list asked for now is the one a first connection would ask for.
    if (scannerAlbumAvailable()) fileAlbumFirstConnectRefresh = false;
    albumRebuild();
}

// Once fileAlbumShown is false, superviseSavedRuns stops taking file lists and rename
// confirmations. The multi-select reset still reaches the screen, because that step stands before
// the check of fileAlbumShown.
void UI::closeAlbum() {
    elements.setOpacity("filealbum", 0);
    elements.setDisplay("filealbum", false, 0.2f);
    fileAlbumShown = false;
    leaveMultiSelect();
}

// Refreshes the active tab in one of two ways. The phone tab is read and filled before this
// returns; the device tab is only emptied and its list requested, and the rows appear when
// superviseSavedRuns finds getFileStatus set.
void UI::albumRebuild() {
    if (fileAlbumLidarMobileListBool) {
        elements.change(DeviceList, [](Element& e) {
            e.items.clear();
            e.itemChecked.clear();
        });
        if (pointCloud) pointCloud->commands().requestFileList();
        return;
    }
    phoneTabRebuild();
}

// Reads the phone's runs and rebuilds the tiles. mobileTiles, mobilefile, the list's items and the
// ".i" row elements all share one index, so they have to be refreshed together; a tap is resolved
// through mobilefile[i].
void UI::phoneTabRebuild() {
    elements.setText(PhoneStatus, tr(Loading.en, Loading.zh));
    elements.setDisplay(PhoneStatus, true);
    mobileTiles = files::phoneTiles(appDataDir_, projectList);
    mobilefile.clear();
    for (const files::PhoneTile& t : mobileTiles) mobilefile.push_back(t.name);
    if (mobilefile.empty()) {
        elements.setText(PhoneStatus, tr(EmptyList.en, EmptyList.zh));
    } else {
        elements.setDisplay(PhoneStatus, false);
    }
    // Touches just the rows of the new list; elements made for a longer earlier list are not
    // removed here. The list's items decide how many tiles there are.
    for (size_t i = 0; i < mobileTiles.size(); ++i) {
        const files::PhoneTile& t = mobileTiles[i];
        elements.add(rowElement("gridfilename", i), ElementKind::Label);
        elements.add(rowElement("gridfiletime", i), ElementKind::Label);
        elements.add(rowElement("gridmulticontainer", i), ElementKind::Image);
        elements.add(rowElement("gridmultiselector", i), ElementKind::Image);
        elements.add(rowElement("gridmultiselected", i), ElementKind::Image);
        elements.setText(rowElement("gridfilename", i), t.name);
        elements.setText(rowElement("gridfiletime", i), t.duration);
        // The empty path also matters on a rebuild: it clears the thumbnail that another run may
        // have left in this slot.
        elements.setBackgroundImage(rowElement("gridmulticontainer", i),
                                    t.thumbnailPath.value_or(""));
        // A rebuild follows the mode that is on now, so the selectors match
        // fileAlbumMultiSelectBool while the ticks start hidden, in step with itemChecked below.
        elements.setDisplay(rowElement("gridmultiselector", i), fileAlbumMultiSelectBool);
        elements.setDisplay(rowElement("gridmultiselected", i), false);
    }
    elements.change(PhoneList, [&](Element& e) {
        e.items = mobilefile;
        e.itemChecked.assign(mobilefile.size(), false);
        e.itemSelectors = fileAlbumMultiSelectBool;
    });
}

// The device rows from the scanner's last file list.
void UI::deviceRowsShow() {
    // Turns the scanner's package list into rows. Both a fresh list and the opening of the album
    // come through here, so each displayed row gets its name, enabled field and default buttons
    // set again.
    const std::vector<files::DeviceRow> rows = files::deviceRows(items, isNewFirmware);
    for (size_t i = 0; i < rows.size(); ++i) {
        elements.add(rowElement("lidarfilelistnameinput", i), ElementKind::TextField);
        elements.add(rowElement("lidarfilelistmultiselector", i), ElementKind::Image);
        elements.add(rowElement("lidarfilelistmultiselected", i), ElementKind::Image);
        elements.add(rowElement("lidarfilelistfiledelete", i), ElementKind::Button);
        elements.setText(rowElement("lidarfilelistnameinput", i), rows[i].name);
        elements.setEnabled(rowElement("lidarfilelistnameinput", i), true);
        elements.setDisplay(rowElement("lidarfilelistmultiselector", i), false);
        // A row is built with its tick hidden; older firmware also hides the row's delete
        // button until multi-select mode shows it, newer firmware keeps it for a single delete.
        elements.setDisplay(rowElement("lidarfilelistmultiselected", i), false);
        elements.setDisplay(rowElement("lidarfilelistfiledelete", i), isNewFirmware);
        // The handlers of a row's elements are registered once, when the row is first made.
        if (i >= deviceRowHandlers_) {
            // deviceRowHandlers_ counts the rows that already have handlers. After a first list of
            // 3 rows it is 3; a later list of 5 registers rows 3 and 4 only, so an edit or a press
            // is not handled twice.
            deviceRowHandlers_ = i + 1;
            // Captured by value, as `i` is gone when the event comes. The handlers keep a row
            // number and not a name, and so stay right when another list fills the same rows.
            const int row = static_cast<int>(i);
            elements.on(rowElement("lidarfilelistnameinput", i), ElementEvent::PointerDown,
                        [this, row] { albumRowNameTapped(row); });
            elements.on(rowElement("lidarfilelistnameinput", i), ElementEvent::TextChange,
                        [this, row] { albumRowRenamed(row); });
            elements.on(rowElement("lidarfilelistfiledelete", i), ElementEvent::Click,
                        [this, row] { albumRowDelete(row); });
        }
    }
    std::vector<std::string> names;
    for (const files::DeviceRow& r : rows) names.push_back(r.name);
    elements.change(DeviceList, [&](Element& e) {
        e.items = std::move(names);
        // The size comes from e.items because `names` was moved from in the line before. Both
        // vectors must have the same length, one tick for each row.
        e.itemChecked.assign(e.items.size(), false);
        e.itemSelectors = false;
    });
}

// Switches between the device tab (true) and the phone tab (false), then refreshes the one chosen.
// fileAlbumLidarMobileListBool must be set before albumRebuild, which reads it to pick the source.
void UI::albumTab(bool deviceTab) {
    // Deleting acts on whichever tab is active, so names ticked on one tab must be dropped before
    // the other takes over.
    if (fileAlbumMultiSelectBool) leaveMultiSelect();
    fileAlbumLidarMobileListBool = deviceTab;
    const char* chosen = deviceTab ? "filealbumlidarfilebtn" : "filealbummobilefilebtn";
    const char* other = deviceTab ? "filealbummobilefilebtn" : "filealbumlidarfilebtn";
    // Toggling a class that is already there would remove it, so pressing the active tab again
    // must skip this.
    if (!elements.hasClass(chosen, "selectedtab")) elements.toggleClass(chosen, "selectedtab");
    elements.removeClass(other, "selectedtab");
    elements.setDisplay(DeviceList, deviceTab);
    elements.setDisplay(PhoneList, !deviceTab);
    elements.setDisplay("filealbumreviewbtn", !deviceTab);
    elements.setDisplay("filealbumuploadbtn", !deviceTab);
    elements.setText(DeviceStatus, tr(Loading.en, Loading.zh));
    albumRebuild();
}

// Ends the mode and forgets the ticks in all three places that hold them: the tick images, both
// lists' itemChecked and fileAlbumSelectFile. Labels, selectors and delete buttons follow on the
// next frame through albumMultiSelectUpdate_.
void UI::leaveMultiSelect() {
    fileAlbumMultiSelectBool = false;
    for (size_t i = 0; i < mobilefile.size(); ++i) {
        elements.setDisplay(rowElement("gridmultiselected", i), false);
    }
    // Goes by the list's current items. When a delete has just emptied them nothing is hidden
    // here, and deviceRowsShow hides the ticks when it builds the next rows.
    for (size_t i = 0; i < elements.at(DeviceList).items.size(); ++i) {
        elements.setDisplay(rowElement("lidarfilelistmultiselected", i), false);
    }
    elements.change(PhoneList, [](Element& e) { e.itemChecked.assign(e.items.size(), false); });
    elements.change(DeviceList, [](Element& e) { e.itemChecked.assign(e.items.size(), false); });
    fileAlbumSelectFile.clear();
    albumMultiSelectUpdate_ = true;
}

void UI::albumMultiSelect() {
    const bool deviceTab = fileAlbumLidarMobileListBool;
    // With nothing listed on the active tab the press has no effect, and the mode stays as it is.
    if ((deviceTab ? elements.at(DeviceList).items : mobilefile).empty()) return;
    // Leaving on the phone tab goes through leaveMultiSelect; the other cases flip the flag here.
    // Either way the visible controls change only when superviseSavedRuns next calls
    // albumMultiSelectApply.
    if (!deviceTab && fileAlbumMultiSelectBool) {
        leaveMultiSelect();
        return;
    }
    fileAlbumMultiSelectBool = !fileAlbumMultiSelectBool;
    albumMultiSelectUpdate_ = true;
}

// The frame after the mode changed: the screen follows it.
void UI::albumMultiSelectApply() {
    // Cleared before the work, so a change of mode raised while the screen is being updated is
    // kept for the next frame.
    albumMultiSelectUpdate_ = false;
    const bool phoneTab = !fileAlbumLidarMobileListBool;
    // The view depends on the tab, the mode and the firmware. Its optional members say what to
    // change: one without a value leaves that control as it stands, which is why each is tested
    // before use.
    const files::MultiSelectView v =
        files::multiSelectView(phoneTab, fileAlbumMultiSelectBool, isNewFirmware);
    elements.setText("filealbummultiselectlabel", tr(v.buttonLabelEn, v.buttonLabelZh));
    if (v.tileSelectorsShown) {
        for (size_t i = 0; i < mobilefile.size(); ++i) {
            elements.setDisplay(rowElement("gridmultiselector", i), *v.tileSelectorsShown);
        }
        elements.change(PhoneList, [&](Element& e) { e.itemSelectors = *v.tileSelectorsShown; });
    }
    const size_t rows = elements.at(DeviceList).items.size();
    for (size_t i = 0; i < rows; ++i) {
        if (v.rowNameFieldsEnabled) {
            elements.setEnabled(rowElement("lidarfilelistnameinput", i), *v.rowNameFieldsEnabled);
        }
        if (v.rowSelectorsShown) {
            elements.setDisplay(rowElement("lidarfilelistmultiselector", i), *v.rowSelectorsShown);
        }
        if (v.rowDeleteButtonsShown) {
            elements.setDisplay(rowElement("lidarfilelistfiledelete", i), *v.rowDeleteButtonsShown);
        }
    }
    if (v.rowSelectorsShown) {
        elements.change(DeviceList, [&](Element& e) { e.itemSelectors = *v.rowSelectorsShown; });
    }
    if (v.deleteSelectedShown) {
        elements.setDisplay("filealbumdeleteselectedbtn", *v.deleteSelectedShown);
    }
    if (v.deleteAllShown) elements.setDisplay("filealbumdeleteallbtn", *v.deleteAllShown);
}

// A tap means two things: outside multi-select it opens the run in the viewer, inside it adds the
// run to the choice or takes it out. An index outside the list is ignored.
void UI::albumTileTapped(int index) {
    if (index < 0 || static_cast<size_t>(index) >= mobilefile.size()) return;
    const size_t i = static_cast<size_t>(index);
    const std::string name = mobilefile[i];
    if (!fileAlbumMultiSelectBool) {
        openSavedRun(name);
        return;
    }
    // toggle returns the state after the tap, and that one value drives both the tick image and
    // itemChecked, so the two cannot drift apart.
    const bool ticked = fileAlbumSelectFile.toggle(name);
    elements.setDisplay(rowElement("gridmultiselected", i), ticked);
    elements.change(PhoneList, [&](Element& e) {
        // Resizing fills missing entries with false and keeps the earlier ticks. The check after
        // it is needed because the index was tested against mobilefile, not against this list's
        // items.
        e.itemChecked.resize(e.items.size(), false);
        if (i < e.itemChecked.size()) e.itemChecked[i] = ticked;
    });
}

// A row reacts to a tap only in multi-select mode; outside it, a row is worked through its name
// field and its delete button.
void UI::albumRowTapped(int index) {
    const auto& rows = elements.at(DeviceList).items;
    if (!fileAlbumMultiSelectBool || index < 0 || static_cast<size_t>(index) >= rows.size()) {
        return;
    }
    const size_t i = static_cast<size_t>(index);
    const bool ticked = fileAlbumSelectFile.toggle(rows[i]);
    elements.setDisplay(rowElement("lidarfilelistmultiselected", i), ticked);
    elements.change(DeviceList, [&](Element& e) {
        e.itemChecked.resize(e.items.size(), false);
        if (i < e.itemChecked.size()) e.itemChecked[i] = ticked;
    });
}

// Keeps the name as it was before editing. albumRowRenamed relies on this having run first, since
// it compares with this name and sends it to the scanner as the old one.
void UI::albumRowNameTapped(int index) {
    fileAlbumSelectFileName = elements.at(rowElement("lidarfilelistnameinput", size_t(index))).text;
}

// Sends an accepted edit to the scanner and puts a refused one back. The scanner's confirmation
// comes later, through changeFileNameSuccess, and makes superviseSavedRuns rebuild the album.
void UI::albumRowRenamed(int index) {
    const std::string field = rowElement("lidarfilelistnameinput", size_t(index));
    const std::string text = elements.at(field).text;
    switch (files::checkRename(fileAlbumSelectFileName, text)) {
        case files::RenameCheck::Unchanged:
            return;
        case files::RenameCheck::Refused:
            elements.setText(field, fileAlbumSelectFileName);
            return;
        case files::RenameCheck::Accepted:
            break;
    }
    if (!fileAlbumLidarMobileListBool) return;
    if (pointCloud) pointCloud->commands().renameRun(fileAlbumSelectFileName, text);
    // Taken over without waiting for the reply, so the next edit starts from the new name: "a" to
    // "b" and then "c" is sent as a to b, then b to c.
    fileAlbumSelectFileName = text;
}

void UI::albumRowDelete(int index) {
    const auto& rows = elements.at(DeviceList).items;
    if (index < 0 || static_cast<size_t>(index) >= rows.size()) return;
    const std::string name = rows[static_cast<size_t>(index)];
    if (pointCloud) pointCloud->commands().deleteRuns({name});
    // With the items gone, further row taps and deletes fail their index check until a new list is
    // shown.
    elements.change(DeviceList, [](Element& e) {
        e.items.clear();
        e.itemChecked.clear();
    });
    elements.setText(DeviceStatus, tr("Deleting", "删除中"));
    elements.setDisplay(DeviceStatus, true);
    leaveMultiSelect();
}

void UI::albumDeleteSelected() {
    // A copy of its own, because leaveMultiSelect clears fileAlbumSelectFile on both paths below.
    const std::vector<std::string> names = fileAlbumSelectFile.names();
    if (fileAlbumLidarMobileListBool) {
        // The scanner deletes in its own time; this only sends the command, and an empty choice
        // sends none.
        if (!names.empty() && pointCloud) pointCloud->commands().deleteRuns(names);
        elements.change(DeviceList, [](Element& e) {
            e.items.clear();
            e.itemChecked.clear();
        });
        elements.setText(DeviceStatus, Deleting);
        elements.setDisplay(DeviceStatus, true);
        leaveMultiSelect();
        return;
    }
    logChange(files::deleteSelectedPhoneRuns(appDataDir_, projectList, names),
              "FileAlbum Delete Error : ");
    // Must come before albumRebuild: it hides the ticks by the old tile count, and the rebuild
    // reads fileAlbumMultiSelectBool to decide whether the new tiles show selectors.
    leaveMultiSelect();
    elements.setText(DeviceStatus, Deleting);
    albumRebuild();
}

// Same two paths as deleting the selected runs, but the ticks play no part: the scanner gets one
// command for everything, while the phone's runs are removed before the tab is read again.
void UI::albumDeleteAll() {
    if (fileAlbumLidarMobileListBool) {
        if (pointCloud) pointCloud->commands().deleteAllRuns();
        elements.change(DeviceList, [](Element& e) {
            e.items.clear();
            e.itemChecked.clear();
        });
        elements.setText(DeviceStatus, Deleting);
        leaveMultiSelect();
        return;
    }
    logChange(files::deleteAllPhoneRuns(appDataDir_), "FileAlbum Delete All Error : ");
    leaveMultiSelect();
    elements.setText(DeviceStatus, Deleting);
    albumRebuild();
}

void UI::fileInfoReview() {
    // Hidden before the name is checked, so the panel closes even when no run is chosen.
    elements.setDisplay("filealbumfileinfo", false);
    if (fileAlbumSelectFileName.empty()) return;
    openSavedRun(fileAlbumSelectFileName);
}

void UI::fileInfoDelete() {
    if (fileAlbumLidarMobileListBool) {
        if (pointCloud) pointCloud->commands().deleteRuns({fileAlbumSelectFileName});
    } else {
        logChange(files::deletePhoneRunFromPanel(appDataDir_, fileAlbumSelectFileName),
                  "FileAlbum Delete Error : ");
    }
    elements.setText(DeviceStatus, Deleting);
    elements.setDisplay(DeviceStatus, true);
    // Comes after the delete on both tabs, so the scanner is asked for its list after the delete
    // command, and the phone tab is read once the files have been dealt with.
    albumRebuild();
    elements.setDisplay("filealbumfileinfo", false);
}

// Handles an edited name in the panel. On the device tab the scanner is told and the new name is
// adopted at once; on the phone tab the files are renamed here, and the name is adopted only if
// that worked.
void UI::fileInfoRenamed() {
    const std::string text = elements.at("filealbumfileinfoname").text;
    const files::RenameCheck check = files::checkRename(fileAlbumSelectFileName, text);
    if (check == files::RenameCheck::Unchanged) return;
    if (check == files::RenameCheck::Refused) {
        elements.setText("filealbumfileinfoname", fileAlbumSelectFileName);
        return;
    }
    if (fileAlbumLidarMobileListBool) {
        if (pointCloud) pointCloud->commands().renameRun(fileAlbumSelectFileName, text);
        fileAlbumSelectFileName = text;
        return;
    }
    const files::RenameOutcome out =
        files::renamePhoneRun(appDataDir_, projectList, fileAlbumSelectFileName, text);
    // Warnings are logged whatever the outcome, since a rename can succeed and still report some.
    for (const std::string& w : out.warnings) logging::error("[UIErr]FileAlbum Rename : " + w);
    if (!out.renamed) {
        logging::error("[UIErr]FileAlbum Rename Error : " + out.error);
        // The run keeps its old name, so the field must show it again; fileAlbumSelectFileName was
        // not touched.
        elements.setText("filealbumfileinfoname", fileAlbumSelectFileName);
        return;
    }
    fileAlbumSelectFileName = text;
    elements.setText(DeviceStatus, tr(Loading.en, Loading.zh));
    albumRebuild();
}

// Every frame: the scanner's availability, a file list that arrived, a rename or deletion the
// scanner confirmed, the multi-select mode's screen, and the background reads and crops.
void UI::superviseSavedRuns() {
    // Drained first, so that whatever the queued work changes is already seen by the revision
    // check below in the same frame.
    savedRunQueue_.drain();
    if (cropStack.shownRevision() != shownRevision_) showReviewedPoints();
    if (albumMultiSelectUpdate_) albumMultiSelectApply();
    if (!scannerAlbumAvailable()) {
        // Tested so that an already empty list is not changed again on every frame without a
        // scanner.
        if (!elements.at(DeviceList).items.empty()) {
            elements.change(DeviceList, [](Element& e) {
                e.items.clear();
                e.itemChecked.clear();
            });
        }
        elements.setText(DeviceStatus, tr(NotAvailable.en, NotAvailable.zh));
        elements.setBackgroundImage("filealbumlidarfilestatusicon", "icon/disconnect_menu");
        // Armed for as long as the scanner is away, so its return triggers a single request. That
        // request waits until the album is shown, and clearing the flag after it stops it from
        // repeating on each frame.
        fileAlbumFirstConnectRefresh = true;
    } else {
        elements.setBackgroundImage("filealbumlidarfilestatusicon", "icon/link_menu");
        // The list is asked for while the album shows; opening it asks anyway.
        if (fileAlbumFirstConnectRefresh && fileAlbumShown) {
            elements.setText(DeviceStatus, tr(Loading.en, Loading.zh));
            albumRebuild();
            fileAlbumFirstConnectRefresh = false;
        }
    }
    // The album's screen takes a list or a confirmation only while it shows (opening it asks
    // for the list afresh); front ends without the screen wait on the same flags.
    if (!fileAlbumShown) return;
    if (getFileStatus) {
        // A list that arrives while the phone tab is active is dropped: the flag is cleared and no
        // rows are built. Switching to the device tab asks for the list again.
        if (fileAlbumLidarMobileListBool) {
            if (items.empty()) {
                elements.setText(DeviceStatus, tr(EmptyList.en, EmptyList.zh));
                elements.setDisplay(DeviceStatus, true);
            } else {
                elements.setDisplay(DeviceStatus, false);
            }
            deviceRowsShow();
        }
        getFileStatus = false;
    }
    // exchange reads and clears the flag in one step, so a confirmation set just after it is kept
    // for the next frame, and each one causes a single rebuild.
    if (pointCloud && pointCloud->replies().changeFileNameSuccess.exchange(false)) {
        elements.setText(DeviceStatus, tr(Loading.en, Loading.zh));
        albumRebuild();
    }
}

}  // namespace tervalo::ui
