#pragma once

// Runs the scanner simulator and the app (TERVALO_SIM, TERVALO_APP) with a file of automation
// steps, for the end-to-end tests of the real layout.

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "net/ports_file.hpp"

namespace tervalo::app_test {

// The simulator as a program, listening on a port the kernel picks and sending to the ports
// that the app names in its ports file (read at each bind), so that suites run side by side.
class Simulator {
public:
    // Starts it with these options and waits until it listens; false when it does not.
    bool start(const QTemporaryDir& dir, QStringList options) {
        appPorts_ = dir.filePath("app.ports");
        const QString ports = dir.filePath("sim.ports");
        options << "--command-port"
                << "0"
                << "--ports-file" << ports << "--app-ports-file" << appPorts_;
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(TERVALO_SIM, options);
        if (!process_.waitForStarted() ||
            !QTest::qWaitFor([&] { return QFile::exists(ports); }, 10000)) {
            return false;
        }
        const auto named = net::readPortsFile(ports.toStdString());
        if (!named || !named->contains("command")) return false;
        commandPort_ = named->at("command");
        return true;
    }
    ~Simulator() {
        process_.terminate();
        process_.waitForFinished(5000);
    }

    // The app's options that reach this scanner, its receivers on ports the kernel picks.
    QStringList appOptions() const {
        return {"--scanner",        "127.0.0.2", "--command-port", QString::number(commandPort_),
                "--heartbeat-port", "0",         "--point-port",   "0",
                "--pose-port",      "0",         "--gnss-port",    "0",
                "--ports-file",     appPorts_};
    }

private:
    QProcess process_;
    QString appPorts_;
    uint16_t commandPort_ = 0;
};

struct Run {
    int exitCode = -1;
    QString output;
    QString dataDir;
};

// Runs the simulator (which streams only once the app starts a run) and the app with the given
// steps for at most `seconds`; the app ends at the steps' "quit" or at the first failed step
// (status 4).
inline Run runApp(const QTemporaryDir& dir, int seconds, const QString& steps) {
    Run run;
    run.dataDir = dir.filePath("data");
    QFile file(dir.filePath("steps.txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return run;
    file.write(steps.toUtf8());
    file.close();

    Simulator simulator;
    if (!simulator.start(dir, {"--quiet", "--quit-after", QString::number(seconds + 10)})) {
        run.output = "the simulator did not start";
        return run;
    }
    QProcess app;
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(TERVALO_APP, QStringList{"--data-dir", run.dataDir, "--automation", file.fileName(),
                                       "--quit-after", QString::number(seconds)}
                               << simulator.appOptions());
    app.waitForFinished((seconds + 10) * 1000);
    run.output = QString::fromUtf8(app.readAll());
    run.exitCode = app.exitStatus() == QProcess::NormalExit ? app.exitCode() : -1;
    return run;
}

// What went wrong: the failed step, else the end of the app's output.
inline QString failure(const Run& run) {
    const QStringList lines = run.output.split('\n');
    for (const QString& line : lines) {
        if (line.startsWith("automation:")) return line;
    }
    return QString("exit %1; ").arg(run.exitCode) +
           lines.mid(qMax(0, lines.size() - 15)).join('\n');
}

}  // namespace tervalo::app_test
