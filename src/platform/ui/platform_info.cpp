/*
 * Probes for a multimedia plugin that really loads, and hands the QML engine the app's
 * PlatformInfo object. The probe walks Qt's plugin folders and stops at the first success;
 * create() relies on setInstance() having run.
 */
#include "platform/ui/platform_info.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QJSEngine>
#include <QLibrary>
#include <QPluginLoader>

#include "logging/logger.hpp"

namespace tervalo::platform {

bool mediaBackendAvailable() {
    const QString wanted = QString::fromLocal8Bit(qgetenv("QT_MEDIA_BACKEND"));
    for (const QString& path : QCoreApplication::libraryPaths()) {
        const QDir dir(path + "/multimedia");
        for (const QString& file : dir.entryList(QDir::Files)) {
            if (!QLibrary::isLibrary(file)) continue;
            // A case-sensitive substring test on the file name: "ffmpeg" matches
            // libffmpegmediaplugin.so.
            if (!wanted.isEmpty() && !file.contains(wanted)) continue;
            // Loading resolves the backend's own libraries (GStreamer, FFmpeg): a plugin whose
            // libraries are missing does not count.
            QPluginLoader loader(dir.filePath(file));
            // The loader's destructor does not unload the plugin, so a backend that loaded stays
            // in memory.
            if (loader.load()) return true;
            logging::info("[UILog] media backend " + file.toStdString() +
                          " unusable: " + loader.errorString().toStdString());
        }
    }
    logging::info("[UILog] no media backend: the start screen shows its still frame");
    return false;
}

PlatformInfo* PlatformInfo::create(QQmlEngine*, QJSEngine*) {
    Q_ASSERT(instance_);
    QJSEngine::setObjectOwnership(instance_, QJSEngine::CppOwnership);
    return instance_;
}

}  // namespace tervalo::platform
