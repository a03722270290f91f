// The app against the scanner simulator, as a user starts it: a window under the X server, the
// start screen left with START, a run streaming for a few seconds, a screenshot, and the quit
// path.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "app_run.hpp"

class AppDemoTest : public QObject {
    Q_OBJECT

private slots:
    void showsTheStreamedSceneAndQuitsCleanly() {
        QTemporaryDir dir;
        tervalo::app_test::Simulator simulator;
        QVERIFY(simulator.start(dir, {"--autostart", "--quiet", "--quit-after", "30"}));

        QProcess app;
        app.setProcessChannelMode(QProcess::MergedChannels);
        const QString shot = dir.filePath("shot.png");
        QFile steps(dir.filePath("steps.txt"));
        QVERIFY(steps.open(QIODevice::WriteOnly));
        steps.write("click mainindexstartbtn\nwait-hidden mainindexstartbtn\nwait 5\n");
        steps.close();
        app.start(TERVALO_APP,
                  QStringList{"--data-dir", dir.filePath("data"), "--automation", steps.fileName(),
                              "--screenshot", shot, "--screenshot-after", "6", "--quit-after", "7"}
                      << simulator.appOptions());
        QVERIFY(app.waitForFinished(40000));
        const QString output = QString::fromUtf8(app.readAll());
        QVERIFY2(app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0,
                 qPrintable(output));
        QVERIFY2(output.contains("Bind Device Successful!"), qPrintable(output));
        QVERIFY2(output.contains("[TCPComm] Send Kill"), qPrintable(output));

        // The screenshot shows the cloud: many pixels differ from the dark background.
        QImage image(shot);
        QVERIFY(!image.isNull());
        const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
        int cloud = 0;
        for (int y = 0; y < image.height(); y += 2) {
            for (int x = 0; x < image.width(); x += 2) {
                const QRgb p = image.pixel(x, y);
                if (qAbs(qRed(p) - qRed(background)) + qAbs(qGreen(p) - qGreen(background)) +
                        qAbs(qBlue(p) - qBlue(background)) >
                    60) {
                    ++cloud;
                }
            }
        }
        QVERIFY2(cloud > image.width() * image.height() / 4 / 50,
                 qPrintable(QString::number(cloud)));

        // The run was recorded and the launch has its log file.
        QVERIFY(QFile(dir.filePath("data/record/tmp")).size() > 0);
        QVERIFY(QFile(dir.filePath("data/record/tmp")).size() % 20 == 0);
        const QStringList logs = QDir(dir.filePath("data/Log")).entryList(QDir::Files);
        QCOMPARE(logs.size(), 1);
        QVERIFY(logs.first().endsWith("_Log.txt"));
    }
};

QTEST_GUILESS_MAIN(AppDemoTest)
#include "app_demo_test.moc"
