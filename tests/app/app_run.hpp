#pragma once

// Runs the scanner simulator and the app (TERVALO_SIM, TERVALO_APP) with a file of automation
// steps, for the end-to-end tests of the real layout.

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tervalo::app_test {

struct Run {
    int exitCode = -1;
    QString output;
    QString dataDir;
};

// Runs the simulator (which streams only once the app starts a run) and the app with the given
// steps for at most `seconds`; the app ends at the steps' "quit" or at the first failed step
// (status 4).
inline Run runApp(const QTemporaryDir& dir, const QString& offset, int seconds,
                  const QString& steps) {
    Run run;
    run.dataDir = dir.filePath("data");
    QFile file(dir.filePath("steps.txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return run;
    file.write(steps.toUtf8());
    file.close();

    QProcess simulator;
    simulator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    simulator.start(TERVALO_SIM, {"--quiet", "--port-offset", offset, "--quit-after",
                                  QString::number(seconds + 10)});
    if (!simulator.waitForStarted()) return run;
    QProcess app;
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(TERVALO_APP,
              {"--data-dir", run.dataDir, "--scanner", "127.0.0.2", "--port-offset", offset,
               "--automation", file.fileName(), "--quit-after", QString::number(seconds)});
    app.waitForFinished((seconds + 10) * 1000);
    run.output = QString::fromUtf8(app.readAll());
    run.exitCode = app.exitStatus() == QProcess::NormalExit ? app.exitCode() : -1;
    simulator.terminate();
    simulator.waitForFinished(5000);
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
