// Device status presentation: what the live viewer shows of the scanner's heartbeat, its
// replies and its GNSS stream, of the phone's own storage and of what the link had to drop.
#include "ui/status_presentation.hpp"

#include <cmath>
#include <cstdio>

#include "link/gga.hpp"
#include "link/point_cloud_renderer.hpp"
#include "logging/logger.hpp"
#include "ui/element_names.hpp"
#include "ui/texts.hpp"

namespace tervalo::ui {

namespace {

// Packed as red, green, blue and alpha from the high byte down: Amber is ff, b3, 00 with alpha ff,
// so all three are fully opaque.
constexpr uint32_t Green = 0x00ff00ff, Red = 0xff0000ff, Amber = 0xffb300ff;

// Rounds to one decimal: 1.46 gives "1.5". snprintf is bounded by the size of the buffer, so a
// huge value would be cut off rather than written past its end.
std::string oneDecimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// One look of the two indicators: the Wi-Fi icon of the top bar with the side bar's network
// row, and the bind dot with the side bar's bind row.
struct IndicatorLook {
    // The image path comes first, then the element that receives it. With three const char* in a
    // row, two swapped entries would still compile. The colour applies to the status text, not to
    // the icon.
    const char* icon;
    const char* iconElement;
    const char* statusElement;
    Bilingual status;
    uint32_t colour;
};

}  // namespace

// The icons are those of the OffNetwork and Unbound looks, but the status rows beside them get no
// text here; showIndicator writes those at the link's first call. The bar's range and dashes stand
// until scannerStorage replaces them.
void StatusPresentation::addElements() {
    ElementModel& e = screen_.elements;
    e.at(el::topr2).backgroundImage = "icon/NO_WIFI";
    e.at(el::topl1).backgroundImage = "icon/deviceStatusPoint_red";
    e.at(el::viewersdstatus).backgroundImage = "icon/sdstorage_red";
    e.at(el::viewersdstorageprogressbar).high = 10;
    e.at(el::viewersdstorageprogressbar).text = "--- G / --- G";
}

// Each look is a constant row, so one call sets icon, text and colour together and they cannot
// disagree. Bound and Binding differ in the dot alone: both say Connected in green. Unbound is the
// last branch of the choice below, so an indicator added to the enum without a branch of its own
// would show as Unbound.
void StatusPresentation::showIndicator(Indicator indicator) {
    static constexpr IndicatorLook Wifi{"icon/WIFI", el::topr2, el::viewersidebarwlanstatus,
                                        text::Connected, Green};
    static constexpr IndicatorLook NoWifi{"icon/NO_WIFI", el::topr2, el::viewersidebarwlanstatus,
                                          text::Disconnected, Red};
    static constexpr IndicatorLook Bound{"icon/deviceStatusPoint_green", el::topl1,
                                         el::viewersidebarbindstatus, text::Connected, Green};
    static constexpr IndicatorLook Binding{"icon/deviceStatusPoint_yellow", el::topl1,
                                           el::viewersidebarbindstatus, text::Connected, Green};
    static constexpr IndicatorLook Unbound{"icon/deviceStatusPoint_red", el::topl1,
                                           el::viewersidebarbindstatus, text::Disconnected, Red};
    const IndicatorLook& look = indicator == Indicator::OnNetwork    ? Wifi
                                : indicator == Indicator::OffNetwork ? NoWifi
                                : indicator == Indicator::Bound      ? Bound
                                : indicator == Indicator::Binding    ? Binding
                                                                     : Unbound;
    ElementModel& e = screen_.elements;
    e.setBackgroundImage(look.iconElement, look.icon);
    // Translated in the language of the moment. present() does not rewrite these two rows and
    // ElementTexts has no entry for them, so they keep their wording until the next indicator
    // call.
    e.setText(look.statusElement, screen_.tr(look.status));
    e.setColour(look.statusElement, look.colour);
}

void StatusPresentation::lidarStatusStandby() { showIndicator(Indicator::OnNetwork); }

void StatusPresentation::lidarStatusStop() { showIndicator(Indicator::OffNetwork); }

void StatusPresentation::deviceBindLogoChangeCon() { showIndicator(Indicator::Bound); }

void StatusPresentation::deviceBindLogoChangeYello() { showIndicator(Indicator::Binding); }

// An unbound scanner's sensors are unknown, so their labels are blanked at once. presentSensors
// writes the same two labels from the last heartbeat whenever present() runs.
void StatusPresentation::deviceBindLogoChangeDiscon() {
    showIndicator(Indicator::Unbound);
    for (const char* label : {el::viewerstatuslidarlabel, el::viewerstatuscameralabel}) {
        screen_.elements.setText(label, "---");
        screen_.elements.setColour(label, Red);
    }
}

void StatusPresentation::sdSizeFullAlert() {
    if (cardAlert_) return;
    // Held: the per-frame update hides it once the card has room again.
    alerts_.hold(text::StorageFull);
    cardAlert_ = true;
    // Within this class freeCardClearsAlert is what opens this gate again, once a heartbeat shows
    // enough room.
    host_.gates.sdCardAvil = false;
    // link_ is a reference to the owner's pointer, so this tests whether a link exists now, not
    // whether one existed at construction.
    if (link_) link_->commands().killProcess();
}

// Shown with "12", the label and the kept copy both become "12". Shown with an empty countdown,
// the earlier seconds stay in both. Hidden, the copy is cleared whatever countdown is passed, and
// the next presentCardAndBinding stops putting the countdown in the top bar.
void StatusPresentation::lostLinkAlert(bool visible, const std::string& countdown) {
    screen_.elements.setDisplay(el::viewermappingalertvisualelement, visible);
    if (!countdown.empty()) screen_.elements.setText(el::viewermappingtimecountlabel, countdown);
    if (!visible) lostLinkSecondsLeft_.clear();
    if (visible && !countdown.empty()) lostLinkSecondsLeft_ = countdown;
}

// No step of present() touches the card icon or this bar, so they show the figures of the last
// call until another one comes. The bar's fields are set inside one change() call.
void StatusPresentation::scannerStorage(const std::string& icon, float low, float high,
                                        const std::string& title) {
    screen_.elements.setBackgroundImage(el::viewersdstatus, icon);
    screen_.elements.change(el::viewersdstorageprogressbar, [&](Element& e) {
        e.low = low;
        e.high = high;
        e.value = low;
        e.text = title;
    });
}

// Only stored here; the labels follow when presentDeviceIdentity next runs.
void StatusPresentation::deviceIdentity(const std::string& name, const std::string& firmware) {
    deviceName_ = name;
    firmwareLabel_ = firmware;
}

// The flag has to go as well as the element: presentFirmwareTip would show the tip again in the
// next frame while it is set.
void StatusPresentation::dismissFirmwareTip() {
    firmwareTip_ = false;
    screen_.elements.setDisplay(el::devicefirmwareupdatetip, false);
}

// Needs a link: the steps dereference link_ without testing it. The heartbeat is copied once, so
// the steps that take it work from the same values even if a newer one arrives meanwhile. The
// order matters for the link label: presentCardAndBinding writes it first and alertSilentHeartbeat
// may then overwrite it, so "Status unknown" wins over both "Connected" and the countdown.
void StatusPresentation::present(long long savedRunPoints, bool photoButtonTakenAway) {
    const HeartbeatStatus s = link_->streams().status.get();
    const bool bound = link_->state().deviceBind == 1;
    freeCardClearsAlert(s);
    presentCardAndBinding(s, bound);
    alertSilentHeartbeat();
    presentPointCount(savedRunPoints);
    presentTemperature(s);
    presentPhoneStorage();
    hideCardAlert();
    presentFirmwareTip();
    alertCardRemoved(bound);
    presentSubCamera(s, photoButtonTakenAway);
    presentDeviceIdentity();
    presentSensors(s);
    presentGnss(link_->streams().receveGPSString.get());
    presentLinkDrops();
}

// A gigabyte free makes the card usable again.
void StatusPresentation::freeCardClearsAlert(const HeartbeatStatus& s) {
    // Size 64 with 63 used leaves 1 and opens the gate; with 63.5 used nothing happens. Too little
    // room does not close the gate here: that is left to sdSizeFullAlert.
    if (s.diskSize - s.diskUsed >= 1) {
        host_.gates.sdCardAvil = true;
        cardAlert_ = false;
    }
}

void StatusPresentation::presentCardAndBinding(const HeartbeatStatus& s, bool bound) {
    ElementModel& e = screen_.elements;
    // True for odd whole codes: 3 leaves 1, while 2 leaves 0 and 2.5 leaves 0.5. A negative code
    // fails too, since fmod keeps the sign and -1 leaves -1.
    const bool cardOdd = std::fmod(s.sdCardStatus, 2.0f) == 1.0f;
    // A card that reports nothing used counts as not working, even with an odd code.
    const bool sdWorks = bound && cardOdd && s.diskUsed != 0;
    e.setText(el::viewerstatussdlabel, sdWorks ? screen_.tr(text::Work) : "---");
    e.setColour(el::viewerstatussdlabel, sdWorks ? Green : Red);
    // deviceBind is tested for 1 and for 0 separately; any other value leaves the label as the
    // last frame wrote it.
    if (link_->state().deviceBind == 1) {
        e.setText(el::wlanstatus, screen_.tr(text::Connected));
        e.setColour(el::wlanstatus, Green);
    } else if (link_->state().deviceBind == 0) {
        e.setText(el::wlanstatus, screen_.tr(text::LinkDisconnected));
        e.setColour(el::wlanstatus, Red);
    }
    // The top bar says that the countdown runs, not "Connected", until the link is back.
    if (!lostLinkSecondsLeft_.empty()) {
        // With "12" kept by lostLinkAlert this reads "Link lost, ends in 12 s". It must come after
        // the bound and unbound branches, which write the same label.
        e.setText(el::wlanstatus,
                  screen_.tr(text::LinkLostCountdown) + lostLinkSecondsLeft_ + " s");
        e.setColour(el::wlanstatus, Amber);
    }
    // The mesh network's SSID and password rows only while bound.
    e.setDisplay(el::viewersidebarmeshwifissidvisualelement, bound);
    e.setDisplay(el::viewersidebarmeshwifipwdvisualelement, bound);
}

// Bound with a silent heartbeat: the user is told once, and the bind row says that the
// scanner's state is unknown until a heartbeat is read again.
void StatusPresentation::alertSilentHeartbeat() {
    const bool silent = link_->supervisor().heartbeatSilent();
    if (silent) {
        // Repeated in each silent frame, because presentCardAndBinding has just written its own
        // text to this label.
        screen_.elements.setText(el::wlanstatus, screen_.tr(text::StatusUnknown));
        screen_.elements.setColour(el::wlanstatus, Amber);
    }
    // heartbeatSilent_ still holds the previous frame's answer here, so the alert appears in the
    // frame where the silence begins, and again only after a heartbeat has come back and been lost
    // anew.
    if (silent && !heartbeatSilent_) alerts_.show(text::HeartbeatSilent, 5);
    heartbeatSilent_ = silent;
}

// The live points and those of a loaded saved run.
void StatusPresentation::presentPointCount(long long savedRunPoints) {
    // Both terms are long long, so the sum is a signed 64-bit one whatever type PointCount()
    // returns.
    screen_.elements.setText(
        el::pointCount, std::to_string(static_cast<long long>(link_->view().liveMesh.PointCount()) +
                                       savedRunPoints));
}

void StatusPresentation::presentTemperature(const HeartbeatStatus& s) {
    const float t = s.deviceCPUTemperature;
    // A negative temperature leaves the last figure and colour standing, whereas 0 is shown as
    // "---" in red.
    if (t < 0) return;
    // The limits are tested on the unrounded value, the label shows the rounded one: 75 is green,
    // 75.4 is amber but still reads "75", and 80.4 is red and reads "80".
    const uint32_t colour = t == 0 ? Red : t <= 75 ? Green : t <= 80 ? Amber : Red;
    ElementModel& e = screen_.elements;
    e.setText(el::viewercputemperaturelabel, t == 0 ? "---" : std::to_string(std::lround(t)));
    e.setColour(el::viewercputemperaturelabel, colour);
    e.setColour(el::viewercpulabel1, colour);
}

// Every 2 s: below 300 MB free the point record stops growing.
void StatusPresentation::presentPhoneStorage() {
    const int64_t now = screen_.clock.steadyMs();
    const int64_t total = link_->supervisor().mobileStorageTotal;
    const int64_t used = link_->supervisor().mobileStorageUsed;
    // storageCheckMs_ starts at INT64_MIN / 2, so the first frame passes the time test and the
    // subtraction does not overflow. While the total is unknown (0 or less) the method returns
    // without restarting the timer, so it tries again in the next frame.
    if (now - storageCheckMs_ <= 2000 || total <= 0) return;
    ElementModel& e = screen_.elements;
    // The sizes are in MB: 128000 total with 127750 used leaves 250, which is full; exactly 300
    // left is not.
    const bool full = total - used < 300;
    // Dividing by 1024.0 keeps the fraction: 127750 MB is shown as "124.8 G".
    e.setText(el::viewerstatususedstoragelabel, oneDecimal(used / 1024.0) + " G");
    e.setText(el::viewerstatustotalstoragelabel, oneDecimal(total / 1024.0) + " G");
    for (const char* label : {el::viewerstatususedstoragelabel, el::viewerstatustotalstoragelabel,
                              el::viewerstatusstrongslashlabel}) {
        e.setColour(label, full ? Red : Green);
    }
    // Compared before the flag is overwritten below, so the log gets one line for each change and
    // not one every 2 s.
    if (full != link_->streams().mobileSpaceIsFull) {
        logging::info(std::string("[UILog] phone storage ") +
                      (full ? "below 300 MB free: points are no longer recorded"
                            : "free again: points are recorded"));
    }
    link_->streams().mobileSpaceIsFull = full;
    storageCheckMs_ = now;
}

void StatusPresentation::hideCardAlert() {
    if (!cardAlert_) return;
    alerts_.hideAfter(2);
    cardAlert_ = false;
}

void StatusPresentation::presentFirmwareTip() {
    if (!firmwareTip_) return;
    const std::optional<Version>& newest = host_.gates.deviceFirmwareUpdateVersionNum;
    // Without a known version an empty value is passed for the placeholder. If the translation
    // comes back empty, the label keeps its earlier text and the tip is still shown.
    const std::string label = screen_.tr(text::FirmwareAvailable, newest ? newest->toString() : "");
    if (!label.empty()) screen_.elements.setText(el::devicefirmwareupdatelabel, label);
    screen_.elements.setDisplay(el::devicefirmwareupdatetip, true);
}

// The card was pulled out while bound.
void StatusPresentation::alertCardRemoved(bool bound) {
    // An ejection reported while unbound is not cleared, so it waits and is announced once the
    // scanner is bound. Clearing it after the alert keeps one report from alerting in every frame.
    if (!host_.reported.isSDCardEject || !bound) return;
    alerts_.show(text::CardRemoved, 2);
    cardAlert_ = true;
    host_.reported.isSDCardEject = false;
}

void StatusPresentation::presentSubCamera(const HeartbeatStatus& s, bool photoButtonTakenAway) {
    ElementModel& e = screen_.elements;
    const bool subCamera = s.insta360Status == 1;
    e.setOpacity(el::viewertopbarsubcamstatus, subCamera ? 1 : 0);
    // The sub-camera's record button: its layout shows it only while it is enabled.
    e.setEnabled(el::subcamrecbtn, subCamera);
    // The button needs all three: a sub-camera, a running scan and nothing that has taken it away.
    // Its icon is set below even while it is hidden, so it is right when the button appears.
    e.setDisplay(el::setcontrolpoint, subCamera && host_.run.isPlaying && !photoButtonTakenAway);
    e.setBackgroundImage(el::setcontrolpoint,
                         link_->replies().instaCTbool ? "icon/instaWorking" : "icon/instaWaiting");
    // Replaces the whole class list, so the two heights never add up; any other class put on this
    // tab would be lost in the next frame.
    e.change(el::viewersidebarconnecttab,
             [&](Element& tab) { tab.classes = {subCamera ? "height160" : "height130"}; });
    e.setDisplay(el::viewersidebarsettingscamerasection, subCamera);
    e.setDisplay(el::viewersidebarsettingscontinueshotelement, subCamera);
    // Depends on the RTK status alone, not on the sub-camera. presentGnss keeps setting this icon
    // while it is transparent.
    e.setOpacity(el::viewertopbarrtkstatus, link_->streams().rtkStatus ? 1 : 0);
}

void StatusPresentation::presentDeviceIdentity() {
    ElementModel& e = screen_.elements;
    e.setText(el::viewersidebardeviceinfo, link_->supervisor().IPSSID);
    // The stored name stays English and is translated only for display. The comparison is by text,
    // so the initial value of deviceName_ and NoDevice.en must remain identical, or the Chinese
    // interface would show the English words.
    const std::string name = screen_.language.chinese() && deviceName_ == text::NoDevice.en
                                 ? text::NoDevice.zh
                                 : deviceName_;
    e.setText(el::viewerdevicename, name);
    e.setText(el::viewersidebarmodelname, name);
    e.setText(el::viewersidebarfirmwareversion, firmwareLabel_);
}

// The sensor code names which of the lidar and the camera work.
void StatusPresentation::presentSensors(const HeartbeatStatus& s) {
    const int code = static_cast<int>(s.deviceSensorStatus);
    // A fractional code matches nothing: 3.5 is cut to 3, which differs from 3.5, so neither
    // sensor counts as working.
    const bool whole = static_cast<float>(code) == s.deviceSensorStatus;
    const bool lidar =
        whole && (code == 3 || code == 4 || code == 9 || code == 10 || code == 5 || code == 11);
    const bool camera = whole && (code == 2 || code == 8 || code == 17 || code == 5 || code == 11);
    // Codes 5 and 11 stand in both lists, so only they open this gate. Code 3 shows the lidar at
    // work, the camera as "---", and leaves the gate closed.
    host_.gates.deviceSensorWorkBool = lidar && camera;
    ElementModel& e = screen_.elements;
    const std::string work = screen_.tr(text::Work);
    e.setText(el::viewerstatuslidarlabel, lidar ? work : "---");
    e.setColour(el::viewerstatuslidarlabel, lidar ? Green : Red);
    e.setText(el::viewerstatuscameralabel, camera ? work : "---");
    e.setColour(el::viewerstatuscameralabel, camera ? Green : Red);
}

void StatusPresentation::presentGnss(const std::string& sentence) {
    ElementModel& e = screen_.elements;
    // No sentence clears the raw text only; the position rows keep their last values, as they do
    // below when the sentence cannot be parsed.
    if (sentence.empty()) {
        e.setText(el::gpsmsg, "");
        return;
    }
    e.setText(el::gpsmsg, sentence);
    const std::optional<link::GgaSentence> g = link::parseGga(sentence);
    if (!g) return;
    // The quality digits are those of the GGA sentence: 0 no fix, 1 and 2 plain and differential,
    // 5 RTK float, 4 RTK fixed. Another digit leaves the label and icon of the previous sentence.
    if (g->quality == "0") {
        e.setBackgroundImage(el::viewertopbarrtkstatus, "icon/gpsnone");
        for (const char* label :
             {el::viewerrtkstatuslatitudelabel, el::viewerrtkstatuslongitudelabel,
              el::viewerrtkstatusnumsvlabel, el::viewerrtkstatusaltitudelabel,
              el::viewerrtkstatusqualitylabel}) {
            e.setText(label, "---");
        }
    } else if (g->quality == "1" || g->quality == "2") {
        e.setText(el::viewerrtkstatusqualitylabel, screen_.tr(text::GnssMetre));
        e.setBackgroundImage(el::viewertopbarrtkstatus, "icon/gpsweak");
    } else if (g->quality == "5") {
        e.setText(el::viewerrtkstatusqualitylabel, screen_.tr(text::GnssDecimetre));
        e.setBackgroundImage(el::viewertopbarrtkstatus, "icon/gpssoso");
    } else if (g->quality == "4") {
        e.setText(el::viewerrtkstatusqualitylabel, screen_.tr(text::GnssCentimetre));
        e.setBackgroundImage(el::viewertopbarrtkstatus, "icon/gpsstrong");
    }
    // With either coordinate absent the satellites and altitude are not written either, so the
    // dashes set for quality "0" remain.
    if (!g->latitudeDegrees || !g->longitudeDegrees) return;
    // Southern latitudes and western longitudes are negative.
    const double latitude = g->northSouth == "S" ? -*g->latitudeDegrees : *g->latitudeDegrees;
    const double longitude = g->eastWest == "W" ? -*g->longitudeDegrees : *g->longitudeDegrees;
    char text[32];
    // Six decimals of a degree of latitude are about 0.1 m.
    std::snprintf(text, sizeof text, "%.6f", latitude);
    e.setText(el::viewerrtkstatuslatitudelabel, text);
    std::snprintf(text, sizeof text, "%.6f", longitude);
    e.setText(el::viewerrtkstatuslongitudelabel, text);
    e.setText(el::viewerrtkstatusnumsvlabel, g->satellites);
    e.setText(el::viewerrtkstatusaltitudelabel, g->altitude);
}

// What the link had to drop is shown, never dropped silently: datagrams refused for their
// sender, points and operations dropped because the view fell behind, points that could not
// be recorded.
void StatusPresentation::presentLinkDrops() {
    // Built anew in every frame. With no drops it stays empty and the label is cleared.
    std::string drops;
    // A count of 0 adds no line, and the break goes before each line but the first. Counts of 3,
    // 0, 12 and 0 give "3 datagrams from other senders ignored", then "12 points not recorded".
    // The texts begin with their own space.
    const auto note = [&](uint64_t n, const Bilingual& what) {
        if (n == 0) return;
        if (!drops.empty()) drops += "\n";
        drops += std::to_string(n) + screen_.tr(what);
    };
    note(link_->streams().rejectedSenders(), text::RejectedSenders);
    note(link_->view().handOver.dropped(), text::PointsNotShown);
    note(link_->streams().pointCounters().records.recordsLost.load(), text::PointsNotRecorded);
    note(link_->mainThreadDropped(), text::UpdatesDropped);
    screen_.elements.setText(el::viewerlinkdropslabel, drops);
}

}  // namespace tervalo::ui
