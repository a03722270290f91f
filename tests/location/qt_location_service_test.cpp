/*
 * Runs the Qt location service against real inputs: the simulator's NMEA output over local TCP,
 * and a recorded file. Each test chooses the input through the "locationSource" setting before it
 * builds the service, then lets Qt's event loop run until a fix arrives. The fixes are checked at
 * the service itself, in the location routine's text and on the interface's map. Waits depend on
 * real time, with a limit of 10 s, while the routine's own clock is moved by hand.
 */
#include "platform/location/qt_location_service.hpp"

#include <QCoreApplication>
#include <QtTest>
#include <cmath>
#include <fstream>
#include <string>

#include "location/mobile_location.hpp"
#include "nmea_output.hpp"
#include "settings/settings_store.hpp"
#include "settings/stored_settings.hpp"
#include "temp_dir.hpp"
#include "ui/ui.hpp"

using namespace tervalo;

class QtLocationServiceTest : public QObject {
    Q_OBJECT

private slots:
    // The simulator's phone walks its path: the fixes arrive over TCP and move, and the
    // location routine writes them into the tag payload's opening.
    void nmeaStreamFromTheSimulatorMoves() {
        sim::NmeaOutputOptions options;
        // A fix every 100 ms keeps the wait for movement short.
        options.interval = std::chrono::milliseconds(100);
        options.quiet = true;
        sim::NmeaOutput output(options);
        // A successful start gives a result that tests false. It is checked before the port is
        // used in the source string.
        QVERIFY(!output.start());

        settings::MemorySettingsStore store;
        settings::StoredSettings stored(store);
        stored.setString("locationSource", "nmea-tcp:127.0.0.2:" + std::to_string(output.port()));
        platform::QtLocationService service(stored);
        ManualClock clock;
        std::string mobileGPSData;
        location::MobileLocationService routine(mobileGPSData, clock);
        routine.attach(&service);
        routine.begin();
        routine.update();
        // The test has not yet waited on the event loop, so no fix has come in and the routine
        // writes its no-fix text.
        QCOMPARE(mobileGPSData, std::string(location::NoFixText));

        // qWaitFor processes events between its checks, which lets the socket deliver data; a
        // plain sleep would block it. It returns as soon as the condition holds.
        QVERIFY(QTest::qWaitFor([&] { return service.lastFix().has_value(); }, 10000));
        // A copy, so that later fixes can be compared with it.
        const location::LocationFix first = *service.lastFix();
        QCOMPARE(service.status(), location::LocationStatus::Running);
        QVERIFY(std::abs(first.latitude - 46.5) < 0.01);
        QVERIFY(std::abs(first.longitude - 7.5) < 0.01);
        QVERIFY(std::abs(first.altitude - 541.5) < 1);
        QVERIFY(QTest::qWaitFor(
            [&] {
                const location::LocationFix now = *service.lastFix();
                return now.latitude != first.latitude || now.longitude != first.longitude;
            },
            10000));

        // The manual clock stood still during the real waiting above, so the routine's next read
        // is due only after this step.
        clock.advanceMs(5000);
        routine.update();
        // rfind with position 0 matches only at the start of the text. The later digits are left
        // out because the phone keeps moving.
        QVERIFY2(mobileGPSData.rfind("ProjectStartLocation, LAT:46.50", 0) == 0,
                 mobileGPSData.c_str());
        routine.attach(nullptr);
    }

    // End to end: the interface's map follows the simulator's phone as it walks.
    void nmeaStreamMovesThePhoneMarker() {
        sim::NmeaOutputOptions options;
        options.interval = std::chrono::milliseconds(100);
        options.quiet = true;
        sim::NmeaOutput output(options);
        QVERIFY(!output.start());
        support::TempDir dir;
        settings::MemorySettingsStore store;
        ui::UI ui(store, dir.path().string());
        ui.settings().setString("locationSource",
                                "nmea-tcp:127.0.0.2:" + std::to_string(output.port()));
        platform::QtLocationService service(ui.settings());
        ui.attachLocation(&service);
        ui.startUp();
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The map takes over a new fix only when the interface is updated, so each check
                // runs an update first.
                ui.Update();
                return ui.map().phone.has_value();
            },
            10000));
        const location::LonLat first = *ui.map().phone;
        QVERIFY(std::abs(first.latitude - 46.5) < 0.01);
        QVERIFY(ui.map().phoneLabel().rfind("Phone 46.5", 0) == 0);
        QVERIFY(QTest::qWaitFor(
            [&] {
                ui.Update();
                return ui.map().phone->longitude != first.longitude ||
                       ui.map().phone->latitude != first.latitude;
            },
            10000));
        // The service is declared after the interface and is destroyed before it; detaching here
        // keeps the interface from holding a pointer to a destroyed service.
        ui.attachLocation(nullptr);
    }

    // A recorded NMEA file plays its fixes.
    void nmeaFilePlays() {
        support::TempDir dir;
        const std::string file = (dir.path() / "walk.nmea").string();
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the service opens it. NMEA gives degrees and minutes together: 3352.1280,S is 33
        // + 52.1280/60 = 33.8688 degrees south, hence -33.8688, and 15112.5580,E is 151 +
        // 12.5580/60 = 151.2093.
        std::ofstream(file)
            << "$GPRMC,120000.00,A,3352.1280,S,15112.5580,E,0.5,90.0,020127,,,A*78\r\n"
               "$GPRMC,120001.00,A,3352.1290,S,15112.5590,E,0.5,90.0,020127,,,A*79\r\n";
        settings::MemorySettingsStore store;
        settings::StoredSettings stored(store);
        stored.setString("locationSource", "nmea-file:" + file);
        platform::QtLocationService service(stored);
        service.start();
        QVERIFY(QTest::qWaitFor([&] { return service.lastFix().has_value(); }, 10000));
        QVERIFY(service.lastFix()->latitude < -33.8);
        QVERIFY(service.lastFix()->longitude > 151.2);
    }

    // A source that cannot be used fails without a fix and without a crash; location switched
    // off by the user counts as not allowed.
    void unusableSourcesFail() {
        // One source of an unknown kind and one known kind whose file does not exist.
        for (const char* source : {"gps", "nmea-file:/nonexistent/walk.nmea"}) {
            settings::MemorySettingsStore store;
            settings::StoredSettings stored(store);
            stored.setString("locationSource", source);
            platform::QtLocationService service(stored);
            service.start();
            // Read straight after start() with no event loop in between, so these failures must be
            // reported by start() itself and not later.
            QCOMPARE(service.status(), location::LocationStatus::Failed);
            QVERIFY(!service.lastFix());
        }
        settings::MemorySettingsStore store;
        settings::StoredSettings stored(store);
        platform::QtLocationService service(stored);
        // With nothing stored, location counts as enabled.
        QVERIFY(service.enabledByUser());
        stored.setInt("locationEnabled", 0);
        // The same service object sees the change, so the setting must be looked up on each call
        // and not remembered from construction.
        QVERIFY(!service.enabledByUser());
    }
};

QTEST_GUILESS_MAIN(QtLocationServiceTest)
#include "qt_location_service_test.moc"
