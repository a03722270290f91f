#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>

#include "app/app_options.hpp"
#include "app/app_scene.hpp"
#include "app/view_series.hpp"
#include "common/data_folder.hpp"
#include "common/instance_lock.hpp"
#include "logging/logger.hpp"
#include "platform/input/view_input.hpp"
#include "platform/location/qt_location_service.hpp"
#include "platform/log/qt_log_bridge.hpp"
#include "platform/map/map_bridge.hpp"
#include "platform/net/qt_http_client.hpp"
#include "platform/peripherals/qt_frame_sources.hpp"
#include "platform/qr/zxing_qr_decoder.hpp"
#include "platform/render/point_cloud_item.hpp"
#include "platform/settings/qt_settings_store.hpp"
#include "platform/thumbnail/offscreen_thumbnail.hpp"
#include "platform/ui/automation.hpp"
#include "platform/ui/element_model_bridge.hpp"
#include "platform/ui/platform_info.hpp"
#include "platform/ui/qt_desktop_share.hpp"
#include "ui/element_names.hpp"

namespace {

std::atomic<bool> quitRequested{false};

void onSignal(int) { quitRequested = true; }

void installSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A file-size limit must not kill the app: the write fails with EFBIG instead, which the
    // link treats as full storage, and the quit path still runs.
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tervalo;
    app::AppOptions options;
    if (auto error = app::parseAppOptions({argv + 1, argv + argc}, options)) {
        std::cerr << "tervalo: " << *error << "\n" << app::appUsage();
        return 2;
    }
    if (options.help) {
        std::cout << app::appUsage();
        return 0;
    }
    logging::Logger::instance().addSink(std::make_shared<logging::ConsoleSink>());

    // The point view draws with OpenGL; Qt Quick must use it too.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // A QApplication, for the desktop's file dialogs (the gallery, the tag-list import).
    QApplication application(argc, argv);
    QGuiApplication::setApplicationName("tervalo");
    QGuiApplication::setOrganizationName("tervalo");
    // One family with Latin and Chinese glyphs for every text, so that no glyph falls back to a
    // font that lacks it.
    QFont font("WenQuanYi Micro Hei");
    font.setStyleHint(QFont::SansSerif);
    QGuiApplication::setFont(font);
    platform::installQtLogBridge();
    installSignalHandlers();

    const QString dataDir =
        options.dataDir.empty()
            ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
            : QFileInfo(QString::fromStdString(options.dataDir)).absoluteFilePath();
    if (std::string error;
        !preparePrivateDataFolder(dataDir.toStdString(), options.dataDir.empty(), &error)) {
        std::cerr << "tervalo: " << error << "\n";
        return 2;
    }
    std::string lockError;
    InstanceLock::Failure lockFailure{};
    const auto instanceLock =
        InstanceLock::acquire(dataDir.toStdString(), &lockError, &lockFailure);
    if (!instanceLock) {
        if (lockFailure == InstanceLock::Failure::InUse) {
            std::cerr << "tervalo: " << lockError << "; close it first or use another --data-dir\n";
            return 3;
        }
        std::cerr << "tervalo: " << lockError << "; use another --data-dir\n";
        return 2;
    }
    platform::QtSettingsStore store(dataDir + "/settings.ini");
    settings::StoredSettings settings(store);
    for (const auto& [key, value] : options.set) {
        if (auto error = settings.setFromText(key, value)) {
            std::cerr << "tervalo: --set: " << *error << "\n";
            return 2;
        }
    }
    link::LinkConfig config;
    if (auto error = app::linkConfigFrom(settings, options, config)) {
        std::cerr << "tervalo: " << *error << "\n";
        return 2;
    }

    // A bad automation file ends the launch before the link starts.
    QStringList automationSteps;
    if (!options.automation.empty()) {
        if (auto error = platform::Automation::load(QString::fromStdString(options.automation),
                                                    automationSteps)) {
            std::cerr << "tervalo: " << error->toStdString() << "\n";
            return 2;
        }
    }

    SystemClock clock;
    app::AppScene scene(store, clock, dataDir.toStdString(), config);
    scene.start();
    if (auto error = app::writeBoundPorts(options.ports, scene.pointCloud)) {
        std::cerr << "tervalo: " << *error << "\n";
        return 2;
    }
    QGuiApplication::setApplicationVersion(QString::fromStdString(scene.pointCloud.appVersion));
    // Phone location: the routine started at start-up reads it from here on.
    platform::QtLocationService locationService(settings);
    scene.ui.attachLocation(&locationService);

