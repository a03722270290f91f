// The start screen's clip in the real layout, with a media backend: it plays while the start
// screen is shown and stops while it is hidden, so that an idle app decodes no frames.
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtTest>
#include <memory>

#include "platform/ui/element_model_bridge.hpp"
#include "platform/ui/platform_info.hpp"
#include "ui/album_elements.hpp"
#include "ui/element_model.hpp"
#include "ui/element_table.hpp"

using tervalo::platform::ElementModelBridge;
using tervalo::ui::ElementModel;

namespace {

constexpr const char* LayoutUrl = "qrc:/qt-project.org/imports/Tervalo/Screens/Main.qml";

// MediaPlayer.PlaybackState: StoppedState 0, PlayingState 1, PausedState 2.
constexpr int Playing = 1;

}  // namespace

class StartClipTest : public QObject {
    Q_OBJECT

private slots:
    // A skip here ends the whole run, since Qt Test runs no test function after initTestCase has
    // skipped. The model is filled and both instances are set before the load, so whatever the
    // layout reads while loading is already there.
    void initTestCase() {
        if (!tervalo::platform::mediaBackendAvailable()) QSKIP("no media backend");
        platformInfo_ = std::make_unique<tervalo::platform::PlatformInfo>(true);
        for (const auto& spec : tervalo::ui::elementTable()) {
            model_.add(spec.name, spec.kind).display = spec.shown;
        }
        for (const auto& spec : tervalo::ui::albumElementTable()) {
            model_.add(spec.name, spec.kind).display = spec.shown;
        }
        bridge_ = std::make_unique<ElementModelBridge>(model_);
        ElementModelBridge::setInstance(bridge_.get());
        tervalo::platform::PlatformInfo::setInstance(platformInfo_.get());
        engine_.load(QUrl(LayoutUrl));
        // load() returns nothing, so an empty list of root objects is the sign that the layout
        // failed.
        QVERIFY(!engine_.rootObjects().isEmpty());
        window_ = qobject_cast<QQuickWindow*>(engine_.rootObjects().first());
        QVERIFY(window_);
        QVERIFY(QTest::qWaitForWindowExposed(window_));
    }

    void playsOnlyWhileTheStartScreenIsShown() {
        QObject* clip = nullptr;
        // The lookup is repeated on each try, so a clip created some time after the window is
        // still found.
        QTRY_VERIFY_WITH_TIMEOUT((clip = window_->findChild<QObject*>("startclip")), 10000);
        model_.setDisplay("mainindex", true);
        QTRY_COMPARE_WITH_TIMEOUT(clip->property("playbackState").toInt(), Playing, 10000);
        model_.setDisplay("mainindex", false);
        // Paused would pass as well as stopped; the state is polled because playback changes
        // asynchronously.
        QTRY_VERIFY_WITH_TIMEOUT(clip->property("playbackState").toInt() != Playing, 5000);
        model_.setDisplay("mainindex", true);
        QTRY_COMPARE_WITH_TIMEOUT(clip->property("playbackState").toInt(), Playing, 10000);
    }

private:
    // Members are destroyed in reverse order: the engine goes first, with the QML objects it owns,
    // while the bridge, the platform info and the model still exist. window_ belongs to the
    // engine.
    ElementModel model_;
    std::unique_ptr<ElementModelBridge> bridge_;
    std::unique_ptr<tervalo::platform::PlatformInfo> platformInfo_;
    QQmlApplicationEngine engine_;
    QQuickWindow* window_ = nullptr;
};

QTEST_MAIN(StartClipTest)
#include "start_clip_test.moc"
