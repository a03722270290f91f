/*
 * Checks when the sub-camera shutter fires, for single shots and for continuous shooting. Presses,
 * scanner answers and frame ticks each return a Step, and ShutterRun turns the steps into a string
 * of letters that a case compares as a whole. The caller passes in the time and the mode with each
 * call, so long waits cost nothing. The ready flag is shared with the shutter and shows whether it
 * is idle at the end.
 */
#include "survey/sub_camera_shutter.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace tervalo::survey {
namespace {

using Shutter = SubCameraShutter;

// What a sequence of presses, answers and frames made the shutter do: "K" a shot whose
// position is kept, "M" a shot that leaves only a marker, "S" shooting stopped on errors.
struct ShutterRun {
    // Declared before the shutter, which is built from it; members are initialised in the order of
    // declaration.
    std::atomic<bool> ready{true};
    Shutter shutter{ready};
    std::string shots;

    void record(Shutter::Step s) {
        // The letter describes the shot being called for, and a step without a shot adds nothing,
        // so ignored presses and idle frames leave no trace.
        if (s.shoot) shots += s.keepPosition ? "K" : "M";
        if (s.stoppedOnErrors) shots += "S";
    }
};

TEST(SubCameraShutter, SingleAndContinuousShots) {
    struct Case {
        const char* name;
        bool continuous;
        std::function<void(ShutterRun&)> steps;
        std::string expected;
        bool readyAfter;
    };
    const Case cases[] = {
        {"single: a second press before the answer does nothing", false,
         [](ShutterRun& r) {
             r.record(r.shutter.press(false, 0));
             r.record(r.shutter.press(false, 500));
         },
         "K", false},
        {"single: the answer makes it ready again", false,
         [](ShutterRun& r) {
             r.record(r.shutter.press(false, 0));
             r.record(r.shutter.answered(true, false, 300));
             r.record(r.shutter.press(false, 400));
         },
         "KK", false},
        {"single: no answer for 25 s gives the shot up", false,
         [](ShutterRun& r) {
             // The steps lie on both sides of the limit, yet only one more shot is expected: the
             // press that fires makes the shutter busy again.
             r.record(r.shutter.press(false, 0));
             r.record(r.shutter.tick(false, Shutter::GiveUpMs));
             r.record(r.shutter.press(false, Shutter::GiveUpMs));
             r.record(r.shutter.tick(false, Shutter::GiveUpMs + 1));
             r.record(r.shutter.press(false, Shutter::GiveUpMs + 1));
         },
         "KK", false},
        {"continuous: each answer calls the next shot, a press stops it", true,
         [](ShutterRun& r) {
             r.record(r.shutter.press(true, 0));
             r.record(r.shutter.answered(true, true, 1500));
             r.record(r.shutter.answered(true, true, 3000));
             r.record(r.shutter.press(true, 3100));
             r.record(r.shutter.answered(true, true, 3200));  // late: asks for nothing
             r.record(r.shutter.tick(true, 40000));
         },
         "KKK", true},
        {"continuous: a failed shot leaves only a marker", true,
         [](ShutterRun& r) {
             // The failed answer at 1500 turns the shot it calls for into a marker; the good
             // answer at 3000 brings back a kept position, hence KMK.
             r.record(r.shutter.press(true, 0));
             r.record(r.shutter.answered(false, true, 1500));
             r.record(r.shutter.answered(true, true, 3000));
         },
         "KMK", false},
        {"continuous: a silent scanner still gets a shot every 25 s", true,
         [](ShutterRun& r) {
             r.record(r.shutter.press(true, 0));
             // With the 25 s limit and a frame each second, the limit is first exceeded at 26000
             // and then at 52000. With the press at 0 that makes three shots, and the loop ends at
             // 75000, before a fourth is due.
             for (int64_t t = 1000; t <= 3 * Shutter::GiveUpMs + 3; t += 1000) {
                 r.record(r.shutter.tick(true, t));
             }
         },
         "KKK", false},
        {"continuous: an answer at once waits for the minimum interval", true,
         [](ShutterRun& r) {
             r.record(r.shutter.press(true, 0));
             r.record(r.shutter.answered(true, true, 10));
             r.record(r.shutter.tick(true, Shutter::MinIntervalMs - 1));
             r.record(r.shutter.tick(true, Shutter::MinIntervalMs));
             r.record(r.shutter.tick(true, Shutter::MinIntervalMs + 1));
         },
         "KK", false},
        {"continuous: errors in a row stop the shooting", true,
         [](ShutterRun& r) {
             r.record(r.shutter.press(true, 0));
             int64_t t = 0;
             // Each round is one failed answer and 1.6 s of frames, enough for the next shot to
             // come. The first two errors each lead to a marker, the third stops the shooting, and
             // the seven rounds after it add nothing.
             for (int i = 0; i < 10; ++i) {
                 t += 5;
                 r.record(r.shutter.answered(false, true, t));
                 for (int f = 0; f < 100; ++f) r.record(r.shutter.tick(true, t += 16));
             }
         },
         "KMMS", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShutterRun r;
        c.steps(r);
        EXPECT_EQ(r.shots, c.expected);
        EXPECT_EQ(r.ready.load(), c.readyAfter);
    }
}

TEST(SubCameraShutter, ShotsPerMinuteAreBoundedWhateverTheScannerAnswers) {
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "InsOK" : "InsERR");
        ShutterRun r;
        r.record(r.shutter.press(true, 0));
        for (int64_t t = 1; t <= 60000; ++t) {
            // The scanner answers every shot within a millisecond.
            const size_t before = r.shots.size();
            r.record(r.shutter.tick(true, t));
            if (r.shots.size() > before) r.record(r.shutter.answered(ok, true, t));
        }
        // The quotient counts the intervals in the minute and the shot at 0 adds one. The bound is
        // on the length of the string, so an S for stopping on errors counts as well.
        EXPECT_LE(r.shots.size(), size_t(60000 / Shutter::MinIntervalMs + 2));
    }
}

}  // namespace
}  // namespace tervalo::survey