    platform::ElementModelBridge bridge(scene.ui.elements);
    // The layout hands over its 3D view; the view shows the scene from then on.
    render::PointCloudItem* view = nullptr;
    bridge.onView = [&](QQuickItem* item) {
        view = qobject_cast<render::PointCloudItem*>(item);
        if (view) view->setScene(&scene.nodes.root, &scene.view.camera);
    };
    // The keyboard's volume keys and Page Up / Page Down act as the phone's volume keys.
    bridge.onVolumeKey = [&](bool up) { up ? scene.ui.OnVolumeUp() : scene.ui.OnVolumeDown(); };
    // Every press and release, for the pop-ups that close on a press outside them and the
    // panels that close on a tap on the 3D view.
    bridge.onPointerDown = [&](float x, float y, bool overInterface) {
        scene.ui.pointerEvent({true, x, y, overInterface});
    };
    bridge.onPointerUp = [&](float x, float y) { scene.ui.pointerEvent({false, x, y, true}); };
    platform::QtDesktopShare desktopShare;
    ui::DesktopShare* const logShare = scene.ui.share;
    scene.ui.share = &desktopShare;
    // Cloud service: the HTTP client, the clipboard and the device identifier; the update
    // checks run by themselves from the first frame on, never waiting on the network.
    platform::QtHttpClient http;
    platform::QtClipboard clipboard;
    platform::QtDeviceIdentity deviceId(store);
    scene.ui.http = &http;
    scene.ui.clipboard = &clipboard;
    scene.ui.deviceId = &deviceId;
    scene.ui.updateChecks().runAfterStartUp();
    // Forest mode's tag-list import picks its file with the desktop's dialog, opened after the
    // click's handling so that the dialog's own event loop never runs inside it.
    scene.ui.forest().pickFile = [&scene] {
        QTimer::singleShot(0, [&scene] {
            const QString path =
                QFileDialog::getOpenFileName(nullptr, QStringLiteral("Tag list"), QDir::homePath());
            scene.ui.forest().filePicked(
                path.isEmpty() ? std::nullopt : std::optional<std::string>(path.toStdString()));
        });
    };
    platform::ElementModelBridge::setInstance(&bridge);
    platform::PlatformInfo platformInfo(platform::mediaBackendAvailable());
    platform::PlatformInfo::setInstance(&platformInfo);
    // The map's tiles are cached below the data folder.
    platform::MapBridge mapBridge(scene.ui.map(), settings, dataDir + "/mapTiles");
    platform::MapBridge::setInstance(&mapBridge);
    // QR naming: the camera (or a still picture as the camera), one decoder for the camera and
    // the gallery, the gallery.
    std::unique_ptr<peripherals::FrameSource> qrFrames;
    if (const std::string source = settings.getString("qrFrameSource");
        source.rfind("image:", 0) == 0) {
        qrFrames =
            std::make_unique<platform::StillImageFrames>(QString::fromStdString(source.substr(6)));
    } else {
        qrFrames = std::make_unique<platform::QtCameraFrames>();
    }
    platform::ZxingQrDecoder qrDecoder;
    platform::QtImagePicker imagePicker;
    scene.ui.qrCodeScan().camera = qrFrames.get();
    scene.ui.qrCodeScan().decoder = &qrDecoder;
    scene.ui.qrCodeScan().picker = &imagePicker;

