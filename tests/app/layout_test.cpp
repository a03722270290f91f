// The real layout document on Qt's offscreen platform, bound to an element model that holds
// every element of the controller's table.
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "platform/render/point_cloud_item.hpp"
#include "platform/ui/element_model_bridge.hpp"
#include "platform/ui/platform_info.hpp"
#include "ui/album_elements.hpp"
#include "ui/element_model.hpp"
#include "ui/element_table.hpp"

using tervalo::platform::ElementModelBridge;
using tervalo::platform::ElementObject;
using tervalo::ui::ElementEvent;
using tervalo::ui::ElementModel;

namespace {

// The window of the layout, in its module Tervalo.Screens beside the modules it imports.
constexpr const char* LayoutUrl = "qrc:/qt-project.org/imports/Tervalo/Screens/Main.qml";

// Warnings of the layout's own files (bad bindings, missing types, unknown properties).
QStringList layoutWarnings;

void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg &&
        message.contains("qrc:/qt-project.org/imports/Tervalo/")) {
        layoutWarnings << message;
    }
}

}  // namespace

class LayoutTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        for (const auto& spec : tervalo::ui::elementTable()) {
            model_.add(spec.name, spec.kind).display = spec.shown;
        }
        for (const auto& spec : tervalo::ui::albumElementTable()) {
            model_.add(spec.name, spec.kind).display = spec.shown;
        }
        // The slide-in panels out of view, as the controller starts them.
        model_.at("filealbumviewersidebar").right = -20;
        model_.at("viewersidebar").right = -40;
        model_.at("viewercontrolpointbar").left = -40;
        model_.at("viewerrendermodemultiselect").bottom = -80;
        model_.at("viewerforestmodeoptionvisualelement").left = -30;
        bridge_ = std::make_unique<ElementModelBridge>(model_);
        ElementModelBridge::setInstance(bridge_.get());
        tervalo::platform::PlatformInfo::setInstance(&platformInfo_);
        qInstallMessageHandler(collectWarnings);
        engine_.load(QUrl(LayoutUrl));
        QVERIFY(!engine_.rootObjects().isEmpty());
        window_ = qobject_cast<QQuickWindow*>(engine_.rootObjects().first());
        QVERIFY(window_);
        QVERIFY(QTest::qWaitForWindowExposed(window_));
        bridge_->watchKeys(window_);
    }

    void layoutLoadsWithoutWarnings() {
        // Runs directly after the load, so a failure here comes from loading the document and not
        // from driving it.
        QVERIFY2(layoutWarnings.isEmpty(), qPrintable(layoutWarnings.join('\n')));
    }

    // Every name of the table is shown by exactly one item, as the kind the table gives it,
    // and the layout shows no name the controller does not know.
    void everyElementIsLaidOutOnceWithItsKind() {
        // Maps each element name to the kinds under which layout items claimed it, one entry per
        // item.
        const auto& claims = bridge_->claims();
        // Problems are gathered and checked at the end, so one run reports them all instead of
        // stopping at the first.
        QStringList problems;
        std::vector<tervalo::ui::ElementSpec> specs(tervalo::ui::elementTable().begin(),
                                                    tervalo::ui::elementTable().end());
        specs.insert(specs.end(), tervalo::ui::albumElementTable().begin(),
                     tervalo::ui::albumElementTable().end());
        for (const auto& spec : specs) {
            const auto it = claims.find(spec.name);
            const std::string kind = ElementObject::kindName(spec.kind).toStdString();
            if (it == claims.end()) {
                problems << QString("%1 is missing").arg(spec.name);
            } else if (it->second.size() != 1) {
                problems << QString("%1 is claimed %2 times").arg(spec.name).arg(it->second.size());
            } else if (it->second.front() != kind) {
                problems << QString("%1 is a %2, laid out as a %3")
                                .arg(spec.name, kind.c_str(), it->second.front().c_str());
            }
        }
        // The other direction: a name in the layout that the model lacks, such as a misspelt one.
        for (const auto& [name, kinds] : claims) {
            // The album's rows ("gridfilename.0") are made with their lists.
            if (!model_.has(name) && name.find('.') == std::string::npos) {
                problems << QString("%1 is not an element").arg(name.c_str());
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        QVERIFY(bridge_->view());
    }

    // The side bar slides by its right offset: in view at 0 %, out of the window at -40 %.
    void offsetsMoveThePanels() {
        // The start screen is put away to get at the viewer, and put back in the last line for the
        // tests that follow.
        model_.setDisplay("mainindex", false);
        model_.change("viewersidebar", [](auto& e) { e.right = -40; });
        // The panel may take time to move, so the QTRY macros keep checking until the condition
        // holds or their timeout of five seconds runs out.
        QTRY_VERIFY(!seen("viewersidebardisplaybtn"));
        model_.change("viewersidebar", [](auto& e) { e.right = 0; });
        QTRY_VERIFY(seen("viewersidebardisplaybtn"));
        model_.change("viewersidebar", [](auto& e) { e.right = -40; });
        QTRY_VERIFY(!seen("viewersidebardisplaybtn"));
        model_.setDisplay("mainindex", true);
    }

    // Showing takes effect at once; hiding with a delay only once the delay has passed.
    void displayFollowsTheModelAfterItsDelay() {
        model_.setText("alertmsg", "Mapping Time Out");
        model_.setDisplay("alert", true, 0);
        QVERIFY(seen("alertmsg"));
        model_.setDisplay("alert", false, 0.3f);
        QVERIFY(seen("alertmsg"));
        QTRY_VERIFY_WITH_TIMEOUT(!seen("alertmsg"), 3000);
        // A show during a pending hide cancels the hide: once a label hidden with the same
        // delay just after has gone, the message is still there.
        model_.setDisplay("alert", false, 0.3f);
        model_.setDisplay("alert", true, 0);
        QVERIFY(seen("alertlabel"));
        model_.setDisplay("alertlabel", false, 0.3f);
        QTRY_VERIFY_WITH_TIMEOUT(!seen("alertlabel"), 3000);
        QVERIFY(seen("alertmsg"));
        model_.setDisplay("alertlabel", true, 0);
        model_.setDisplay("alert", false, 0);
        QVERIFY(!seen("alertmsg"));
    }

    // Clicks, typing and toggles reach the model as the elements' events; the keyboard's
    // Page Up / Page Down are the volume keys.
    void userInputRaisesTheElementsEvents() {
        model_.setDisplay("mainindex", false);
        // Handlers stay registered after the test: they count into the fixture.
        int& clicks = counts_["playBag click"];
        int& texts = counts_["resolution text"];
        int& toggles = counts_["edlrender value"];
        int& volume = counts_["volume key"];
        model_.on("playBag", ElementEvent::Click, [&] { ++clicks; });
        model_.on("resolution", ElementEvent::TextChange, [&] { ++texts; });
        model_.on("edlrender", ElementEvent::ValueChange, [&] { ++toggles; });
        bridge_->onVolumeKey = [&](bool) { ++volume; };

        QTest::mouseClick(window_, Qt::LeftButton, {}, centre("playBag"));
        QCOMPARE(clicks, 1);

        // The resolution field sits on the side bar, which has to slide in before its centre can
        // be clicked.
        model_.change("viewersidebar", [](auto& e) { e.right = 0; });
        QTRY_VERIFY(seen("resolution"));
        QTest::mouseClick(window_, Qt::LeftButton, {}, centre("resolution"));
        // Puts the cursor at the end, wherever the click set it, so the digit is appended.
        QTest::keyClick(window_, Qt::Key_End);
        QTest::keyClick(window_, '5');
        // One key gives one event: this field reports while it is being typed in, unlike the
        // album's name field further down.
        QCOMPARE(texts, 1);
        QCOMPARE(model_.at("resolution").text, std::string("5"));

        QTest::mouseClick(window_, Qt::LeftButton, {}, centre("edlrender"));
        QCOMPARE(toggles, 1);
        QVERIFY(model_.at("edlrender").checked);

        QTest::keyClick(window_, Qt::Key_PageUp);
        QTest::keyClick(window_, Qt::Key_PageDown);
        // Both keys go to the same handler, which ignores its argument and counts, so 2 means that
        // each was delivered once.
        QCOMPARE(volume, 2);
        model_.change("viewersidebar", [](auto& e) { e.right = -40; });
        QTRY_VERIFY(!seen("resolution"));
        model_.setDisplay("mainindex", true);
    }

    // The point-size scroller: a press on it is its pointer down, a drag its scroll as a
    // fraction of the range.
    void dragOnTheScrollerReportsItsScroll() {
        model_.setDisplay("mainindex", false);
        // This element is brought up by its opacity rather than its display flag, and is set back
        // to 0 below.
        model_.setOpacity("viewerpointsizescroller", 1);
        QTRY_VERIFY(seen("viewerpointsizescroller"));
        int& downs = counts_["scroller down"];
        int& scrolls = counts_["scroller value"];
        model_.on("viewerpointsizescroller", ElementEvent::PointerDown, [&] { ++downs; });
        model_.on("viewerpointsizescroller", ElementEvent::ValueChange, [&] { ++scrolls; });
        const QPoint start = centre("viewerpointsizescroller");
        QTest::mousePress(window_, Qt::LeftButton, {}, start);
        // Twelve steps of 12 pixels upwards, 16 ms apart, end 144 pixels above the start, where
        // the button is released. Small steps resemble a finger's drag, which a single jump would
        // not.
        for (int i = 1; i <= 12; ++i) QTest::mouseMove(window_, start - QPoint(0, 12 * i), 16);
        QTest::mouseRelease(window_, Qt::LeftButton, {}, start - QPoint(0, 144), 16);
        QCOMPARE(downs, 1);
        // How many scroll events a drag gives is left open; at least one is needed.
        QVERIFY(scrolls > 0);
        model_.setOpacity("viewerpointsizescroller", 0);
        const float value = model_.at("viewerpointsizescroller").value;
        // The value is a fraction of the range, so it may reach 1 but not pass it, and it must
        // have left 0.
        QVERIFY2(value > 0 && value <= 1, qPrintable(QString::number(value)));
        model_.setDisplay("mainindex", true);
    }

    // A press on a control is over the interface; a press on the empty 3D view is not.
    void pressesSayWhetherTheyHitTheInterface() {
        model_.setDisplay("mainindex", false);
        std::vector<std::pair<QPointF, bool>> presses;
        // The callback writes to a vector local to this test, so it has to be removed below before
        // the function returns.
        bridge_->onPointerDown = [&](float x, float y, bool over) {
            presses.push_back({{x, y}, over});
        };
        QTRY_VERIFY(seen("playBag"));
        QTest::mouseClick(window_, Qt::LeftButton, {}, centre("playBag"));
        // Halfway across and three quarters of the way down, a place where no control lies.
        const QPoint empty(window_->width() / 2, window_->height() * 3 / 4);
        QTest::mouseClick(window_, Qt::LeftButton, {}, empty);
        QTRY_COMPARE(presses.size(), size_t(2));
        QVERIFY(presses[0].second);
        QVERIFY(!presses[1].second);
        // Fractions of the window from its bottom-left corner.
        QCOMPARE(qRound(presses[1].first.x() * 100), 50);
        // The window counts from the top and the callback from the bottom: in a window 720 pixels
        // high the press is at 540, which leaves 180 below it, or 0.25.
        QCOMPARE(qRound(presses[1].first.y() * 100), 25);
        bridge_->onPointerDown = nullptr;
        // Also drops the volume key handler set by an earlier test, so later key presses do not
        // count there.
        bridge_->onVolumeKey = nullptr;
        model_.setDisplay("mainindex", true);
    }

    // Every control the user can see takes a finger: at least 7 mm each way, on a desktop
    // window and on a phone in landscape (800 x 360 points).
    void touchTargetsAreSevenMillimetres() {
        // Pixels per millimetre. At 96 dots per inch this is about 3.78, so 7 mm are about 26.5
        // pixels and a control passes from about 26.
        const double mm = window_->screen()->physicalDotsPerInch() / 25.4;
        QStringList small;
        std::vector<tervalo::ui::ElementSpec> specs(tervalo::ui::elementTable().begin(),
                                                    tervalo::ui::elementTable().end());
        specs.insert(specs.end(), tervalo::ui::albumElementTable().begin(),
                     tervalo::ui::albumElementTable().end());
        // Measures the controls that are in view at the moment and skips the rest. Each screen and
        // tab therefore has to be brought up before a call, and a new screen needs a call of its
        // own.
        const auto check = [&](const char* where) {
            for (const auto& spec : specs) {
                using K = tervalo::ui::ElementKind;
                // Labels and images are left out; these four kinds are the ones a user operates.
                if (spec.kind != K::Button && spec.kind != K::Toggle && spec.kind != K::Slider &&
                    spec.kind != K::TextField) {
                    continue;
                }
                if (!seen(spec.name)) continue;
                const QSizeF size = bridge_->element(spec.name)->locatedSize();
                // Half a pixel of rounding.
                if (std::min(size.width(), size.height()) < 7 * mm - 0.5) {
                    // The note names the screen, the element and both sizes, so the failure can be
                    // traced without running the test again.
                    small << QString("%1 %2: %3 x %4 px, 7 mm = %5 px")
                                 .arg(where, spec.name)
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(7 * mm);
                }
            }
        };
        for (const QSize size : {QSize(1280, 720), QSize(800, 360)}) {
            window_->resize(size);
            // A resize reaches the content later, and measuring before that would give the sizes
            // of the previous window.
            QTRY_COMPARE(window_->contentItem()->size(), QSizeF(size));
            const QString at = QString("%1x%2").arg(size.width()).arg(size.height());
            // The text that qPrintable points to lives until the end of this statement, which is
            // long enough since check() does not keep the pointer.
            check(qPrintable(at + " start"));
            model_.setDisplay("mainindex", false);
            QTRY_VERIFY(seen("playBag"));
            check(qPrintable(at + " viewer"));
            for (const char* tab :
                 {"viewersidebardisplayscrollview", "viewersidebarconnectscrollview",
                  "viewersidebarmeshnetscrollview"}) {
                for (const char* other :
                     {"viewersidebardisplayscrollview", "viewersidebarconnectscrollview",
                      "viewersidebarmeshnetscrollview"}) {
                    model_.setDisplay(other, other == tab);
                }
                // The bar is 40 % wide, so slid in it starts at 60 % of the width. Its first tab
                // is a fifth of that, 8 %, with its centre 4 % further on: 64 %, which is pixel
                // 819 of 1280 or 512 of 800.
                model_.change("viewersidebar", [](auto& e) { e.right = 0; });
                // Slid in: its first tab (a fifth of its 40 %) centred at 64 % of the width.
                QTRY_COMPARE(centre("viewersidebardisplaybtn").x(), qRound(size.width() * 0.64));
                check(qPrintable(at + " " + tab));
            }
            // Out of view again before the start screen returns, so the next window size begins
            // from the same state.
            model_.change("viewersidebar", [](auto& e) { e.right = -40; });
            QTRY_VERIFY(!seen("viewersidebardisplaybtn"));
            model_.setDisplay("mainindex", true);
            // The album, and the saved-run viewer with its side bar slid in.
            model_.setDisplay("filealbum", true);
            QTRY_VERIFY(seen("filealbumquitbtn"));
            check(qPrintable(at + " album"));
            // The album is closed before the elements of the saved-run viewer come up, so its
            // controls are not measured again as part of that screen.
            model_.setDisplay("filealbum", false);
            model_.setDisplay("mainindex", false);
            for (const char* e :
                 {"filealbumviewertopbar", "filealbumviewerback", "filealbumviewershowsidebarbtn",
                  "filealbumviewerhud", "filealbumviewercamerareset", "filealbumviewersidebar"}) {
                // These elements are switched on one by one here and off again by the same list
                // below; keep the two lists alike, or an element stays on for the next size.
                model_.setDisplay(e, true);
            }
            QTRY_VERIFY(seen("filealbumviewerback"));
            check(qPrintable(at + " review"));
            model_.change("filealbumviewersidebar", [](auto& e) { e.right = 0; });
            QTRY_VERIFY(seen("filealbumviewerplanetoggle"));
            check(qPrintable(at + " review side bar"));
            // Back to the offset that initTestCase gave this bar, which is -20 and not the -40 of
            // the viewer's bar.
            model_.change("filealbumviewersidebar", [](auto& e) { e.right = -20; });
            QTRY_VERIFY(!seen("filealbumviewerplanetoggle"));
            for (const char* e :
                 {"filealbumviewertopbar", "filealbumviewerback", "filealbumviewershowsidebarbtn",
                  "filealbumviewerhud", "filealbumviewercamerareset", "filealbumviewersidebar"}) {
                model_.setDisplay(e, false);
            }
            model_.setDisplay("mainindex", true);
        }
        // Puts back the display tab and the window size, because the tabs were switched and the
        // window ended at 800 x 360.
        model_.setDisplay("viewersidebardisplayscrollview", true);
        model_.setDisplay("viewersidebarconnectscrollview", false);
        model_.setDisplay("viewersidebarmeshnetscrollview", false);
        window_->resize(1280, 720);
        // Checked after everything is restored, so a control that is too small does not disturb
        // the tests that follow.
        QVERIFY2(small.isEmpty(), qPrintable(small.join('\n')));
    }

    // The pop-ups that close on a press outside them report the rectangle they are drawn in,
    // as the model's fractions from the bottom-left corner, and report it again when the window
    // changes size.
    void popUpsReportWhereTheyAreDrawn() {
        for (const QSize size : {QSize(800, 360), QSize(1280, 720)}) {
            window_->resize(size);
            QTRY_COMPARE(window_->contentItem()->size(), QSizeF(size));
            for (const char* name :
                 {"viewerconfirmdeletetab", "viewerrendermodemultiselect", "statusdisplay",
                  "rtkstatusdisplay", "savefilenameinfotab", "forestmodetagmarkpanel",
                  "viewercamerashuttertab", "viewercameraisotab", "viewercameraaperturetab",
                  "viewerforestmodeoptionvisualelement", "customtagimportoptionvisualelement"}) {
                // The slide-in ones may still be moving to their place for the new size.
                QTRY_VERIFY2(
                    reportedRect(name).toRect() == drawnRect(name).toRect(),
                    qPrintable(
                        QString("%1 at %2x%3").arg(name).arg(size.width()).arg(size.height())));
            }
        }
    }

    // The album's lists build a tile or a row per item from the per-row elements: a tile shows
    // its thumbnail file and a tap on it is the list's item click; a row's name field reports
    // its text once, when editing ends, and its taps as pointer downs.
    void albumRowsShowTheirElementsAndReportEdits() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString thumbnail = dir.filePath("MT20240315-142501.png");
        QImage picture(90, 90, QImage::Format_RGB888);
        picture.fill(Qt::darkCyan);
        // The tile shows a real file, so the picture has to be on disk before the tile is made.
        QVERIFY(picture.save(thumbnail));
        // The elements of a row are not in the tables and have to be added to the model by hand.
        // This comes before the lists get their items, as the items make the tiles and rows that
        // look these names up. The number after the dot is the row, counted from 0.
        const auto addRow = [&](const std::string& name, tervalo::ui::ElementKind kind) {
            model_.add(name, kind);
        };
        using K = tervalo::ui::ElementKind;
        for (const char* e : {"gridfilename.0", "gridfiletime.0"}) addRow(e, K::Label);
        for (const char* e : {"gridmulticontainer.0", "gridmultiselector.0", "gridmultiselected.0",
                              "lidarfilelistmultiselector.0", "lidarfilelistmultiselected.0"}) {
            addRow(e, K::Image);
        }
        addRow("lidarfilelistnameinput.0", K::TextField);
        addRow("lidarfilelistfiledelete.0", K::Button);
        model_.setText("gridfilename.0", "MT20240315-142501");
        model_.setText("gridfiletime.0", "00:01:05");
        model_.setBackgroundImage("gridmulticontainer.0", thumbnail.toStdString());
        // The marks for selecting several files are kept hidden, so the row looks as it does
        // outside that mode.
        model_.setDisplay("gridmultiselector.0", false);
        model_.setDisplay("gridmultiselected.0", false);
        model_.setText("lidarfilelistnameinput.0", "package_1");
        model_.setDisplay("lidarfilelistmultiselector.0", false);
        model_.setDisplay("lidarfilelistmultiselected.0", false);

        int& tiles = counts_["tile click"];
        int& renames = counts_["row rename"];
        int& nameTaps = counts_["row name tap"];
        model_.on("filealbummobilefilelist", ElementEvent::ItemClick, [&] { ++tiles; });
        model_.on("lidarfilelistnameinput.0", ElementEvent::TextChange, [&] { ++renames; });
        model_.on("lidarfilelistnameinput.0", ElementEvent::PointerDown, [&] { ++nameTaps; });

        model_.setDisplay("filealbum", true);
        // One list is shown at a time: the tiles first, then the rows.
        model_.setDisplay("filealbumlidarfilelist", false);
        model_.setDisplay("filealbummobilefilelist", true);
        // Setting the items is what makes the list build its tile, hence the wait on the next
        // line.
        model_.change("filealbummobilefilelist", [](auto& e) { e.items = {"MT20240315-142501"}; });
        QTRY_VERIFY(seen("gridfilename.0"));
        QVERIFY(seen("gridfiletime.0"));
        // The item holds the picture as a URL, which is turned back into a path for the
        // comparison.
        QCOMPARE(bridge_->element("gridmulticontainer.0")->imageFile().toLocalFile(), thumbnail);
        QTest::mouseClick(window_, Qt::LeftButton, {}, centre("gridmulticontainer.0"));
        QCOMPARE(tiles, 1);
        // The click is reported by the list and not by the tile; the handler learns the tapped row
        // from activeItem, here 0 for the first.
        QCOMPARE(model_.at("filealbummobilefilelist").activeItem, 0);

        model_.setDisplay("filealbummobilefilelist", false);
        model_.setDisplay("filealbumlidarfilelist", true);
        model_.change("filealbumlidarfilelist", [](auto& e) { e.items = {"package_1"}; });
        QTRY_VERIFY(seen("lidarfilelistnameinput.0"));
        QVERIFY(seen("lidarfilelistfiledelete.0"));
        QTest::mouseClick(window_, Qt::LeftButton, {}, centre("lidarfilelistnameinput.0"));
        // The tap that starts editing is reported once as a pointer down, separately from any
        // change of the text.
        QCOMPARE(nameTaps, 1);
        // With the cursor at the end the typed letters are appended: "package_1" becomes
        // "package_1_b".
        QTest::keyClick(window_, Qt::Key_End);
        for (const char c : std::string("_b")) QTest::keyClick(window_, c);
        // Two letters typed and still no event: the name is reported when Return ends the editing,
        // so a rename does not run for each letter.
        QCOMPARE(renames, 0);
        QTest::keyClick(window_, Qt::Key_Return);
        QCOMPARE(renames, 1);
        QCOMPARE(model_.at("lidarfilelistnameinput.0").text, std::string("package_1_b"));

        // Emptying the list takes its row away again, then the album is closed to return to the
        // state at the start.
        model_.change("filealbumlidarfilelist", [](auto& e) { e.items.clear(); });
        model_.setDisplay("filealbum", false);
    }

    // Field survey: the control-point rows. In reorder mode a row dragged with the mouse or a
    // finger onto another row reports the move; otherwise a tap is a row tap, and each row's bin
    // reports its own row.
    void controlPointRowsReorderByMouseAndTouch() {
        model_.setDisplay("mainindex", false);
        model_.setLeft("viewercontrolpointbar", 0);
        model_.change("viewercontrolpointlistview", [](auto& e) {
            e.items = {"1    10:00:01", "2    10:00:07", "3    10:00:13"};
            e.reorderable = true;
        });
        QTRY_COMPARE(rowCentres("controlpointinfotext").size(), size_t(3));
        QTRY_VERIFY(rowCentres("controlpointinfotext")[0].x() > 0);  // the bar has slid in
        const std::vector<QPoint> rows = rowCentres("controlpointinfotext");
        std::vector<std::pair<int, int>> moves;
        int taps = 0, bins = 0;
        model_.on("viewercontrolpointlistview", ElementEvent::ItemMoved, [&] {
            const auto& e = model_.at("viewercontrolpointlistview");
            moves.emplace_back(e.movedFrom, e.movedTo);
        });
        model_.on("viewercontrolpointlistview", ElementEvent::ItemClick, [&] { ++taps; });
        model_.on("viewercontrolpointlistview", ElementEvent::ItemAction, [&] { ++bins; });

        QTest::mousePress(window_, Qt::LeftButton, {}, rows[0]);
        for (int i = 1; i <= 10; ++i) {
            QTest::mouseMove(window_, rows[0] + (rows[2] - rows[0]) * i / 10, 16);
        }
        QTest::mouseRelease(window_, Qt::LeftButton, {}, rows[2], 16);
        QCOMPARE(moves, (std::vector<std::pair<int, int>>{{0, 2}}));

        QPointingDevice* finger = QTest::createTouchDevice();
        QTest::touchEvent(window_, finger).press(0, rows[2]);
        for (int i = 1; i <= 10; ++i) {
            QTest::touchEvent(window_, finger).move(0, rows[2] + (rows[1] - rows[2]) * i / 10);
        }
        QTest::touchEvent(window_, finger).release(0, rows[1]);
        QCOMPARE(moves, (std::vector<std::pair<int, int>>({{0, 2}, {2, 1}})));
        QCOMPARE(taps, 0);

        model_.change("viewercontrolpointlistview", [](auto& e) { e.reorderable = false; });
        QTest::mouseClick(window_, Qt::LeftButton, {}, rows[1]);
        QCOMPARE(taps, 1);
        QCOMPARE(model_.at("viewercontrolpointlistview").activeItem, 1);
        QTest::mouseClick(window_, Qt::LeftButton, {}, rowCentres("controlpointdelete")[2]);
        QCOMPARE(bins, 1);
        QCOMPARE(model_.at("viewercontrolpointlistview").activeItem, 2);
        QCOMPARE(moves.size(), size_t(2));

        model_.change("viewercontrolpointlistview", [](auto& e) { e.items.clear(); });
        model_.setLeft("viewercontrolpointbar", -40);
        model_.setDisplay("mainindex", true);
    }

    // Nothing the tests above did (sizes, slides, input) made the layout complain.
    void noWarningsWhileDriven() {
        // The list still holds everything since the load. If the first check passed, whatever is
        // found here came from the tests in between.
        QVERIFY2(layoutWarnings.isEmpty(), qPrintable(layoutWarnings.join('\n')));
    }

private:
    // True when the element can be located, is visible and has its centre inside the window. A
    // panel slid out past the edge thus counts as not seen although its display flag is still on.
    // An unknown name gives false.
    bool seen(const char* name) {
        QPointF c;
        bool visible = false;
        if (!bridge_->locate(name, &c, &visible)) return false;
        return visible && QRectF(0, 0, window_->width(), window_->height()).contains(c);
    }

    // Where the item of the element is drawn, in window pixels.
    QRectF drawnRect(const char* name) {
        QPointF c;
        bool visible = false;
        bridge_->locate(name, &c, &visible);
        const QSizeF size = bridge_->element(name)->locatedSize();
        return {c - QPointF(size.width(), size.height()) / 2, size};
    }

    // Where the layout told the model the element is, in window pixels.
    QRectF reportedRect(const char* name) {
        const tervalo::ui::ScreenRect r = model_.at(name).screenRect;
        const qreal w = window_->width(), h = window_->height();
        return {r.x0 * w, (1 - r.y1) * h, (r.x1 - r.x0) * w, (r.y1 - r.y0) * h};
    }

    // The centres of a list's row parts by their object name, top to bottom, in window pixels.
    std::vector<QPoint> rowCentres(const char* objectName) {
        std::vector<QPoint> centres;
        // Delegates are children in the visual tree only.
        std::vector<QQuickItem*> open{window_->contentItem()};
        while (!open.empty()) {
            QQuickItem* item = open.back();
            open.pop_back();
            for (QQuickItem* child : item->childItems()) open.push_back(child);
            if (item->objectName() != objectName || !item->isVisible()) continue;
            const QPointF c = item->mapToScene({item->width() / 2, item->height() / 2});
            centres.push_back(c.toPoint());
        }
        std::sort(centres.begin(), centres.end(),
                  [](const QPoint& a, const QPoint& b) { return a.y() < b.y(); });
        return centres;
    }

    // The element's centre in window coordinates, rounded to whole pixels for the mouse events. It
    // does not check whether the element was found or is visible, so wait for seen() first.
    QPoint centre(const char* name) {
        QPointF c;
        bool visible = false;
        bridge_->locate(name, &c, &visible);
        return c.toPoint();
    }

    ElementModel model_;
    std::map<std::string, int> counts_;
    tervalo::platform::PlatformInfo platformInfo_{false};
    std::unique_ptr<ElementModelBridge> bridge_;
    QQmlApplicationEngine engine_;
    // Not owned: the window is the engine's root object and goes with it.
    QQuickWindow* window_ = nullptr;
};

// Written out instead of using a Qt Test macro because the graphics API has to be chosen before
// the first Qt Quick window exists.
int main(int argc, char** argv) {
    // The layout's test needs no pixels: Qt Quick's software renderer draws on any platform.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    // Made after the application and so destroyed before it, as the window and the engine inside
    // need a living QGuiApplication.
    LayoutTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "layout_test.moc"
