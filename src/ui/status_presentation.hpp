#pragma once

#include <cstdint>
#include <string>

#include "link/heartbeat.hpp"
#include "link/link_host.hpp"
#include "ui/alert_box.hpp"
#include "ui/screen_context.hpp"

namespace tervalo::link {
class PointCloudRenderer;
}

namespace tervalo::ui {

// What the live viewer shows of the scanner: the indicators the link sets through its host
// calls, and the heartbeat, GNSS, storage and drop counts recomputed every frame. The element
// model holds what is shown; this keeps only what a frame derives its texts from.
class StatusPresentation {
public:
    StatusPresentation(const ScreenContext& screen, link::LinkHost& host,
                       link::PointCloudRenderer* const& link, AlertBox& alerts)
        : screen_(screen), host_(host), link_(link), alerts_(alerts) {}

    // The launch state of the indicators.
    void addElements();
    // The phone-storage rows refresh 2 s from now.
    void restartStorageTimer() { storageCheckMs_ = screen_.clock.steadyMs(); }

    // The link's indicator calls.
    void lidarStatusStandby();
    void lidarStatusStop();
    void deviceBindLogoChangeCon();
    void deviceBindLogoChangeYello();
    void deviceBindLogoChangeDiscon();
    void sdSizeFullAlert();
    void lostLinkAlert(bool visible, const std::string& countdown);
    void scannerStorage(const std::string& icon, float low, float high, const std::string& title);
    void deviceIdentity(const std::string& name, const std::string& firmware);
    void deviceFigure(const std::string& objectName) { deviceFigure_ = objectName; }
    void firmwareNeedsUpdate() { firmwareTip_ = true; }
    void dismissFirmwareTip();

    // Every frame while a link exists: the points shown beside the live ones (a loaded saved
    // run) and whether the side bar or the HUD took the photo button away.
    void present(long long savedRunPoints, bool photoButtonTakenAway);

    // The device as the link last named it ("Unknown Device" while none is bound) and its
    // firmware label.
    const std::string& deviceName() const { return deviceName_; }
    const std::string& firmwareLabel() const { return firmwareLabel_; }
    // The third-person camera's device figure ("Orbisk", "kestra", "nullObject").
    const std::string& deviceFigure() const { return deviceFigure_; }

private:
    enum class Indicator { OnNetwork, OffNetwork, Bound, Binding, Unbound };
    void showIndicator(Indicator indicator);
    void freeCardClearsAlert(const HeartbeatStatus& s);
    void presentCardAndBinding(const HeartbeatStatus& s, bool bound);
    void presentPointCount(long long savedRunPoints);
    void presentTemperature(const HeartbeatStatus& s);
    void presentPhoneStorage();
    void hideCardAlert();
    void presentFirmwareTip();
    void alertCardRemoved(bool bound);
    void presentSubCamera(const HeartbeatStatus& s, bool photoButtonTakenAway);
    void presentDeviceIdentity();
    void presentSensors(const HeartbeatStatus& s);
    void presentGnss(const std::string& sentence);
    void presentLinkDrops();
    void alertSilentHeartbeat();

    const ScreenContext screen_;
    link::LinkHost& host_;
    link::PointCloudRenderer* const& link_;
    AlertBox& alerts_;
    bool cardAlert_ = false;                  // the card-full alert is up
    int64_t storageCheckMs_ = INT64_MIN / 2;  // the last phone-storage refresh (steady ms)
    std::string deviceName_ = "Unknown Device";
    std::string firmwareLabel_ = "N/A";
    std::string deviceFigure_ = "nullObject";
    bool firmwareTip_ = false;
    bool heartbeatSilent_ = false;     // the silent heartbeat's alert was shown
    std::string lostLinkSecondsLeft_;  // the lost-link countdown's seconds; empty: none runs
};

}  // namespace tervalo::ui
