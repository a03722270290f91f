// The saved runs' screens end to end: the app with its real layout against the scanner
// simulator, driven like a user through its automation. A run recorded from the live viewer is
// listed in the album, opens in review, is cropped with a polygon and saved as a new run, which
// opens in turn.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "app_run.hpp"

namespace {

using tervalo::app_test::failure;
using tervalo::app_test::Run;
using tervalo::app_test::runApp;

}  // namespace

class AppAlbumEndToEndTest : public QObject {
    Q_OBJECT

    // The project list names one run with a duration, and its thumbnail is there.
    static void checkEntryAndThumbnail(const QString& dataDir) {
        QFile list(dataDir + "/Json/data.json");
        QVERIFY2(list.open(QIODevice::ReadOnly), "no project list");
        const QString text = QString::fromUtf8(list.readAll());
        const QRegularExpression entry(
            "\"fileName\"\\s*:\\s*\"(MT[0-9]{8}-[0-9]{6})\"[^}]*\"fileDuration\"\\s*:\\s*"
            "\"[0-9]{2}:[0-9]{2}:[0-9]{2}\"");
        const QRegularExpressionMatch match = entry.match(text);
        QVERIFY2(match.hasMatch(), qPrintable(text));
        QVERIFY(QFile::exists(dataDir + "/sceenshot/" + match.captured(1) + ".png"));
    }

private slots:
    // The app quits during a run, by its quit or by SIGTERM: the run ends with its entry in the
    // project list (with its duration) and its thumbnail, as a stop would leave it.
    void aRunInProgressAtTheQuitKeepsItsEntryAndThumbnail() {
        const QString start = R"(
wait-shown mainindexstartbtn
click mainindexstartbtn
wait-bound 20
click playBag
wait-points 10000 30
)";
        {
            QTemporaryDir dir;
            const Run run = runApp(dir, 60, start + "quit\n");
            QVERIFY2(run.exitCode == 0, qPrintable(failure(run)));
            checkEntryAndThumbnail(run.dataDir);
        }
        {
            // SIGTERM once the run's record file has points.
            QTemporaryDir dir;
            tervalo::app_test::Simulator simulator;
            QVERIFY(simulator.start(dir, {"--quiet", "--quit-after", "90"}));
            QFile steps(dir.filePath("steps.txt"));
            QVERIFY(steps.open(QIODevice::WriteOnly | QIODevice::Text));
            steps.write((start + "wait 60\n").toUtf8());
            steps.close();
            const QString data = dir.filePath("data");
            QProcess app;
            app.setProcessChannelMode(QProcess::MergedChannels);
            app.start(TERVALO_APP, QStringList{"--data-dir", data, "--automation", steps.fileName(),
                                               "--quit-after", "80"}
                                       << simulator.appOptions());
            QVERIFY(QTest::qWaitFor(
                [&] {
                    const QFileInfoList runs = QDir(data + "/record").entryInfoList(QDir::Files);
                    return !runs.isEmpty() && runs.first().size() > 0;
                },
                40000));
            app.terminate();
            QVERIFY(app.waitForFinished(20000));
            QCOMPARE(app.exitStatus(), QProcess::NormalExit);
            checkEntryAndThumbnail(data);
        }
    }

    void recordedRunIsListedReviewedCroppedAndSavedAsNew() {
        QTemporaryDir dir;
        const Run run = runApp(dir, 140, R"(
wait-shown mainindexstartbtn
click mainindexstartbtn
wait-bound 20
expect-icon topl1 icon/deviceStatusPoint_green
click playBag
wait-points 100000 30
click playBag
expect-icon playBag icon/startMapping
wait-hidden alertmsg 30
click viewertomainindex
wait-shown mainindexfilebtn 5
# The phone tab lists the run with its duration.
click mainindexfilebtn
wait-shown filealbummobilefilebtn 5
click filealbummobilefilebtn
wait-shown gridfilename.0 10
expect-match gridfilename.0 ^MT[0-9]{8}-[0-9]{6}$
expect-match gridfiletime.0 ^[0-9]{2}:[0-9]{2}:[0-9]{2}$
# A tap on its tile opens it in review.
click gridmulticontainer.0
wait-shown filealbumviewerback 10
wait-hidden filealbumviewerloadprogress 60
expect-match filealbumviewerinfopoints ^[1-9][0-9]* Pt
# Edit from the side bar; four taps draw the polygon, apply crops inside it. The crop view
# starts on the whole run, so a square at the centre leaves the rest.
click filealbumviewershowsidebarbtn
wait-settled filealbumsidebarsectiondeletebtn
click filealbumsidebarsectiondeletebtn
wait-shown viewercutsectionconfirm 5
wait-settled filealbumviewersidebar
tap 0.45 0.4
tap 0.6 0.4
tap 0.6 0.6
tap 0.45 0.6
click viewercutsectionconfirm
wait-enabled viewercutsectionconfirm 60
# Done, save as a new run.
click filealbumviewercropdone
wait-shown cutsectionoptionsaveasnew 5
click cutsectionoptionsaveasnew
wait-hidden viewercutsectionconfirm 30
expect-text alertmsg Success
# Back in the album the new run is listed first and opens.
click filealbumviewerback
wait-shown gridfilename.1 10
expect-match gridfilename.0 ^MT[0-9]{8}-[0-9]{6}_1$
click gridmulticontainer.0
wait-shown filealbumviewerback 10
wait-hidden filealbumviewerloadprogress 60
expect-match filealbumviewerfilename ^MT[0-9]{8}-[0-9]{6}_1$
expect-match filealbumviewerinfopoints ^[1-9][0-9]* Pt
quit
)");
        QVERIFY2(run.exitCode == 0, qPrintable(failure(run)));
        const QDir records(run.dataDir + "/record");
        const QStringList runs = records.entryList(QDir::Files, QDir::Name);
        QVERIFY2(runs.size() == 2, qPrintable(runs.join(' ')));
        const QString source = runs[0], copy = runs[1];
        QCOMPARE(copy, source + "_1");
        // The copy holds the points outside the polygon: some, fewer than the source, whole
        // 20-byte records.
        const qint64 sourceBytes = QFileInfo(records.filePath(source)).size();
        const qint64 copyBytes = QFileInfo(records.filePath(copy)).size();
        QVERIFY2(copyBytes > 0 && copyBytes < sourceBytes && copyBytes % 20 == 0,
                 qPrintable(QString("%1 of %2 bytes").arg(copyBytes).arg(sourceBytes)));
        // Both have their thumbnails, the album's tiles show them.
        for (const QString& name : runs) {
            QVERIFY2(QFile::exists(run.dataDir + "/sceenshot/" + name + ".png"), qPrintable(name));
        }
    }
};

QTEST_GUILESS_MAIN(AppAlbumEndToEndTest)
#include "app_album_e2e_test.moc"
