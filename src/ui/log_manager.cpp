// The manager page's log section: the list of log files, sharing one, and deleting a
// selection.
#include "ui/log_manager.hpp"

#include <algorithm>
#include <filesystem>

#include "logging/logger.hpp"
#include "ui/element_names.hpp"
#include "ui/texts.hpp"

namespace tervalo::ui {

namespace fs = std::filesystem;

// Nothing is handed over here: the path in the log is the whole effect.
void DesktopShare::shareFile(const std::string& path) {
    logging::info("[UILog] share (no share target on this platform): " + path);
}

// The handlers keep `this` and run later, so the manager has to outlive their use by the element
// model.
void LogManager::addHandlers() {
    ElementModel& elements = screen_.elements;
    elements.on(el::managerquitbtn, ElementEvent::Click, [this] {
        screen_.elements.setDisplay(el::managertab, false);
        // Leaving the page also ends selecting and forgets the ticks; modeChanged_ leaves the
        // boxes and buttons to the next supervise().
        multiSelect = false;
        selectedFiles.clear();
        modeChanged_ = true;
    });
    elements.on(el::managersidelogbtn, ElementEvent::Click, [this] {
        screen_.elements.setDisplay(el::managerlogsection, true);
        screen_.elements.setDisplay(el::managerrtksection, false);
    });
    elements.on(el::managersidertkbtn, ElementEvent::Click, [this] {
        screen_.elements.setDisplay(el::managerrtksection, true);
        screen_.elements.setDisplay(el::managerlogsection, false);
    });
    elements.on(el::logmanagerlistview, ElementEvent::ItemClick,
                [this] { rowTapped(screen_.elements.at(el::logmanagerlistview).activeItem); });
    elements.on(el::logmanagermultiselectbtn, ElementEvent::Click, [this] { toggleMultiSelect(); });
    elements.on(el::logmanagerdeletebtn, ElementEvent::Click, [this] { deleteSelected(); });
}

// The rows are emptied before the page's state is looked at, so closing leaves no old rows behind
// and opening starts from the folder's present content.
void LogManager::managerButton() {
    logFileList.clear();
    screen_.elements.change(el::logmanagerlistview, [](Element& e) {
        e.items.clear();
        e.itemChecked.clear();
    });
    const Element* page = screen_.elements.find(el::managertab);
    if (page && page->display) {
        screen_.elements.setDisplay(el::managertab, false);
        return;
    }
    screen_.elements.setDisplay(el::managertab, true);
    listLogFiles();
}

// Rebuilds names and rows together, so a row's index is also its index in logFileList; rowTapped()
// relies on that. The order is whatever the directory iterator gives. A missing folder yields an
// empty list with no log line.
void LogManager::listLogFiles() {
    logFileList.clear();
    const fs::path folder = fs::path(appDataDir_) / "Log";
    std::error_code ec;
    if (fs::is_directory(folder, ec)) {
        // The error_code forms do not throw: a step that fails ends the loop, the names read so
        // far stay in the list, and the error is logged below.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_regular_file(ec)) logFileList.push_back(it->path().filename().string());
        }
        if (ec) logging::error("[UIErr] log folder listing Error : " + ec.message());
    }
    screen_.elements.change(el::logmanagerlistview, [&](Element& e) {
        e.items = logFileList;
        e.itemChecked.assign(logFileList.size(), false);
        e.itemSelectors = multiSelect;
    });
}

void LogManager::rowTapped(int row) {
    // The sign is tested before the cast, because -1 as a size_t would be a huge index.
    if (row < 0 || static_cast<size_t>(row) >= logFileList.size()) return;
    const std::string& name = logFileList[static_cast<size_t>(row)];
    if (!multiSelect) {
        exportLog(name);
        return;
    }
    // The selection holds names, not row numbers, and a tap flips membership: the first tap on a
    // name adds it, the second takes it out.
    const auto selected = std::find(selectedFiles.begin(), selectedFiles.end(), name);
    const bool tick = selected == selectedFiles.end();
    if (tick) {
        selectedFiles.push_back(name);
    } else {
        selectedFiles.erase(selected);
    }
    screen_.elements.change(el::logmanagerlistview, [&](Element& e) {
        // The ticks are brought to the length of the items first; the row is then checked against
        // the element's own list, which is separate from logFileList.
        e.itemChecked.resize(e.items.size(), false);
        if (static_cast<size_t>(row) < e.itemChecked.size()) e.itemChecked[row] = tick;
    });
}

void LogManager::exportLog(const std::string& fileName) {
    logging::info("[UILog]ExportLogs");
    // share_ is a reference to a pointer, so the target set at the moment of the tap is the one
    // used.
    share_->shareFile(appDataDir_ + "/Log/" + fileName);
}

// With no files listed the mode stays as it is. Leaving the mode drops the selection and the ticks
// together, so no tick outlives the name it stood for.
void LogManager::toggleMultiSelect() {
    if (logFileList.empty()) return;
    if (multiSelect) {
        multiSelect = false;
        selectedFiles.clear();
        screen_.elements.change(el::logmanagerlistview,
                                [](Element& e) { e.itemChecked.assign(e.items.size(), false); });
    } else {
        multiSelect = true;
    }
    modeChanged_ = true;
}

// Brings the widgets in line with multiSelect once per change; in other frames the flag is down
// and nothing is touched. The same button reads Cancel while selecting and Delete otherwise.
void LogManager::supervise() {
    if (!modeChanged_) return;
    modeChanged_ = false;
    const bool on = multiSelect;
    screen_.elements.change(el::logmanagerlistview, [&](Element& e) { e.itemSelectors = on; });
    const std::string text = screen_.tr(on ? text::Cancel : text::Delete);
    // A language code other than "en" or "zh" gives an empty text; the button then keeps the one
    // it had.
    if (!text.empty()) screen_.elements.setText(el::logmanagermultiselectbtn, text);
    screen_.elements.setDisplay(el::logmanagerdeletebtn, on);
}

// Each name is handled on its own: a refusal or a failed removal is logged and the loop goes on
// with the next.
void LogManager::deleteSelected() {
    const fs::path folder = fs::path(appDataDir_) / "Log";
    for (const std::string& name : selectedFiles) {
        // Only names of our own listing reach here; a name that is not a plain file name in the
        // log folder is refused rather than followed elsewhere.
        if (std::find(logFileList.begin(), logFileList.end(), name) == logFileList.end() ||
            fs::path(name).filename() != fs::path(name) || name == "." || name == "..") {
            logging::error("[UIErr] log File delete refused : " + name);
            continue;
        }
        const std::string path = appDataDir_ + "/Log/" + name;
        std::error_code ec;
        // fs::remove returns false without an error when the file is already gone, so both the
        // result and the code are tested, and that case gets its own reason text.
        if (!fs::remove(folder / name, ec) || ec) {
            const std::string reason = ec ? ec.message() : std::string("(no such file)");
            logging::error("[UIErr] log File delete Error : " + path + " " + reason);
            continue;
        }
        logging::info("[UILog] log File delete :" + path);
    }
    // The mode is reset before the new listing because listLogFiles() copies multiSelect into the
    // row selectors. Reading the folder again also brings back a file that could not be removed.
    multiSelect = false;
    selectedFiles.clear();
    modeChanged_ = true;
    listLogFiles();
}

}  // namespace tervalo::ui
