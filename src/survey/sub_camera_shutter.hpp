#pragma once

#include <atomic>
#include <cstdint>

namespace tervalo::survey {

// The sub-camera's shutter during a mapping run: one shot at a time, or continuous shooting in
// which each answer of the scanner ("InsOK", "InsERR") calls for the next shot. A scanner that
// answers at once must not drive shots without limit, so shots keep a minimum interval and
// continuous shooting stops after MaxErrors failures in a row. `ready` is the link's flag that
// the status presentation shows: true when a shot may be taken.
class SubCameraShutter {
public:
    static constexpr int64_t GiveUpMs = 25000;      // a shot with no answer is given up
    static constexpr int64_t MinIntervalMs = 1000;  // between two shots of a continuous run
    static constexpr int MaxErrors = 3;             // "InsERR" in a row that stop shooting

    // What the caller does now: take a shot (a marker at the live pose and "CT"), keeping its
    // position in the run's photo list or not; or tell the user shooting stopped on errors.
    struct Step {
        bool shoot = false;
        bool keepPosition = false;
        bool stoppedOnErrors = false;
    };

    explicit SubCameraShutter(std::atomic<bool>& ready) : instaCTbool_(&ready) {}
    // The flag to read and write from now on (the link's, once there is one).
    void useFlag(std::atomic<bool>& ready) { instaCTbool_ = &ready; }

    // The shutter button during a run; `continuous` is the continuous-shot setting.
    Step press(bool continuous, int64_t nowMs);
    // The scanner's answer to a shot.
    Step answered(bool ok, bool continuous, int64_t nowMs);
    // Every frame during a run: the 25-s rule, and the next continuous shot once due.
    Step tick(bool continuous, int64_t nowMs);
    // A run starts: ready, no answer waiting, no errors counted.
    void reset();

    bool shooting(bool continuous) const { return continuous && !*instaCTbool_; }

private:
    Step shot(int64_t nowMs, bool keep);

    std::atomic<bool>* instaCTbool_;
    int64_t instaWaitTime_ = 0;
    int64_t lastShotMs_ = 0;
    bool nextShotDue_ = false;  // continuous: answered, the next shot waits for the interval
    bool keepNext_ = false;
    int errorsInRow_ = 0;
};

}  // namespace tervalo::survey
