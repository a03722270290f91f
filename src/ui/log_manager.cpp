// The manager page's log section: the list of log files, sharing one, and deleting a
// selection.
#include <algorithm>
#include <filesystem>

#include "logging/logger.hpp"
#include "ui/ui.hpp"

namespace tervalo::ui {

namespace fs = std::filesystem;

// Lists, shares and deletes the files in the Log folder of the app's data directory; on the
// desktop, sharing only writes the path to the log. logManagerInitilize fills logFileList and the
// list view together, so a row number is also an index into logFileList. A tapped row is shared at
// once or, in multi-select mode, ticked into logManagerSelectFileList, which logManagerDelete
// works through. A mode change only raises logManagerModeUpdate_; logManagerModeApply then brings
// the boxes and buttons in line.
void DesktopShare::shareFile(const std::string& path) {
    logging::info("[UILog] share (no share target on this platform): " + path);
}

void UI::addManagerHandlers() {
    // Leaving the page also ends multi-select mode and drops the selection, so old ticks cannot be
    // deleted on the next visit.
    elements.on("managerquitbtn", ElementEvent::Click, [this] {
        elements.setDisplay("managertab", false);
        managerShown = false;
        logManagerMultiSelectBool = false;
        logManagerSelectFileList.clear();
        logManagerModeUpdate_ = true;
    });
    elements.on("managersidelogbtn", ElementEvent::Click, [this] {
        elements.setDisplay("managerlogsection", true);
        elements.setDisplay("managerrtksection", false);
    });
    elements.on("managersidertkbtn", ElementEvent::Click, [this] {
        elements.setDisplay("managerrtksection", true);
        elements.setDisplay("managerlogsection", false);
    });
    elements.on("logmanagerlistview", ElementEvent::ItemClick,
                [this] { logManagerRowTapped(elements.at("logmanagerlistview").activeItem); });
    elements.on("logmanagermultiselectbtn", ElementEvent::Click,
                [this] { logManagerMultiSelect(); });
    elements.on("logmanagerdeletebtn", ElementEvent::Click, [this] { logManagerDelete(); });
}

// Opens the page or, if it is shown, closes it. The list is emptied in both cases, and only
// opening fills it again.
void UI::managerButton() {
    logFileList.clear();
    elements.change("logmanagerlistview", [](Element& e) {
        e.items.clear();
        e.itemChecked.clear();
    });
    if (managerShown) {
        elements.setDisplay("managertab", false);
        managerShown = false;
        return;
    }
    elements.setDisplay("managertab", true);
    managerShown = true;
    logManagerInitilize();
}

// Reads the folder afresh and clears every tick. A missing folder simply gives an empty list.
void UI::logManagerInitilize() {
    logFileList.clear();
    const fs::path folder = fs::path(appDataDir_) / "Log";
    std::error_code ec;
    if (fs::is_directory(folder, ec)) {
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            // Subfolders are skipped. increment sets ec anew, so an entry whose type cannot be
            // read is left out without ending the loop; only a failure of the listing itself does
            // that.
            if (it->is_regular_file(ec)) logFileList.push_back(it->path().filename().string());
        }
        if (ec) logging::error("[UIErr] log folder listing Error : " + ec.message());
    }
    elements.change("logmanagerlistview", [&](Element& e) {
        e.items = logFileList;
        // One tick for each item, all off, so both lists have the same length.
        e.itemChecked.assign(logFileList.size(), false);
        e.itemSelectors = logManagerMultiSelectBool;
    });
}

void UI::logManagerRowTapped(int row) {
    // The negative test comes first, because -1 cast to size_t would be a huge number.
    if (row < 0 || static_cast<size_t>(row) >= logFileList.size()) return;
    const std::string& name = logFileList[static_cast<size_t>(row)];
    if (!logManagerMultiSelectBool) {
        ExportLogs(name);
        return;
    }
    const auto selected =
        std::find(logManagerSelectFileList.begin(), logManagerSelectFileList.end(), name);
    // Decided before the list changes, since push_back or erase makes the iterator invalid.
    // Tapping the same row twice gives true, then false: the name is added, then removed.
    const bool tick = selected == logManagerSelectFileList.end();
    if (tick) {
        logManagerSelectFileList.push_back(name);
    } else {
        logManagerSelectFileList.erase(selected);
    }
    elements.change("logmanagerlistview", [&](Element& e) {
        // Gives every item a tick entry before one is set by row number.
        e.itemChecked.resize(e.items.size(), false);
        if (static_cast<size_t>(row) < e.itemChecked.size()) e.itemChecked[row] = tick;
    });
}

void UI::ExportLogs(const std::string& fileName) {
    logging::info("[UILog]ExportLogs");
    share->shareFile(appDataDir_ + "/Log/" + fileName);
}

void UI::logManagerMultiSelect() {
    // With no files there is nothing to select, so the mode stays as it is.
    if (logFileList.empty()) return;
    if (logManagerMultiSelectBool) {
        logManagerMultiSelectBool = false;
        logManagerSelectFileList.clear();
        elements.change("logmanagerlistview",
                        [](Element& e) { e.itemChecked.assign(e.items.size(), false); });
    } else {
        logManagerMultiSelectBool = true;
    }
    logManagerModeUpdate_ = true;
}

// The next frame after the mode changed: selection boxes, the button's text, the delete button.
void UI::logManagerModeApply() {
    logManagerModeUpdate_ = false;
    const bool on = logManagerMultiSelectBool;
    elements.change("logmanagerlistview", [&](Element& e) { e.itemSelectors = on; });
    // The same button enters and leaves the mode: it reads "Delete" outside it and "Cancel" while
    // files are being selected.
    const std::string text = on ? tr("Cancel", "取消") : tr("Delete", "删除");
    if (!text.empty()) elements.setText("logmanagermultiselectbtn", text);
    elements.setDisplay("logmanagerdeletebtn", on);
}

void UI::logManagerDelete() {
    const fs::path folder = fs::path(appDataDir_) / "Log";
    for (const std::string& name : logManagerSelectFileList) {
        // Only names of our own listing reach here; a name that is not a plain file name in the
        // log folder is refused rather than followed elsewhere.
        if (std::find(logFileList.begin(), logFileList.end(), name) == logFileList.end() ||
            fs::path(name).filename() != fs::path(name) || name == "." || name == "..") {
            logging::error("[UIErr] log File delete refused : " + name);
            continue;
        }
        const std::string path = appDataDir_ + "/Log/" + name;
        std::error_code ec;
        // remove returns false without an error code when the file is already gone, so both
        // results are tested and the log tells them apart.
        if (!fs::remove(folder / name, ec) || ec) {
            logging::error("[UIErr] log File delete Error : " + path +
                           (ec ? " " + ec.message() : " (no such file)"));
            continue;
        }
        logging::info("[UILog] log File delete :" + path);
    }
    // The mode is switched off before the list is read again, because logManagerInitilize copies
    // it into the list view. Files that could not be deleted appear again, without a tick.
    logManagerMultiSelectBool = false;
    logManagerSelectFileList.clear();
    logManagerModeUpdate_ = true;
    logManagerInitilize();
}

}  // namespace tervalo::ui
