#pragma once

#include <QDateTime>
#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSet>
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "ui/map_screen.hpp"

namespace tervalo::platform {

// The map's tiles from an XYZ server ("mapTileUrl", http or https, with "{z}", "{x}" and "{y}")
// kept in a disk cache below the app data folder, one folder per server. Tiles are fetched a
// few at a time, only those the view still wants; a tile that failed waits before it is asked
// again, and a server that answers nothing usable is reported once (no error per tile).
class MapTiles final : public QObject {
    Q_OBJECT

public:
    using Report = std::function<void(ui::MapScreen::TileState, const std::string& reason)>;
    MapTiles(QString cacheDir, Report report, QObject* parent = nullptr);

    // The server's template; an empty or unusable one fetches nothing.
    void setTemplate(const QString& urlTemplate);
    // The cached tile's file URL, or empty: then it is fetched when the view still wants it.
    QString source(int z, int x, int y);
    // The tiles the view shows now; any other queued tile is dropped from the queue.
    void keepOnly(const QSet<QString>& keys);

signals:
    void arrived();

private:
    QString cachePath(const QString& key) const;
    void pump();
    void finished(QNetworkReply* reply, const QString& key);

    QString cacheRoot_;
    QString folder_;
    std::optional<QString> given_;
    QString template_;  // empty when unusable
    Report report_;
    QNetworkAccessManager network_;
    std::deque<QString> queue_;
    QSet<QString> queued_, pending_;
    QHash<QString, QDateTime> failedAt_;
    int successes_ = 0;
    int failures_ = 0;
    bool unavailableLogged_ = false;
};

}  // namespace tervalo::platform
