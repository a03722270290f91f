/*
 * Keeps a caller's string up to date with the phone's position, or with a text saying there is
 * none. Each update() compares the steady clock with the due time and, once that is reached, runs
 * one step, which starts or restarts the service, writes the text and sets the next due time.
 * Without an attached service no step runs.
 */
#include "location/mobile_location.hpp"

#include <charconv>
#include <cmath>

#include "logging/logger.hpp"

namespace tervalo::location {

namespace {
constexpr int64_t FixWaitMs = 5000;
constexpr int64_t OffWaitMs = 1000;

void appendFixed(std::string& out, double value) {
    char text[64];
    const auto end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 7).ptr;
    out.append(text, end);
}
}  // namespace

std::optional<std::string> fixText(const LocationFix& fix) {
    if (!std::isfinite(fix.latitude) || !std::isfinite(fix.longitude) ||
        !std::isfinite(fix.altitude)) {
        return std::nullopt;
    }
    std::string text = "ProjectStartLocation, LAT:";
    appendFixed(text, fix.latitude);
    text += ",LON:";
    appendFixed(text, fix.longitude);
    text += ",ALT:";
    appendFixed(text, fix.altitude);
    text += ",END ,";
    return text;
}

MobileLocationService::~MobileLocationService() {
    // A service whose first step never came was not started here, so it is left alone.
    if (service_ && initDone_) service_->stop();
}

void MobileLocationService::begin() {
    if (begun_) return;
    begun_ = true;
    nextStepMs_ = clock_.steadyMs();
}

void MobileLocationService::update() {
    if (!begun_ || !service_ || clock_.steadyMs() < nextStepMs_) return;
    step();
}

void MobileLocationService::step() {
    const bool allowed = service_->enabledByUser();
    if (!initDone_) {
        logging::info("[UILog]mobileGPS Service Init");
        initDone_ = true;
        service_->start();
        startedAllowed_ = allowed;
    } else if (allowed && !startedAllowed_) {
        logging::info("[UILog]mobileGPS location enabled, service started again");
        service_->stop();
        service_->start();
        startedAllowed_ = true;
    }
    if (!allowed) {
        // Forgetting the permitted start makes the next allowed step stop and start the service
        // once: allowed, off, allowed gives one restart.
        startedAllowed_ = false;
        target_ = LocationOffText;
        nextStepMs_ = clock_.steadyMs() + OffWaitMs;
        return;
    }
    // The status only goes to the log; the fix is read even after Failed.
    const LocationStatus status = service_->status();
    if (status == LocationStatus::Initialising) {
        logging::info("[UILog]mobileGPS Service Status: Initializing");
    } else if (status == LocationStatus::Failed) {
        logging::warning("[UILog]mobileGPS Service Status: Failed");
    }
    const std::optional<LocationFix> fix = service_->lastFix();
    if (!fix) {
        target_ = NoFixText;
    } else if (const std::optional<std::string> text = fixText(*fix)) {
        target_ = *text;
    } else {
        // The target keeps its previous text here, and the next try comes after the usual wait.
        logging::error("[UILog]mobileGPS location read error: the fix is not a finite number");
    }
    nextStepMs_ = clock_.steadyMs() + FixWaitMs;
}

}  // namespace tervalo::location
