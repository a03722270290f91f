#pragma once

#include "ui/cloud_platform.hpp"
#include "ui/desktop_share.hpp"

namespace tervalo::platform {

// Sharing a file on the desktop, where there is no share sheet: the file's folder opens in the
// desktop's file manager (its opener) and the file's path goes to the clipboard, ready to paste
// into a mail or a chat.
class QtDesktopShare final : public ui::DesktopShare {
public:
    void shareFile(const std::string& path) override;
};

// The desktop's clipboard: the viewer link of an uploaded run, ready to paste.
class QtClipboard final : public ui::Clipboard {
public:
    void setText(const std::string& text) override;
};

}  // namespace tervalo::platform
