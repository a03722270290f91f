#pragma once

#include <QDir>
#include <QQuickWindow>
#include <QString>
#include <cstdio>
#include <optional>

#include "app/app_scene.hpp"
#include "camera/cloud_framing.hpp"
#include "logging/logger.hpp"
#include "platform/render/point_cloud_item.hpp"

namespace tervalo::app {

// Pictures of the live view in each of its looks, taken one after the other from the same
// cloud: the four colour modes, eye-dome lighting off and on, a height band around the
// scanner, and the first-person view. Returns how many were written; the view is left as it was.
inline int writeViewSeries(const QString& dir, AppScene& scene, QQuickWindow& window,
                           render::PointCloudItem& view) {
    struct Look {
        const char* file;
        int mode;
        bool edl;
        bool band;
        bool firstPerson = false;
    };
    constexpr Look looks[] = {
        {"mode-rgb.png", 0, true, false},  {"mode-intensity.png", 1, true, false},
        {"mode-mono.png", 2, true, false}, {"mode-height.png", 3, true, false},
        {"edl-off.png", 1, false, false},  {"edl-on.png", 1, true, false},
        {"band.png", 0, true, true},       {"fpv.png", 0, true, false, true},
    };
    // The band is the 1.4 m below the scanner: a slice through walls, furniture and trunks with
    // the floor and the ceiling cut away, and the trajectory on top of it.
    constexpr float BandHalfHeight = 0.7f;
    link::PointCloudRenderer& pcr = scene.pointCloud;
    const display::DisplayParameters before = pcr.view().display;
    const bool edlBefore = scene.view.edl._edlOn;
    const int cameraBefore = scene.ui.viewerSettings().camera.mode;
    if (!QDir().mkpath(dir)) {
        logging::error("[UIErr] cannot create the folder " + dir.toStdString());
        return 0;
    }
    // The orbit camera where the live view's framing of the cloud ends (after a reset, at the
    // home angle), so that the pictures show the whole run.
    if (camera::CloudFraming::Orbit o;
        camera::CloudFraming::framing(pcr.streams().extent.get(), o)) {
        camera::TPSmove& orbit = scene.view.cameras.tpsmove;
        orbit.CameraReset();
        orbit.FollowObject.position = o.pivot;
        orbit.CameraDistence = o.distance;
        orbit.placeCamera();
        scene.view.cameras.show(scene.view.camera);
    }
    int written = 0;
    for (const Look& look : looks) {
        pcr.view().displayModeChange(look.mode);
        scene.ui.viewerSettings().showModeInForce(look.mode);  // the button shows the look's
        scene.view.edl._edlOn = look.edl;
        if (look.firstPerson != (scene.ui.viewerSettings().camera.mode == 1)) {
            // The first-person camera takes the live position in the frame's update.
            scene.setCameraMode(look.firstPerson ? 1 : cameraBefore);
            scene.frame();
        }
        pcr.view().returnZPlat(look.band ? pcr.streams().livePose.get().camPos_y - BandHalfHeight
                                         : before.zPlat);
        pcr.view().returnZPlatRange(look.band ? BandHalfHeight : before.zPlatRange);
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
    pcr.view().displayModeChange(before.displayModeValue);
    scene.ui.viewerSettings().showModeInForce(before.displayModeValue);
    scene.view.edl._edlOn = edlBefore;
    scene.setCameraMode(cameraBefore);
    pcr.view().returnZPlat(before.zPlat);
    pcr.view().returnZPlatRange(before.zPlatRange);
    view.updateIfChanged();
    return written;
}

}  // namespace tervalo::app
