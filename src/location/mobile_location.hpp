#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/clock.hpp"

namespace tervalo::location {

// One fix of the phone's own position: degrees, degrees, metres above the ellipsoid.
struct LocationFix {
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
};

enum class LocationStatus { Initialising, Running, Failed };

// The platform's location service. Called on the main thread only.
class LocationService {
public:
    virtual ~LocationService() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    // Whether the user lets the app use the location (a phone's switch and permission).
    virtual bool enabledByUser() const = 0;
    virtual LocationStatus status() const = 0;
    // The last valid fix; nothing before the first one.
    virtual std::optional<LocationFix> lastFix() const = 0;
};

// The texts the tag payload opens with.
inline constexpr char LocationOffText[] =
    "Error,LocationServiceFailed,PleaseCheckMobilePermission,403,END,";
// Before the first valid fix: the fix's form with "NaN" for each value, which no reader of the
// numbers takes for a position (zeros would be read as a start location off the coast of Africa).
inline constexpr char NoFixText[] = "ProjectStartLocation, LAT:NaN,LON:NaN,ALT:NaN,END ,";
// "ProjectStartLocation, LAT:..,LON:..,ALT:..,END ," with seven decimals and a point, whatever
// the locale: single precision would round a longitude to about 10 m. Nothing when a value is
// not finite.
std::optional<std::string> fixText(const LocationFix& fix);

// The phone location routine: at its first step it logs "mobileGPS Service Init" and starts
// the platform's service; then it keeps `target` (the interface's `mobileGPSData`) as the last
// fix's text every 5 s while the user allows location, and as the error text every 1 s while
// not. The service is started again when location becomes allowed after being off, since a
// start without permission gives no fixes. It stops the service when destroyed.
class MobileLocationService {
public:
    MobileLocationService(std::string& target, const Clock& clock)
        : target_(target), clock_(clock) {}
    ~MobileLocationService();
    MobileLocationService(const MobileLocationService&) = delete;
    MobileLocationService& operator=(const MobileLocationService&) = delete;

    // The platform's service; none: the routine waits for one.
    void attach(LocationService* service) { service_ = service; }
    // Starts the routine (the interface does at start-up); later calls do nothing.
    void begin();
    // Main-thread frame update: runs a step when its wait is over.
    void update();

private:
    void step();

    std::string& target_;
    const Clock& clock_;
    LocationService* service_ = nullptr;
    bool begun_ = false;
    bool initDone_ = false;
    // The service was started while location was allowed.
    bool startedAllowed_ = false;
    int64_t nextStepMs_ = 0;
};

}  // namespace tervalo::location
