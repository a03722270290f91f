/*
 * Answers the view's requests for map tiles from a disk cache and downloads the missing ones.
 * `source()` returns at once: a file URL on a hit, or an empty string after queueing the tile.
 * `pump()` then starts downloads, and `finished()` checks each reply, stores it and emits
 * `arrived()`, so that asking again finds the file. A tile's "z/x/y" key moves from `queue_` and
 * `queued_` to `pending_`, and to `failedAt_` if the download fails. `setTemplate()` has to accept
 * a template before anything is served.
 */
#include "platform/map/map_tiles.hpp"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QNetworkReply>
#include <QSaveFile>
#include <QUrl>

#include "logging/logger.hpp"

namespace tervalo::platform {

namespace {
constexpr int MostAtOnce = 4;
constexpr int RetryAfterSeconds = 30;
// With this many failures and no tile yet, the server is taken as unavailable.
constexpr int FailuresBeforeUnavailable = 3;
constexpr int TransferTimeoutMs = 10000;
}  // namespace

MapTiles::MapTiles(QString cacheDir, Report report, QObject* parent)
    : QObject(parent), cacheRoot_(std::move(cacheDir)), report_(std::move(report)) {}

void MapTiles::setTemplate(const QString& urlTemplate) {
    // Called again and again with the setting: only a new text is looked at (and reported).
    if (given_ && urlTemplate == *given_) return;
    // Keeps the text as it was given, even when `template_` is cleared below, so an unusable
    // template is reported once and not on every call.
    given_ = urlTemplate;
    template_ = urlTemplate;
    queue_.clear();
    queued_.clear();
    failedAt_.clear();
    successes_ = failures_ = 0;
    unavailableLogged_ = false;
    folder_.clear();
    if (urlTemplate.isEmpty()) {
        report_(ui::MapScreen::TileState::NoServer, {});
        return;
    }
    // The check runs on a URL with numbers in place of the placeholders, the form `pump()` will
    // request.
    const QUrl probe(
        QString(urlTemplate).replace("{z}", "0").replace("{x}", "0").replace("{y}", "0"));
    if (!probe.isValid() || (probe.scheme() != "http" && probe.scheme() != "https") ||
        !urlTemplate.contains("{z}") || !urlTemplate.contains("{x}") ||
        !urlTemplate.contains("{y}")) {
        logging::error("[MapLog] the tile URL is not an http(s) XYZ template: " +
                       urlTemplate.toStdString());
        report_(ui::MapScreen::TileState::Unavailable, "mapTileUrl");
        // An empty template makes `source()` return before it touches the cache or the queue.
        template_.clear();
        return;
    }
    // One cache folder per server, named by a digest of its template.
    folder_ =
        cacheRoot_ + "/" +
        QString::fromLatin1(QCryptographicHash::hash(urlTemplate.toUtf8(), QCryptographicHash::Sha1)
                                .toHex()
                                .left(16));
    report_(ui::MapScreen::TileState::Loading, {});
}

QString MapTiles::cachePath(const QString& key) const { return folder_ + "/" + key + ".png"; }

QString MapTiles::source(int z, int x, int y) {
    if (template_.isEmpty()) return {};
    const QString key = QString("%1/%2/%3").arg(z).arg(x).arg(y);
    const QString path = cachePath(key);
    if (QFileInfo::exists(path)) {
        // Cache hits count as successes too, so one tile on disk is enough to report Loaded and to
        // rule out Unavailable for this template.
        if (successes_++ == 0) report_(ui::MapScreen::TileState::Loaded, {});
        return QUrl::fromLocalFile(path).toString();
    }
    // A tile that failed at 12:00:00 is still refused at 12:00:29 and may be queued again from
    // 12:00:30. The entry stays until a download succeeds or the template changes.
    const auto failed = failedAt_.constFind(key);
    if (failed != failedAt_.cend() &&
        failed->secsTo(QDateTime::currentDateTimeUtc()) < RetryAfterSeconds) {
        return {};
    }
    // The view may ask for the same tile many times before it arrives; the two sets keep it from
    // being queued or fetched twice.
    if (!queued_.contains(key) && !pending_.contains(key)) {
        queue_.push_back(key);
        queued_.insert(key);
    }
    pump();
    return {};
}

// Removes from `queue_` and `queued_` together, since a key left in `queued_` alone could never be
// queued again. Downloads already in flight run on.
void MapTiles::keepOnly(const QSet<QString>& keys) {
    std::erase_if(queue_, [&](const QString& key) {
        if (keys.contains(key)) return false;
        queued_.remove(key);
        return true;
    });
}

void MapTiles::pump() {
    while (pending_.size() < MostAtOnce && !queue_.empty()) {
        const QString key = queue_.front();
        queue_.pop_front();
        queued_.remove(key);
        // Keys are built only in `source()`, as three numbers joined by slashes, so the three
        // parts are there.
        const QStringList zxy = key.split('/');
        QString url = template_;
        url.replace("{z}", zxy[0]).replace("{x}", zxy[1]).replace("{y}", zxy[2]);
        QNetworkRequest request{QUrl(url)};
        request.setTransferTimeout(TransferTimeoutMs);
        request.setHeader(QNetworkRequest::UserAgentHeader,
                          "tervalo/" + QCoreApplication::applicationVersion());
        QNetworkReply* reply = network_.get(request);
        pending_.insert(key);
        connect(reply, &QNetworkReply::finished, this,
                [this, reply, key] { finished(reply, key); });
    }
}

void MapTiles::finished(QNetworkReply* reply, const QString& key) {
    // The reply is still emitting its signal here, so its deletion waits for the event loop.
    reply->deleteLater();
    pending_.remove(key);
    // A reply for a server no longer used is dropped.
    if (!reply->url().toString().startsWith(QString(template_).section('{', 0, 0))) return;
    const QByteArray bytes = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The checks go from transport to content: an error page sent with status 200 is caught only
    // by the image decoding.
    QString problem;
    if (reply->error() != QNetworkReply::NoError) {
        problem = reply->errorString();
    } else if (status != 200) {
        problem = "HTTP " + QString::number(status);
    } else if (QImage::fromData(bytes).isNull()) {
        problem = "not an image";
    }
    if (problem.isEmpty()) {
        // The key's slashes make z and x directories, which QSaveFile does not create itself.
        QDir().mkpath(QFileInfo(cachePath(key)).path());
        // The tile takes its name only on commit, so `source()` cannot find a half-written file.
        QSaveFile file(cachePath(key));
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) {
            failedAt_.remove(key);
            if (successes_++ == 0) report_(ui::MapScreen::TileState::Loaded, {});
            emit arrived();
        } else {
            logging::error("[MapLog] cannot write the tile cache " + cachePath(key).toStdString() +
                           ": " + file.errorString().toStdString());
        }
    } else {
        failedAt_.insert(key, QDateTime::currentDateTimeUtc());
        ++failures_;
        // The first two failures stay silent and the third reports its own problem as the reason,
        // provided no tile has succeeded. The flag silences later failures until the template
        // changes.
        if (successes_ == 0 && failures_ >= FailuresBeforeUnavailable && !unavailableLogged_) {
            unavailableLogged_ = true;
            logging::warning("[MapLog] map tiles unavailable: " + problem.toStdString());
            report_(ui::MapScreen::TileState::Unavailable, problem.toStdString());
        }
    }
    pump();
}

}  // namespace tervalo::platform
