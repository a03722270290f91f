#pragma once

#include <string>

namespace tervalo::ui {

// Hands a file to the user outside the app. On the phone this is the system share sheet; on the
// desktop the Qt side opens the file's folder and copies its path to the clipboard. Nothing
// comes back. The default only logs, for front ends without a desktop.
class DesktopShare {
public:
    virtual ~DesktopShare() = default;
    virtual void shareFile(const std::string& path);
};

}  // namespace tervalo::ui