    QQmlApplicationEngine engine;
    // QR naming: the scan panel shows the camera's frames.
    engine.addImageProvider("qrframe", new platform::QrFrameProvider(scene.ui.qrCodeScan().camera));
    engine.load(QUrl("qrc:/qt-project.org/imports/Tervalo/Screens/Main.qml"));
    if (engine.rootObjects().isEmpty()) {
        logging::error("[UIErr] the layout did not load");
        return 1;
    }
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window || !view) {
        logging::error("[UIErr] the layout has no point cloud view");
        return 1;
    }
    if (options.displayMode) {
        scene.pointCloud.view().displayModeChange(*options.displayMode);
        scene.ui.viewerSettings().showModeInForce(*options.displayMode);
    }
    if (options.edl) scene.ui.elements.setChecked(ui::el::edlrender, *options.edl);
    if (options.heightBand) {
        scene.pointCloud.view().returnZPlat(options.heightBand->first);
        scene.pointCloud.view().returnZPlatRange(options.heightBand->second);
    }
    // The view's mouse, wheel and touches drive the cameras; the first camera as chosen.
    platform::ViewInput viewInput(scene.view.cameras.input, scene.view.cameras.desktop);
    viewInput.attach(view);
    scene.setCameraMode(options.cameraMode);
    view->setEdl(&scene.view.edl);
    // The album's thumbnails: a quarter of the screen's height on a side.
    platform::OffscreenThumbnailRenderer thumbnails(scene.nodes.root);
    scene.setThumbnailRenderer(
        thumbnails, window->screen() ? window->screen()->size().height() : window->height());
    bridge.watchKeys(window);
    std::optional<platform::Automation> automation;
    if (!options.automation.empty()) {
        platform::Automation::Probe probe;
        probe.bound = [&] { return scene.pointCloud.state().deviceBind == 1; };
        probe.pointCount = [&] {
            return static_cast<int>(scene.pointCloud.view().liveMesh.PointCount());
        };
        automation.emplace(*window, bridge, automationSteps, probe);
    }
    int automationStatus = 0;

    // The frame: ~60 per second on the main thread, then a repaint of the view.
    QTimer frameTimer;
    // Time-outs of any length: checked each frame against the steady clock, never handed to a
    // timer as milliseconds in an int.
    const int64_t startMs = clock.steadyMs();
    const auto quitAtMs = options.quitAfter
                              ? std::optional<double>(startMs + *options.quitAfter * 1000.0)
                              : std::nullopt;
    QString screenshotPath =
        options.screenshot.empty()
            ? QString()
            : QFileInfo(QString::fromStdString(options.screenshot)).absoluteFilePath();
    QString viewSeries =
        options.viewSeries.empty()
            ? QString()
            : QFileInfo(QString::fromStdString(options.viewSeries)).absoluteFilePath();
    QObject::connect(&frameTimer, &QTimer::timeout, [&] {
        if (quitRequested || (quitAtMs && static_cast<double>(clock.steadyMs()) >= *quitAtMs)) {
            QGuiApplication::quit();
            return;
        }
        if (!screenshotPath.isEmpty() &&
            static_cast<double>(clock.steadyMs()) >= startMs + options.screenshotAfter * 1000.0) {
            if (window->grabWindow().save(screenshotPath)) {
                std::printf("Screenshot written: %s\n", screenshotPath.toStdString().c_str());
                std::fflush(stdout);
            } else {
                logging::error("[UIErr] cannot write the screenshot " +
                               screenshotPath.toStdString());
            }
            screenshotPath.clear();
        }
        if (!viewSeries.isEmpty() &&
            static_cast<double>(clock.steadyMs()) >= startMs + options.screenshotAfter * 1000.0) {
            app::writeViewSeries(viewSeries, scene, *window, *view);
            viewSeries.clear();
        }
        // The crop camera turns taps (device pixels) into the ground plane.
        scene.savedRun.cutSection.viewport = {
            static_cast<float>(view->width() * window->devicePixelRatio()),
            static_cast<float>(view->height() * window->devicePixelRatio())};
        scene.savedRun.cutSection.pixelRatio = static_cast<float>(window->devicePixelRatio());
        scene.ui.forest().setViewSize(static_cast<float>(view->width()),
                                      static_cast<float>(view->height()));
        scene.frame();
        // Drawn again only when what it shows changed: an idle view costs nothing.
        view->updateIfChanged();
        if (automation && !automation->tick(clock.steadyMs())) {
            const bool quit = automation->failed() || automation->quitRequested();
            automationStatus = automation->failed() ? 4 : 0;
            automation.reset();
            if (quit) QGuiApplication::quit();
        }
    });
    frameTimer.start(16);

    const int rc = QGuiApplication::exec() ? 1 : automationStatus;
    // The desktop's share goes with the window; what the quit path shares only logs.
    scene.ui.share = logShare;
    scene.ui.http = nullptr;
    scene.ui.clipboard = nullptr;
    scene.ui.deviceId = nullptr;
    scene.quit();
    // Phone location: the service stops with its own end, before the scene's.
    scene.ui.attachLocation(nullptr);
    // QR naming: the camera and the gallery go with the window.
    scene.ui.qrCodeScan().Stop();
    scene.ui.qrCodeScan().camera = nullptr;
    scene.ui.qrCodeScan().picker = nullptr;
    logging::info("[UILog] quit; " + scene.pointCloud.countersLine());
    return rc;
}
