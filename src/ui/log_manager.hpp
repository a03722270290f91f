#pragma once

#include <string>
#include <vector>

#include "ui/desktop_share.hpp"
#include "ui/screen_context.hpp"

namespace tervalo::ui {

// The manager page and its log section: the list of log files, sharing one, and deleting a
// selection.
class LogManager {
public:
    LogManager(const ScreenContext& screen, DesktopShare* const& share,
               const std::string& appDataDir)
        : screen_(screen), share_(share), appDataDir_(appDataDir) {}

    void addHandlers();
    // The start screen's manager button: opens the page with a fresh list, or closes it.
    void managerButton();
    void listLogFiles();
    // A row tapped: shared, or ticked and unticked while selecting.
    void rowTapped(int row);
    void toggleMultiSelect();
    void deleteSelected();
    void exportLog(const std::string& fileName);
    // The frame after the mode changed: selection boxes, the button's text, the delete button.
    void supervise();

    std::vector<std::string> logFileList;
    std::vector<std::string> selectedFiles;
    bool multiSelect = false;

private:
    const ScreenContext screen_;
    DesktopShare* const& share_;
    const std::string& appDataDir_;
    bool modeChanged_ = false;
};

}  // namespace tervalo::ui
