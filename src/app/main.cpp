#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>

#include "app/app_options.hpp"
#include "app/app_scene.hpp"
#include "app/live_view_model.hpp"
#include "logging/logger.hpp"
#include "platform/log/qt_log_bridge.hpp"
#include "platform/render/point_cloud_item.hpp"
#include "platform/settings/qt_settings_store.hpp"

namespace {

std::atomic<bool> quitRequested{false};

void onSignal(int) { quitRequested = true; }

void installSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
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
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName("tervalo");
    QGuiApplication::setOrganizationName("tervalo");
    platform::installQtLogBridge();
    render::registerRenderTypes();
    installSignalHandlers();

    const QString dataDir =
        options.dataDir.empty()
            ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
            : QFileInfo(QString::fromStdString(options.dataDir)).absoluteFilePath();
    if (!QDir().mkpath(dataDir)) {
        std::cerr << "tervalo: cannot create the data folder " << dataDir.toStdString() << "\n";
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

    SystemClock clock;
    app::AppScene scene(store, clock, dataDir.toStdString(), config);
    scene.start();

    app::LiveViewModel model;
    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty("liveView", &model);
    engine.load(QUrl("qrc:/tervalo/ui/main.qml"));
    if (engine.rootObjects().isEmpty()) {
        logging::error("[UIErr] the layout did not load");
        return 1;
    }
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    auto* view = window ? window->findChild<render::PointCloudItem*>() : nullptr;
    if (!view) {
        logging::error("[UIErr] the layout has no point cloud view");
        return 1;
    }
    view->setScene(&scene.root, &scene.camera);

    // The frame: ~60 per second on the main thread, then a repaint of the view.
    QTimer frameTimer;
    QObject::connect(&frameTimer, &QTimer::timeout, [&] {
        if (quitRequested) {
            QGuiApplication::quit();
            return;
        }
        scene.frame();
        const bool bound = scene.pointCloud.deviceBind == 1;
        std::string linkText =
            (bound ? "Bound to " : "Not bound, scanner ") + scene.pointCloud.defaultIPString.get();
        // Datagrams refused because another sender sent them are shown, not silently dropped.
        if (const uint64_t ignored = scene.pointCloud.rejectedSenders()) {
            linkText += " - ignored " + std::to_string(ignored) + " datagrams from other senders";
        }
        model.refresh(scene.pointCloud.liveMesh.PointCount(), bound,
                      QString::fromStdString(linkText));
        view->update();
    });
    frameTimer.start(16);

    if (!options.screenshot.empty()) {
        const QString path =
            QFileInfo(QString::fromStdString(options.screenshot)).absoluteFilePath();
        QTimer::singleShot(static_cast<int>(options.screenshotAfter * 1000), [window, path] {
            if (window->grabWindow().save(path)) {
                std::printf("Screenshot written: %s\n", path.toStdString().c_str());
                std::fflush(stdout);
            } else {
                logging::error("[UIErr] cannot write the screenshot " + path.toStdString());
            }
        });
    }
    if (options.quitAfter) {
        QTimer::singleShot(static_cast<int>(*options.quitAfter * 1000),
                           [] { QGuiApplication::quit(); });
    }

    const int rc = QGuiApplication::exec();
    scene.quit();
    logging::info("[UILog] quit");
    return rc;
}
