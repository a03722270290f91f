#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QTimer>
#include <QVariantList>
#include <memory>

#include "platform/map/map_tiles.hpp"
#include "ui/map_screen.hpp"

class QQmlEngine;
class QJSEngine;

namespace tervalo::platform {

// The map as the layout draws it: QML singleton MapData in module Tervalo.Map. It lists the
// tiles that cover the view (where each goes and its cached image, if any) and where each
// marker lies with its label, the note on the tiles, and forwards pans and zooms to the
// controller's map. It refreshes when the controller's map changed or a tile arrived. Without a
// map (a layout loaded by a test without the controller's map) it shows nothing.
class MapBridge final : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(MapData)
    QML_SINGLETON
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    Q_PROPERTY(QVariantList markers READ markers NOTIFY changed)
    Q_PROPERTY(QString note READ note NOTIFY changed)

public:
    MapBridge(ui::MapScreen& map, settings::StoredSettings& settings, const QString& cacheDir,
              QObject* parent = nullptr);

    static void setInstance(MapBridge* bridge) { instance_ = bridge; }
    static MapBridge* create(QQmlEngine*, QJSEngine*);

    QVariantList tiles() const { return tiles_; }
    QVariantList markers() const { return markers_; }
    QString note() const { return note_; }

    Q_INVOKABLE void setViewSize(qreal width, qreal height);
    Q_INVOKABLE void pan(qreal dx, qreal dy);
    Q_INVOKABLE void zoomAt(qreal steps, qreal x, qreal y);

signals:
    void changed();

private:
    // The bridge without a map; not default-constructible, so that the engine asks create().
    explicit MapBridge(std::nullptr_t) {}
    void refresh();

    static inline MapBridge* instance_ = nullptr;
    ui::MapScreen* map_ = nullptr;
    settings::StoredSettings* settings_ = nullptr;
    std::unique_ptr<MapTiles> tileSource_;
    QTimer poll_;
    uint64_t shownRevision_ = ~uint64_t{0};
    bool tilesArrived_ = false;
    QVariantList tiles_, markers_;
    QString note_;
};

}  // namespace tervalo::platform
