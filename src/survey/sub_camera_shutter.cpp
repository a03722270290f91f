#include "survey/sub_camera_shutter.hpp"

namespace tervalo::survey {

SubCameraShutter::Step SubCameraShutter::shot(int64_t nowMs, bool keep) {
    lastShotMs_ = nowMs;
    nextShotDue_ = false;
    return {true, keep, false};
}

SubCameraShutter::Step SubCameraShutter::press(bool continuous, int64_t nowMs) {
    if (*instaCTbool_) {
        *instaCTbool_ = false;
        instaWaitTime_ = nowMs;
        errorsInRow_ = 0;
        return shot(nowMs, true);
    }
    if (!continuous) return {};  // a single shot is pending
    *instaCTbool_ = true;        // continuous shooting stops
    instaWaitTime_ = nowMs;
    nextShotDue_ = false;
    return {};
}

SubCameraShutter::Step SubCameraShutter::answered(bool ok, bool continuous, int64_t nowMs) {
    if (!continuous) {
        *instaCTbool_ = true;
        return {};
    }
    if (*instaCTbool_) return {};  // shooting was stopped; a late answer asks for nothing
    errorsInRow_ = ok ? 0 : errorsInRow_ + 1;
    if (errorsInRow_ >= MaxErrors) {
        *instaCTbool_ = true;
        instaWaitTime_ = nowMs;
        nextShotDue_ = false;
        return {false, false, true};
    }
    nextShotDue_ = true;
    keepNext_ = ok;
    return tick(continuous, nowMs);
}

SubCameraShutter::Step SubCameraShutter::tick(bool continuous, int64_t nowMs) {
    if (*instaCTbool_) return {};
    if (!continuous) {
        if (nowMs - instaWaitTime_ > GiveUpMs) *instaCTbool_ = true;
        return {};
    }
    if (nextShotDue_ && nowMs - lastShotMs_ >= MinIntervalMs) return shot(nowMs, keepNext_);
    // A shot the scanner never answered: the next one, so that shooting does not stall.
    if (!nextShotDue_ && nowMs - lastShotMs_ > GiveUpMs) {
        instaWaitTime_ = nowMs;
        return shot(nowMs, true);
    }
    return {};
}

void SubCameraShutter::reset() {
    *instaCTbool_ = true;
    nextShotDue_ = false;
    errorsInRow_ = 0;
}

}  // namespace tervalo::survey
