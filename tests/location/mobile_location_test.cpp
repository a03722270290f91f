/*
 * Checks the location text and the routine that keeps it up to date, without a real positioning
 * service. A hand-moved clock and a settable service drive MobileLocationService, which does
 * nothing until begin() and then reads the service in update() whenever its wait has run out. The
 * result appears in a string owned by the test, and messages are caught through the shared logger.
 * Time passes only when a test advances the clock, so the waits of 5 s and 1 s are tested to the
 * millisecond.
 */
#include "location/mobile_location.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "logging/logger.hpp"

namespace tervalo::location {
namespace {

// A location service the test sets: allowed or not, its status and its last fix; it counts
// starts and stops.
class TestLocationService final : public LocationService {
public:
    void start() override { ++starts; }
    void stop() override { ++stops; }
    bool enabledByUser() const override { return allowed; }
    LocationStatus status() const override { return state; }
    std::optional<LocationFix> lastFix() const override { return fix; }

    bool allowed = true;
    LocationStatus state = LocationStatus::Running;
    std::optional<LocationFix> fix;
    int starts = 0;
    int stops = 0;
};

// Keeps message texts only; level and third argument are dropped. has() matches any part of a
// line, so tests need not know the whole message.
class LogLines final : public logging::LogSink {
public:
    void write(logging::Level, std::string_view message, std::string_view) override {
        lines.emplace_back(message);
    }
    bool has(const std::string& part) const {
        for (const std::string& line : lines) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }
    std::vector<std::string> lines;
};

// The routine writes into mobileGPSData and reads the clock, so it is declared last: members are
// destroyed in reverse order, and its destructor still finds the service it has to stop.
struct Routine {
    Routine() {
        logging::Logger::instance().addSink(log);
        routine.attach(&service);
    }
    // The logger is shared by the whole process, so the sink added above must be taken out again
    // or later tests would go on writing into it.
    ~Routine() { logging::Logger::instance().removeSink(log.get()); }
    void after(int64_t ms) {
        clock.advanceMs(ms);
        routine.update();
    }

    ManualClock clock;
    TestLocationService service;
    std::shared_ptr<LogLines> log = std::make_shared<LogLines>();
    std::string mobileGPSData;
    MobileLocationService routine{mobileGPSData, clock};
};

TEST(LocationText, FormsOfTheFix) {
    EXPECT_EQ(fixText({39.909, 116.397, 43.5}),
              "ProjectStartLocation, LAT:39.9090000,LON:116.3970000,ALT:43.5000000,END ,");
    // Seven decimals keep a tenth of a millimetre where a float would keep ten metres.
    EXPECT_EQ(fixText({-33.86881234, -151.20931234, -2.25}),
              "ProjectStartLocation, LAT:-33.8688123,LON:-151.2093123,ALT:-2.2500000,END ,");
    // A NaN coordinate has no text form, so the result is empty instead of a string with "nan" in
    // it.
    EXPECT_FALSE(fixText({std::nan(""), 116.397, 0}));
}

TEST(LocationRoutine, FollowsTheFixEveryFiveSecondsAfterANoFixForm) {
    Routine r;
    r.routine.update();
    EXPECT_EQ(r.mobileGPSData, "") << "not begun yet";
    r.routine.begin();
    r.service.state = LocationStatus::Initialising;
    r.routine.update();
    EXPECT_TRUE(r.log->has("mobileGPS Service Init"));
    EXPECT_TRUE(r.log->has("Initializing"));
    EXPECT_EQ(r.service.starts, 1);
    EXPECT_EQ(r.mobileGPSData, NoFixText);

    r.service.state = LocationStatus::Running;
    r.service.fix = LocationFix{39.909, 116.397, 43.5};
    // 4999 ms is one short of the wait; the extra 1 ms below makes exactly 5000, which already
    // counts as due.
    r.after(4999);
    EXPECT_EQ(r.mobileGPSData, NoFixText) << "the next read is 5 s after the last";
    r.after(1);
    EXPECT_EQ(r.mobileGPSData,
              "ProjectStartLocation, LAT:39.9090000,LON:116.3970000,ALT:43.5000000,END ,");

    // A fix that cannot be written keeps the previous text and says so.
    r.service.fix = LocationFix{std::nan(""), 0, 0};
    r.after(5000);
    EXPECT_EQ(r.mobileGPSData,
              "ProjectStartLocation, LAT:39.9090000,LON:116.3970000,ALT:43.5000000,END ,");
    EXPECT_TRUE(r.log->has("[UILog]mobileGPS location read error"));

    r.service.state = LocationStatus::Failed;
    r.after(5000);
    EXPECT_TRUE(r.log->has("Failed"));
    EXPECT_EQ(r.service.starts, 1) << "started once while allowed";
}

TEST(LocationRoutine, OffEverySecondAndStartedWhenAllowedLater) {
    Routine r;
    r.service.allowed = false;
    r.routine.begin();
    r.routine.update();
    EXPECT_EQ(r.mobileGPSData, LocationOffText);
    // start() is called even though location is off.
    EXPECT_EQ(r.service.starts, 1);

    r.service.allowed = true;
    r.service.fix = LocationFix{1.5, 2.5, 3.5};
    // While location is off the wait is 1 s: nothing changes at 999 ms, and at 1000 ms the service
    // is started again and its fix is written in the same update.
    r.after(999);
    EXPECT_EQ(r.mobileGPSData, LocationOffText);
    r.after(1);
    EXPECT_EQ(r.service.starts, 2) << "location allowed later starts the service again";
    EXPECT_EQ(r.mobileGPSData,
              "ProjectStartLocation, LAT:1.5000000,LON:2.5000000,ALT:3.5000000,END ,");

    // Off again: the error text at the next read, then every second.
    r.service.allowed = false;
    // The last read succeeded, so the full 5 s must pass before the switch-off is noticed; from
    // then on 1 s is enough.
    r.after(5000);
    EXPECT_EQ(r.mobileGPSData, LocationOffText);
    r.service.allowed = true;
    r.after(1000);
    EXPECT_EQ(r.service.starts, 3);
}

TEST(LocationRoutine, StopsTheServiceWhenDestroyed) {
    TestLocationService service;
    ManualClock clock;
    std::string text;
    {
        // The inner block ends the routine's life while the service and the text still exist, so
        // the stop count can be read afterwards.
        MobileLocationService routine(text, clock);
        routine.attach(&service);
        routine.begin();
        routine.update();
    }
    EXPECT_EQ(service.stops, 1);
}

}  // namespace
}  // namespace tervalo::location
