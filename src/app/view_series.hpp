#pragma once

#include <QDir>
#include <QQuickWindow>
#include <QString>
#include <cstdio>
#include <optional>

#include "app/app_scene.hpp"
#include "logging/logger.hpp"
#include "platform/render/point_cloud_item.hpp"

namespace tervalo::app {

// Pictures of the live view in each of its looks, taken one after the other from the same
// cloud: the four colour modes, eye-dome lighting off and on, and a height band around the
// scanner. Returns how many were written; the view is left as it was.
inline int writeViewSeries(const QString& dir, AppScene& scene, QQuickWindow& window,
                           render::PointCloudItem& view) {
    struct Look {
        const char* file;
        int mode;
        bool edl;
        bool band;
    };
    constexpr Look looks[] = {
        {"mode-rgb.png", 0, true, false},  {"mode-intensity.png", 1, true, false},
        {"mode-mono.png", 2, true, false}, {"mode-height.png", 3, true, false},
        {"edl-off.png", 1, false, false},  {"edl-on.png", 1, true, false},
        {"band.png", 0, true, true},
    };
    // The band is the 1.4 m below the scanner: a slice through walls, furniture and trunks with
    // the floor and the ceiling cut away, and the trajectory on top of it.
    constexpr float BandHalfHeight = 0.7f;
    link::PointCloudRenderer& pcr = scene.pointCloud;
    const display::DisplayParameters before = pcr.display;
    const bool edlBefore = scene.edl._edlOn;
    if (!QDir().mkpath(dir)) {
        logging::error("[UIErr] cannot create the folder " + dir.toStdString());
        return 0;
    }
    int written = 0;
    for (const Look& look : looks) {
        pcr.displayModeChange(look.mode);
        scene.edl._edlOn = look.edl;
        pcr.returnZPlat(look.band ? pcr.livePose.get().camPos_y - BandHalfHeight : before.zPlat);
        pcr.returnZPlatRange(look.band ? BandHalfHeight : before.zPlatRange);
        view.updateIfChanged();
        const QString path = QDir(dir).filePath(look.file);
        if (window.grabWindow().save(path)) {
            std::printf("Screenshot written: %s\n", path.toStdString().c_str());
            ++written;
        } else {
            logging::error("[UIErr] cannot write the screenshot " + path.toStdString());
        }
    }
    std::fflush(stdout);
    pcr.displayModeChange(before.displayModeValue);
    scene.edl._edlOn = edlBefore;
    pcr.returnZPlat(before.zPlat);
    pcr.returnZPlatRange(before.zPlatRange);
    view.updateIfChanged();
    return written;
}

}  // namespace tervalo::app
