// The settings the scanner keeps: its scan mode, chosen in the side bar and confirmed by the
// heartbeat, and the mesh network it joins.
#include "ui/scanner_settings.hpp"

#include "link/point_cloud_renderer.hpp"
#include "ui/element_names.hpp"
#include "ui/texts.hpp"

namespace tervalo::ui {

namespace {
// The oldest firmware that offers the degenerate scan mode.
const Version DegenerateModeFirmware = *Version::parse("0.0.14");

// The highlight of the scan-mode selector and the top bar's label for a mode.
struct ScanModeView {
    const char* mode;
    float right;
    Bilingual label;
};
constexpr ScanModeView ScanModes[] = {
    {"0", 37, text::OutdoorMode},
    {"1", 20, text::NormalMode},
    {"2", 3, text::DegenerateMode},
};
const ScanModeView* scanModeView(const std::string& mode) {
    for (const ScanModeView& v : ScanModes) {
        if (mode == v.mode) return &v;
    }
    return nullptr;
}
// The reported mode as a choice; nothing for a value other than 0, 1 or 2.
std::optional<std::string> reportedMode(float deviceScanMode) {
    if (deviceScanMode == 0) return "0";
    if (deviceScanMode == 1) return "1";
    if (deviceScanMode == 2) return "2";
    return std::nullopt;
}

}  // namespace

void ScannerSettings::addHandlers() {
    ElementModel& elements = screen_.elements;
    auto click = [&elements](const char* name, std::function<void()> handler) {
        elements.on(name, ElementEvent::Click, std::move(handler));
    };
    click(el::viewersidebarscanmodein, [this] { scanModeChoice("1"); });
    click(el::viewersidebarscanmodeout, [this] { scanModeChoice("0"); });
    click(el::viewersidebarscanmodede, [this] { scanModeChoice("2"); });
    click(el::viewersidebarmeshenterbtn, [this] { meshEnter(); });
    click(el::viewersidebarmeshexitbtn, [this] { meshExit(); });
}

void ScannerSettings::scanModeChoice(const std::string& mode) {
    if (!link_) return;
    link::PointCloudRenderer& link = *link_;
    if (mode == "2" && (!link.state().deviceFirmwareVersionNum ||
                        *link.state().deviceFirmwareVersionNum < DegenerateModeFirmware)) {
        alerts_.show(text::FirmwareTooOld, 2);
        return;
    }
    // A change, with none pending, no run, and the scanner not saving.
    if (mode == scanMode.chosen || scanMode.pending || host_.run.isPlaying ||
        link.streams().status.get().pcdIsSave != "PCDOK") {
        return;
    }
    screen_.elements.setRight(el::viewersidebarscanmodeselect, scanModeView(mode)->right);
    scanMode.chosen = mode;
    scanMode.requestedMs = screen_.clock.steadyMs();
    scanMode.pending = true;
    link.commands().setScanMode(mode);
}

void ScannerSettings::superviseScanMode() {
    const float reported = link_->streams().status.get().deviceScanMode;
    // The top bar's indicator shows while the scanner reports a mode.
    screen_.elements.setOpacity(el::viewertopbarscanmodevisualelement, reported == -1 ? 0 : 1);
    const auto mode = reportedMode(reported);
    if (scanMode.pending) {
        blinkUntilConfirmed(mode);
        return;
    }
    followReportedMode(mode);
}

// Pending: blink each second until the scanner reports the choice; after 10 s take its mode.
void ScannerSettings::blinkUntilConfirmed(const std::optional<std::string>& mode) {
    const int64_t now = screen_.clock.steadyMs();
    if (now - scanMode.blinkMs <= 1000) return;
    ElementModel& e = screen_.elements;
    scanMode.blinkMs = now;
    if (mode != scanMode.chosen) {
        e.toggleClass(el::viewersidebarscanmodeselect, "viewersidebarscanmodeoutloading");
    } else {
        e.removeClass(el::viewersidebarscanmodeselect, "viewersidebarscanmodeoutloading");
        e.setRight(el::viewersidebarscanmodeselect, scanModeView(scanMode.chosen)->right);
        scanMode.pending = false;
    }
    if (scanMode.pending && now - scanMode.requestedMs > 10000 && mode) {
        scanMode.chosen = *mode;
        e.removeClass(el::viewersidebarscanmodeselect, "viewersidebarscanmodeoutloading");
        e.setRight(el::viewersidebarscanmodeselect, scanModeView(*mode)->right);
        scanMode.pending = false;
    }
}

// Not pending: the choice, its highlight and the top bar's label follow the reported mode.
void ScannerSettings::followReportedMode(const std::optional<std::string>& mode) {
    if (!mode) return;
    const ScanModeView& v = *scanModeView(*mode);
    scanMode.chosen = *mode;
    screen_.elements.setRight(el::viewersidebarscanmodeselect, v.right);
    screen_.elements.setText(el::viewertopbarscanmodelabel, screen_.tr(v.label));
}

void ScannerSettings::meshEnter() {
    if (!link_) return;
    link::PointCloudRenderer& link = *link_;
    ElementModel& e = screen_.elements;
    const std::string ssid = e.at(el::viewersidebarmeshwifissidinput).text;
    const std::string password = e.at(el::viewersidebarmeshwifipwdinput).text;
    const std::string address = e.at(el::viewersidebarmeshstaticipinput).text;
    if (link.state().deviceBind == 1) {
        if (ssid.empty() || password.empty() || address.empty()) return;
        // A field holding "/" is refused by the sender (logged); the mode is then not entered.
        if (!link.commands().enterMeshMode(ssid, password, address)) return;
    } else if (address.empty()) {
        return;
    }
    link.state().defaultIPString.set(address);
    e.setDisplay(el::viewersidebarmeshenterbtn, false);
    e.setDisplay(el::viewersidebarmeshexitbtn, true);
    link.channel().endAfterNextReply();
}

void ScannerSettings::meshExit() {
    if (!link_) return;
    link::PointCloudRenderer& link = *link_;
    if (link.state().deviceBind == 1) link.commands().exitMeshMode();
    link.state().defaultIPString.set(link.config().scannerAddress);
    screen_.elements.setDisplay(el::viewersidebarmeshenterbtn, true);
    screen_.elements.setDisplay(el::viewersidebarmeshexitbtn, false);
    link.channel().endAfterNextReply();
}

}  // namespace tervalo::ui
