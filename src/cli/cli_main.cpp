// tervalo-cli: the app without a window, for scripts in the field. It shares the app's data
// folder and stored settings and runs the same scene, frame by frame, for one command.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <atomic>
#include <csignal>
#include <iostream>

#include "app/app_options.hpp"
#include "app/app_scene.hpp"
#include "cli/cli.hpp"
#include "common/data_folder.hpp"
#include "common/instance_lock.hpp"
#include "platform/settings/qt_settings_store.hpp"

namespace {

// Written in the signal handler and read by the running command, hence atomic.
std::atomic<bool> interrupted{false};

// Only raises the flag. The command has to look at it and wind down itself, so a second Ctrl-C
// adds nothing.
void onSignal(int) { interrupted = true; }

}  // namespace

int main(int argc, char** argv) {
    using namespace tervalo;
    cli::CliOptions options;
    if (auto error = cli::parseCliOptions({argv + 1, argv + argc}, options)) {
        std::cerr << "tervalo-cli: " << *error << "\n" << cli::cliUsage();
        return cli::Usage;
    }
    if (options.help) {
        std::cout << cli::cliUsage();
        return cli::Done;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);  // a file-size limit fails the write instead

    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName("tervalo");
    QCoreApplication::setOrganizationName("tervalo");
    const QString dataDir =
        options.dataDir.empty()
            ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
            : QFileInfo(QString::fromStdString(options.dataDir)).absoluteFilePath();
    // An export only reads the run's files, so it runs beside the app (no lock, no scanner).
    if (options.command == "export") {
        return cli::exportCommand(dataDir.toStdString(), options, interrupted);
    }
    if (options.command == "georef") return cli::georefCommand(dataDir.toStdString(), options);
    // An upload, too, only reads the run's files.
    if (options.command == "upload") {
        return cli::uploadCommand(dataDir.toStdString(), options, interrupted);
    }
    if (std::string error;
        !preparePrivateDataFolder(dataDir.toStdString(), options.dataDir.empty(), &error)) {
        std::cerr << "tervalo-cli: " << error << "\n";
        return cli::Usage;
    }
    std::string lockError;
    InstanceLock::Failure lockFailure{};
    const auto lock = InstanceLock::acquire(dataDir.toStdString(), &lockError, &lockFailure);
    if (!lock) {
        std::cerr << "tervalo-cli: " << lockError << "\n";
        // Only a folder another program holds is in use; one that cannot be written is the
        // user's choice of folder, like one that cannot be created.
        return lockFailure == InstanceLock::Failure::InUse ? cli::DataFolderInUse : cli::Usage;
    }

    platform::QtSettingsStore store(dataDir + "/settings.ini");
    settings::StoredSettings settings(store);
    app::AppOptions appOptions;
    appOptions.scanner = options.scanner;
    appOptions.portOffset = options.portOffset;
    appOptions.ports = options.ports;
    link::LinkConfig config;
    if (auto error = app::linkConfigFrom(settings, appOptions, config)) {
        std::cerr << "tervalo-cli: " << *error << "\n";
        return cli::Usage;
    }

    SystemClock clock;
    app::AppScene scene(store, clock, dataDir.toStdString(), config);
    scene.start();
    if (auto error = app::writeBoundPorts(options.ports, scene.pointCloud)) {
        std::cerr << "tervalo-cli: " << *error << "\n";
        return cli::Usage;
    }
    cli::Session session(scene, interrupted);
    if (options.command != "record") session.leaveTheScannersRunAlone();
    int rc = cli::Usage;
    if (options.command == "record") rc = cli::record(session, options);
    if (options.command == "status") rc = cli::status(session, options);
    if (options.command == "album") rc = cli::album(session, options);
    if (options.command == "scan-mode") rc = cli::scanMode(session, options);
    if (options.command == "rtk") rc = cli::rtk(session, options);
    if (options.command == "capture") rc = cli::capture(session, options);
    scene.quit();
    return rc;
}
