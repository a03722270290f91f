// The app with its real layout against the scanner simulator, driven like a user through its
// automation: clicks at the elements' places in the window, key presses, taps on the 3D view.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "app_run.hpp"

namespace {

using tervalo::app_test::failure;
using tervalo::app_test::Run;
using tervalo::app_test::runApp;

// The points of the runs recorded on this computer: 20-byte records, none cut short.
qint64 recordedPoints(const QString& dataDir) {
    qint64 points = 0;
    for (const QFileInfo& f : QDir(dataDir + "/record").entryInfoList(QDir::Files)) {
        if (f.size() % 20 != 0) return -1;
        points += f.size() / 20;
    }
    return points;
}

}  // namespace

class AppLayoutEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    // START, a run from the button, the status pop-up, the side bar and its tabs, the taps
    // that close them, and the stop from the button.
    void runFromTheButtonWithStatusAndSideBar() {
        QTemporaryDir dir;
        const Run run = runApp(dir, 80, R"(
wait-shown mainindexstartbtn
expect-text mainindexstartbtn START
click mainindexstartbtn
wait-hidden mainindexstartbtn 5
wait-bound 20
expect-icon topl1 icon/deviceStatusPoint_green
expect-icon playBag icon/startMapping
click playBag
wait-points 2000 30
expect-icon playBag icon/stopMapping
wait-shown playtimecount
# The status pop-up opens from the top bar and closes on a press outside it.
click topl1
wait-shown viewerstatuslidarlabel 5
expect-text viewerstatuslidartitle Lidar Status :
expect-text viewerstatuslidarlabel Work
expect-text viewerstatussdlabel Work
tap 0.6 0.75
wait-hidden viewerstatuslidarlabel 5
# The side bar slides in; its SETTINGS tab replaces DISPLAY; a tap on the 3D view closes it.
click viewershowsidebarbtn
wait-shown viewersidebardisplaybtn 5
wait-shown resolution 5
click viewersidebarconnectbtn
wait-shown linkdevice 5
wait-hidden resolution 5
tap 0.2 0.5
wait-hidden viewersidebardisplaybtn 5
wait-shown playBag 5
click playBag
expect-icon playBag icon/startMapping
quit
)");
        QVERIFY2(run.exitCode == 0, qPrintable(failure(run)));
        QVERIFY2(recordedPoints(run.dataDir) >= 2000, qPrintable(failure(run)));
    }

    // The Chinese interface, a run started and stopped with the volume keys (Page Up and the
    // volume-down key), the status pop-up's texts in Chinese; then a run with a custom name,
    // whose dialog the volume key opens and whose name check refuses a blank.
    void chineseAndTheVolumeKeys() {
        QTemporaryDir dir;
        const Run run = runApp(dir, 80, R"(
wait-shown mainindexlanguagezh
click mainindexlanguagezh
expect-text mainindexstartbtn 开始扫描
expect-text mainindexfilebtnlabel 项目列表
click mainindexstartbtn
wait-bound 20
expect-icon topl1 icon/deviceStatusPoint_green
key PageUp
wait-points 2000 30
expect-icon playBag icon/stopMapping
click topl1
wait-shown viewerstatuslidarlabel 5
expect-text viewerstatuslidartitle 雷达状态 :
expect-text viewerstatuslidarlabel 正常
expect-icon viewerrendermodebtn icon/intensity_zh
key VolumeDown
expect-icon playBag icon/startMapping
tap 0.6 0.75
wait-hidden alertmsg 30
click viewershowsidebarbtn
click viewersidebarconnectbtn
click viewersidebarsettingscustomfilename
tap 0.3 0.6
wait-hidden viewersidebardisplaybtn 5
key PageUp
wait-shown savefilenameinput 5
click savefilenameinput
type bad name
expect-text savefilenameinfoalertlabel 只有字母,数字,和 _ -允许使用
click savefilenameinfotabconfirm
expect-icon playBag icon/startMapping
click closesavefileinfotabbtn
key VolumeUp
wait-shown savefilenameinput 5
click savefilenameinput
type plot_A-01.x
click savefilenameinfotabconfirm
expect-icon playBag icon/stopMapping
wait-hidden savefilenameinput 5
wait 2
click playBag
expect-icon playBag icon/startMapping
quit
)");
        QVERIFY2(run.exitCode == 0, qPrintable(failure(run)));
        QVERIFY2(recordedPoints(run.dataDir) >= 2000, qPrintable(failure(run)));
        // The second run took the typed name before its start stamp.
        const QStringList named = QDir(run.dataDir + "/record").entryList({"plot_A-01.x_MT*"});
        QVERIFY2(named.size() == 1, qPrintable(failure(run)));
    }
};

QTEST_GUILESS_MAIN(AppLayoutEndToEndTest)
#include "app_layout_e2e_test.moc"
