/*
 * Rebuilds the lists of tiles and markers that QML draws from the map's viewport. A timer polls
 * for a new map revision or arrived tiles, while resizing, panning and zooming change the viewport
 * and rebuild at once. Both paths end in refresh(), which replaces the lists and the note and then
 * emits one signal for all three.
 */
#include "platform/map/map_bridge.hpp"

#include <QJSEngine>
#include <QSet>
#include <QVariantMap>

namespace tervalo::platform {

namespace {
constexpr int PollMs = 100;
}

// Keeps pointers to the map and the settings, and the tile callback holds a reference to the map,
// so both must outlive the bridge.
MapBridge::MapBridge(ui::MapScreen& map, settings::StoredSettings& settings,
                     const QString& cacheDir, QObject* parent)
    : QObject(parent), map_(&map), settings_(&settings) {
    tileSource_ = std::make_unique<MapTiles>(
        cacheDir, [&map](ui::MapScreen::TileState state, const std::string& reason) {
            map.tileState(state, reason);
        });
    // Only sets a flag, so a burst of tiles costs one rebuild at the next poll.
    connect(tileSource_.get(), &MapTiles::arrived, this, [this] { tilesArrived_ = true; });
    poll_.setInterval(PollMs);
    connect(&poll_, &QTimer::timeout, this, [this] {
        // Read at every poll, so a changed setting is passed on without a restart.
        tileSource_->setTemplate(QString::fromStdString(settings_->getString("mapTileUrl")));
        if (tilesArrived_ || map_->revision() != shownRevision_) refresh();
    });
    poll_.start();
}

MapBridge* MapBridge::create(QQmlEngine*, QJSEngine*) {
    if (!instance_) {
        qWarning("MapData: no map set, showing nothing");
        return new MapBridge(nullptr);  // the engine owns it
    }
    // Without this the QML engine could take ownership and delete an object that C++ still holds.
    QJSEngine::setObjectOwnership(instance_, QJSEngine::CppOwnership);
    return instance_;
}

void MapBridge::setViewSize(qreal width, qreal height) {
    // An unchanged size is ignored, which spares a rebuild when the layout reports it again.
    if (!map_ || (width == map_->viewport.width() && height == map_->viewport.height())) return;
    map_->viewport.setSize(width, height);
    refresh();
}

void MapBridge::pan(qreal dx, qreal dy) {
    if (!map_) return;
    map_->viewport.pan(dx, dy);
    map_->userMoved();
    refresh();
}

void MapBridge::zoomAt(qreal steps, qreal x, qreal y) {
    if (!map_) return;
    map_->viewport.zoomAt(steps, x, y);
    map_->userMoved();
    refresh();
}

// Needs a map: callers check for one, and the bridge without a map never starts the timer.
void MapBridge::refresh() {
    // Both marks are taken before the rebuild, so a change or a tile that comes during it still
    // triggers another one at the next poll.
    shownRevision_ = map_->revision();
    tilesArrived_ = false;
    tiles_.clear();
    QSet<QString> wanted;
    for (const location::MapViewport::Tile& t : map_->viewport.visibleTiles()) {
        // The key has the form zoom/x/y, such as "3/4/2".
        wanted.insert(QString("%1/%2/%3").arg(t.index.zoom).arg(t.index.x).arg(t.index.y));
        tiles_.append(
            QVariantMap{{"x", t.x},
                        {"y", t.y},
                        {"size", t.size},
                        {"source", tileSource_->source(t.index.zoom, t.index.x, t.index.y)}});
    }
    // Passed after the loop, once the set holds every visible tile; a partial set would leave out
    // tiles still on view.
    tileSource_->keepOnly(wanted);
    markers_.clear();
    const auto add = [&](const char* kind, const location::LonLat& at, const std::string& label) {
        const location::MapViewport::Pixel p = map_->viewport.pixelOf(at);
        markers_.append(QVariantMap{
            {"kind", kind}, {"x", p.x}, {"y", p.y}, {"label", QString::fromStdString(label)}});
    };
    // Each marker is optional: one without a position is left out of the list.
    if (map_->marker.converted) add("rtk", *map_->marker.converted, map_->rtkLabel());
    if (map_->phone) add("phone", *map_->phone, map_->phoneLabel());
    note_ = QString::fromStdString(map_->note());
    emit changed();
}

}  // namespace tervalo::platform
