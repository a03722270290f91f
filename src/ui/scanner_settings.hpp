#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "link/link_host.hpp"
#include "ui/alert_box.hpp"
#include "ui/screen_context.hpp"

namespace tervalo::link {
class PointCloudRenderer;
}

namespace tervalo::ui {

// The scan mode chosen ("0" outdoor, "1" normal, "2" degenerate), and a change the scanner has
// not confirmed yet: when the selector last blinked and when the change was asked (steady ms).
struct ScanModeChoice {
    std::string chosen = "0";
    bool pending = false;
    int64_t blinkMs = 0, requestedMs = 0;
};

// The settings the scanner keeps: its scan mode, chosen in the side bar and confirmed by the
// heartbeat, and the mesh network it joins.
class ScannerSettings {
public:
    ScannerSettings(const ScreenContext& screen, link::LinkHost& host,
                    link::PointCloudRenderer* const& link, AlertBox& alerts)
        : screen_(screen), host_(host), link_(link), alerts_(alerts) {}

    void addHandlers();
    // A mode chosen in the side bar: asked of the scanner unless a run, a save or another
    // change is in progress, or the firmware does not offer it.
    void scanModeChoice(const std::string& mode);
    // Every frame while a link exists: the mode the scanner reports.
    void superviseScanMode();
    // The scan-mode selector blinks once a second from now while a change is pending.
    void restartScanModeBlink() { scanMode.blinkMs = screen_.clock.steadyMs(); }
    void meshEnter();
    void meshExit();

    ScanModeChoice scanMode;

private:
    void blinkUntilConfirmed(const std::optional<std::string>& mode);
    void followReportedMode(const std::optional<std::string>& mode);

    const ScreenContext screen_;
    link::LinkHost& host_;
    link::PointCloudRenderer* const& link_;
    AlertBox& alerts_;
};

}  // namespace tervalo::ui
