/*
 * Shares files and copies text through Qt's clipboard and desktop services, which need a running
 * QGuiApplication; a missing file is logged and leaves the clipboard as it was.
 */
#include "platform/ui/qt_desktop_share.hpp"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

#include "logging/logger.hpp"

namespace tervalo::platform {

void QtDesktopShare::shareFile(const std::string& path) {
    const QFileInfo file(QString::fromStdString(path));
    if (!file.exists()) {
        logging::error("[UIErr] share: no file " + path);
        return;
    }
    // Filled before the folder is opened, so the path can be pasted even when no opener is found.
    QGuiApplication::clipboard()->setText(file.absoluteFilePath());
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file.absolutePath()))) {
        logging::warning("[UILog] share: no opener for " + file.absolutePath().toStdString() +
                         "; the path is on the clipboard");
    }
}

void QtClipboard::setText(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

}  // namespace tervalo::platform
