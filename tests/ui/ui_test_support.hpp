#pragma once

#include <gtest/gtest.h>

#include "link_harness.hpp"
#include "ui/ui.hpp"

namespace tervalo::ui::testing {

// The interface controller with a device link that is made but not enabled (no sockets): the
// tests set the link's fields the way its threads would and run frames with a manual clock. The
// harness fails a test on a name the element model lacks.
class UiTest : public ::testing::Test {
protected:
    link::testing::BasicLinkHarness<UI> h;
    UI& ui = h.host;
    ElementModel& e = h.host.elements;

    void frame(int64_t ms = 16) {
        h.clock.advanceMs(ms);
        h.queue.drain();
        ui.Update();
        ui.LateUpdate();
    }
    void click(const std::string& name) { e.raise(name, ElementEvent::Click); }
    void press(float x, float y, bool overElement = true) {
        ui.pointerEvent({true, x, y, overElement});
        ui.pointerEvent({false, x, y, overElement});
    }
    void heartbeat(const std::function<void(HeartbeatStatus&)>& edit) {
        h.link->streams().status.update(edit);
    }
    // Bound, a usable card with room, both sensors working, the scanner not saving.
    void ready() {
        h.link->state().deviceBind = 1;
        heartbeat([](HeartbeatStatus& s) {
            s.deviceSensorStatus = 5;
            s.sdCardStatus = 1;
            s.diskSize = 64;
            s.diskUsed = 10;
            s.pcdIsSave = "PCDOK";
        });
    }
    bool shown(const std::string& name) { return e.at(name).display; }
};

}  // namespace tervalo::ui::testing
