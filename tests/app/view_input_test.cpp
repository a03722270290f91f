/*
 * Synthetic Qt mouse, touch and wheel events go to a real window, and the tests read back the
 * touches they become. ViewInput, attached to an item in that window, passes them to input_, with
 * desktop_ turning mouse buttons and the wheel into fingers on that same input_. A test sends an
 * event, then takes a frame with nextFrame() and compares it.
 */
#include "platform/input/view_input.hpp"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "camera/touch_input.hpp"

using namespace tervalo;

// Qt's events on a view item arrive as the cameras' fingers, in pixels from the bottom left.
class ViewInputTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Qt Quick holds touch moves back until the next frame it renders; this window renders
        // none, so each move is delivered at once.
        qputenv("QML_NO_TOUCH_COMPRESSION", "1");
    }
    // The item covers the whole 400 by 300 window. The closing nextFrame() discards anything that
    // showing the window delivered, so a test's first frame holds just its own events.
    void init() {
        window_ = std::make_unique<QQuickWindow>();
        window_->resize(400, 300);
        item_ = new QQuickItem(window_->contentItem());
        item_->setSize({400, 300});
        view_ = std::make_unique<platform::ViewInput>(input_, desktop_);
        view_->attach(item_);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        input_.nextFrame();
    }
    void cleanup() {
        // The view is attached to an item that the window owns, so it goes first.
        view_.reset();
        window_.reset();
        // One test object runs all the slots, so input_ is emptied in place to keep fingers of one
        // test out of the next.
        input_ = {};
    }

    void leftDragIsOneFinger() {
        QTest::mousePress(window_.get(), Qt::LeftButton, {}, QPoint(100, 100));
        camera::InputFrame f = input_.nextFrame();
        QCOMPARE(f.touchCount(), 1);
        // Qt counts y from the top: 100 down in a view 300 high is 300 - 100 = 200 up.
        QCOMPARE(f.touches[0].position, glm::vec2(100, 200));
        QCOMPARE(f.touches[0].phase, camera::TouchPhase::Began);
        QTest::mouseMove(window_.get(), QPoint(170, 80));
        f = input_.nextFrame();
        QCOMPARE(f.touches[0].phase, camera::TouchPhase::Moved);
        QCOMPARE(f.touches[0].position, glm::vec2(170, 220));
        QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, QPoint(170, 80));
        f = input_.nextFrame();
        QCOMPARE(f.touches[0].phase, camera::TouchPhase::Ended);
        QCOMPARE(input_.fingersDown(), 0);
    }

    void rightDragIsTwoFingers() {
        QTest::mousePress(window_.get(), Qt::RightButton, {}, QPoint(200, 150));
        const camera::InputFrame f = input_.nextFrame();
        QCOMPARE(f.touchCount(), 2);
        QTest::mouseRelease(window_.get(), Qt::RightButton, {}, QPoint(200, 150));
        // Both fingers are up as soon as the release is handled, before another frame is taken.
        QCOMPARE(input_.fingersDown(), 0);
    }

    void touchPointsAreFingers() {
        QPointingDevice* screen = QTest::createTouchDevice();
        QTest::touchEvent(window_.get(), screen).press(5, QPoint(10, 20)).press(6, QPoint(50, 60));
        camera::InputFrame f = input_.nextFrame();
        QCOMPARE(f.touchCount(), 2);
        QCOMPARE(f.touches[0].fingerId, 5);
        QCOMPARE(f.touches[1].position, glm::vec2(50, 240));
        // Both points travel in one event, and each keeps its own phase.
        QTest::touchEvent(window_.get(), screen).move(5, QPoint(15, 20)).stationary(6);
        f = input_.nextFrame();
        QCOMPARE(f.touches[0].phase, camera::TouchPhase::Moved);
        QCOMPARE(f.touches[1].phase, camera::TouchPhase::Stationary);
        QTest::touchEvent(window_.get(), screen)
            .release(5, QPoint(15, 20))
            .release(6, QPoint(50, 60));
        QCOMPARE(input_.fingersDown(), 0);
    }

    void pointerIsFollowedOutsideTheView() {
        item_->setSize({200, 300});  // the right half of the window is another control's
        QTest::mouseMove(window_.get(), QPoint(300, 100));
        const camera::InputFrame f = input_.nextFrame();
        QCOMPARE(f.touchCount(), 0);
        // The item now ends at x = 200, yet a pointer at 300 with no button held is still
        // reported, without making a touch.
        QCOMPARE(f.pointer, glm::vec2(300, 200));
    }

    void wheelIsAPinch() {
        // Qt reports 120 per wheel notch, so 240 is two notches.
        QWheelEvent wheel(QPointF(200, 150), window_->mapToGlobal(QPointF(200, 150)), QPoint(),
                          QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(item_, &wheel);
        desktop_.frame();
        QCOMPARE(input_.nextFrame().touchCount(), 2);
        QVERIFY(desktop_.pinching());
    }

private:
    // Declared before desktop_, whose initializer uses it; members are built in declaration order.
    camera::TouchInput input_;
    camera::DesktopPointer desktop_{input_};
    std::unique_ptr<QQuickWindow> window_;
    // Owned by the window through its content item, so it is never deleted here.
    QQuickItem* item_ = nullptr;
    std::unique_ptr<platform::ViewInput> view_;
};

QTEST_MAIN(ViewInputTest)
#include "view_input_test.moc"
