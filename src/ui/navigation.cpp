// Screens and navigation: the start screen, the live viewer's buttons that open and close
// panels, the side bar and its tabs, the on-screen controls, and the two passes that close
// pop-ups and slide-in panels when the user taps elsewhere.
#include "ui/navigation.hpp"

#include "link/point_cloud_renderer.hpp"
#include "logging/logger.hpp"
#include "ui/element_names.hpp"
#include "ui/log_manager.hpp"
#include "ui/status_presentation.hpp"
#include "ui/viewer_settings.hpp"

namespace tervalo::ui {

namespace {
// The element whose rectangle a press must fall in to keep the pop-up open.
const char* tapOutsideElement(TapOutsidePopup popup) {
    switch (popup) {
        case TapOutsidePopup::ClearConfirmation:
            return el::viewerconfirmdeletetab;
        case TapOutsidePopup::ColourModeSelector:
            return el::viewerrendermodemultiselect;
        case TapOutsidePopup::StatusPopup:
            return el::statusdisplay;
        case TapOutsidePopup::RtkStatusPopup:
            return el::rtkstatusdisplay;
        case TapOutsidePopup::FileNameDialog:
            return el::savefilenameinfotab;
        case TapOutsidePopup::ForestTagPanel:
            return el::forestmodetagmarkpanel;
        case TapOutsidePopup::CameraOptionTab:
            // The camera's shutter, ISO and aperture tabs lie on one rectangle.
            return el::viewercamerashuttertab;
        case TapOutsidePopup::ForestOptionPanel:
            return el::viewerforestmodeoptionvisualelement;
        case TapOutsidePopup::TagImportDialog:
            return el::customtagimportoptionvisualelement;
    }
    return "";
}
}  // namespace

// Read from the model at each call, so a press is tested against the place the element has now; an
// element the model lacks gives a default rectangle.
ScreenRect tapOutsideRect(const ElementModel& elements, TapOutsidePopup popup) {
    const Element* e = elements.find(tapOutsideElement(popup));
    return e ? e->screenRect : ScreenRect{};
}

namespace {
// The buttons the side bar and the hidden on-screen controls take away from the live view.
constexpr const char* LiveButtons[] = {
    el::viewerrendermodebtn,  el::viewercameramodebtn, el::playBag,
    el::cleanPoint,           el::cameraReset,         el::viewerhistorypathbtn,
    el::viewerfollowdevicebtn};
// One row ties a side bar button to the view it opens. addHandlers() and showTab() both walk the
// table, so a new tab needs a row here to be clickable, shown and highlighted.
struct Tab {
    const char* button;
    const char* scrollView;
};
constexpr Tab Tabs[] = {
    {el::viewersidebardisplaybtn, el::viewersidebardisplayscrollview},
    {el::viewersidebarconnectbtn, el::viewersidebarconnectscrollview},
    {el::viewersidebarrtkbtn, el::viewersidebarrtkscrollview},
    {el::viewersidebarmeshnetbtn, el::viewersidebarmeshnetscrollview},
    {el::viewersidebaraboutbtn, el::viewersidebaraboutscrollview},
};
constexpr uint32_t ChosenLanguage = 0xa0a0a0a0, OtherLanguage = 0xa0a0a000;
}  // namespace

// An element missing from the model counts as hidden.
bool Navigation::shown(const char* name) const {
    const Element* e = screen_.elements.find(name);
    return e && e->display;
}

// The handlers run long after this call and reach everything through `this`. parts_.link is tested
// inside them, at the time of the click, because there may be no link then.
void Navigation::addHandlers() {
    ElementModel& elements = screen_.elements;
    auto click = [&elements](const char* name, std::function<void()> handler) {
        elements.on(name, ElementEvent::Click, std::move(handler));
    };
    click(el::mainindexstartbtn, [this] {
        // The start screen fades out over the live viewer, then leaves the layout.
        screen_.elements.setDisplay(el::mainindex, true, 0);
        screen_.elements.setOpacity(el::mainindex, 0);
        screen_.elements.setDisplay(el::mainindex, false, 0.2f);
        parts_.viewer.sliderAddTicks();
    });
    click(el::viewertomainindex, [this] {
        // During a run there is no way back to the start screen.
        if (parts_.host.run.isPlaying) return;
        // The start button left the opacity at 0; without this the page would return to the layout
        // unseen.
        screen_.elements.setOpacity(el::mainindex, 1);
        screen_.elements.setDisplay(el::mainindex, true, 0);
    });
    click(el::mainindexmanagerbtn, [this] { parts_.logs.managerButton(); });
    // Each row serves one language button: the button itself, the other one, and the code to set.
    // Both colours are written on every click, so just one button looks chosen.
    for (const auto& [chosen, other, code] :
         {std::tuple{el::mainindexlanguageen, el::mainindexlanguagezh, "en"},
          std::tuple{el::mainindexlanguagezh, el::mainindexlanguageen, "zh"}}) {
        // The captures make copies of the loop's values, and the code becomes a string of its own,
        // since the loop is over when the click comes.
        click(chosen, [this, chosen = chosen, other = other, code = std::string(code)] {
            screen_.elements.change(chosen,
                                    [](Element& e) { e.backgroundColour = ChosenLanguage; });
            screen_.elements.change(other, [](Element& e) { e.backgroundColour = OtherLanguage; });
            parts_.setLanguage(code);
        });
    }
    click(el::cameraReset, [this] {
        logging::info("[UILog] cameraReset Btn Click");
        parts_.cameras->CameraReset();
        parts_.cameras->TPVChange();
        parts_.cameras->FPVChange();
    });
    // Only asks: the clearing itself is done by the Yes button of the panel shown here.
    click(el::cleanPoint, [this] {
        logging::info("[UILog] cleanPoint Btn Click");
        screen_.elements.setDisplay(el::viewerconfirmdeletetab, true);
    });
    click(el::viewerdeleteconfirmyes, [this] {
        // The panel and the file name are dealt with before the clears, so a clear that throws
        // cannot leave the question open.
        screen_.elements.setDisplay(el::viewerconfirmdeletetab, false);
        screen_.elements.setText(el::readfilename, "");
        // Each clear on its own: a failure of the live one does not keep the saved run's.
        try {
            if (parts_.link) parts_.link->pointClear();
        } catch (const std::exception& e) {
            logging::error(std::string("[UIErr] pointClear Error : ") + e.what());
        }
        try {
            if (parts_.clearSavedRun) parts_.clearSavedRun();
        } catch (const std::exception& e) {
            logging::error(std::string("[UIErr] bwPointClear Error : ") + e.what());
        }
    });
    click(el::viewerdeleteconfirmno,
          [this] { screen_.elements.setDisplay(el::viewerconfirmdeletetab, false); });
    click(el::linkdevice, [this] {
        logging::info("[UILog] linkDevice Btn Click");
        if (parts_.link) parts_.link->commands().bind();
    });
    click(el::linkdisconnect, [this] {
        logging::info("[UILog] linkDisconnect Btn Click");
        if (parts_.link) parts_.link->commands().unbind();
    });
    click(el::topl1, [this] { screen_.elements.setDisplay(el::statusdisplay, true); });
    click(el::viewertopbarrtkstatus, [this] {
        // Without a link, or while it has no RTK status, there is nothing to show and the pop-up
        // stays closed.
        if (!parts_.link || !parts_.link->streams().rtkStatus) return;
        screen_.elements.setDisplay(el::rtkstatusdisplay, true);
    });
    click(el::viewershowsidebarbtn, [this] { openSideBar(); });
    click(el::datadisplay, [this] { hudToggle(); });
    for (const Tab& t : Tabs) {
        const std::string view = t.scrollView;
        click(t.button, [this, view] { showTab(view); });
    }
    click(el::devicefirmwareupdatebtn, [this] { parts_.status.dismissFirmwareTip(); });
}

// Goes through all tabs rather than remembering the last one, so the views left over from any
// earlier state are hidden too. A name found in no row hides them all.
void Navigation::showTab(const std::string& scrollView) {
    for (const Tab& t : Tabs) {
        const bool chosen = scrollView == t.scrollView;
        screen_.elements.setDisplay(t.scrollView, chosen);
        // The chosen tab button: a 1-pixel bottom border and bold text (the layout's class).
        screen_.elements.change(t.button, [&](Element& e) {
            // The whole class list is replaced, so a class given to a tab button elsewhere would
            // be lost here.
            e.classes.clear();
            if (chosen) e.classes.push_back("selectedtab");
        });
    }
}

// True only with a link, a camera status of 1 and a run playing, all read at the time of the call.
bool Navigation::subCameraDuringRun() const {
    return parts_.link && parts_.link->streams().status.get().insta360Status == 1 &&
           parts_.host.run.isPlaying;
}

// Moves the bar in and the live controls out of the way. What is hidden here is brought back by
// liveControlsBack(), so a control added to one has to be added to the other. A second call while
// the bar is open does nothing.
void Navigation::openSideBar() {
    if (viewerSidebarShowBool) return;
    ElementModel& e = screen_.elements;
    e.setRight(el::viewersidebar, 0);
    e.setTop(el::viewertopbar, -20);
    for (const char* b : LiveButtons) e.setDisplay(b, false);
    e.setTop(el::viewerpointsizescroller, -100);
    e.setDisplay(el::viewerpointsizevisualelement, false);
    e.setDisplay(el::viewerdatavisualelement, false);
    if (subCameraDuringRun()) {
        // Records that the photo button was taken away by a panel, as hudToggle() does too;
        // liveControlsBack() clears it when it shows the button again.
        photoButtonTakenAway = true;
        e.setDisplay(el::setcontrolpoint, false);
        e.setDisplay(el::viewershowcontrolpointbtn, false);
    }
    viewerSidebarShowBool = true;
}

// Shared by the closing of the side bar and of the control point bar. The two photo buttons return
// only while the sub-camera is in use during a run; the other controls return in any case.
void Navigation::liveControlsBack() {
    ElementModel& e = screen_.elements;
    e.setTop(el::viewertopbar, 0);
    e.setDisplay(el::viewerrendermodebtn, true);
    e.setDisplay(el::viewercameramodebtn, true);
    e.setTop(el::viewerpointsizescroller, 20);
    e.setDisplay(el::viewerpointsizevisualelement, true);
    e.setDisplay(el::playBag, true);
    e.setDisplay(el::cleanPoint, true);
    e.setDisplay(el::cameraReset, true);
    if (subCameraDuringRun()) {
        e.setDisplay(el::setcontrolpoint, true);
        e.setDisplay(el::viewershowcontrolpointbtn, true);
        photoButtonTakenAway = false;
    }
    e.setDisplay(el::viewerhistorypathbtn, true);
    e.setDisplay(el::viewerdatavisualelement, true);
    e.setDisplay(el::viewerfollowdevicebtn, true);
}

void Navigation::closeSideBar() {
    screen_.elements.setRight(el::viewersidebar, -40);
    liveControlsBack();
    // Both flags go down together: one left up would make hudToggle() ignore its button, the other
    // would make the next closePanelsOnTap() close the bar again.
    viewerSidebarShowBool = false;
    viewerSideBarShown = false;
}

// Does nothing while the side bar is open, because both move the same controls. Otherwise each
// call flips the state, using the side bar's offsets: the top bar goes between 0 and -20, the
// point size scroller between 20 and -100.
void Navigation::hudToggle() {
    if (viewerSidebarShowBool) return;
    static constexpr const char* HudElements[] = {el::viewerfollowdevicebtn,
                                                  el::viewerhistorypathbtn,
                                                  el::viewerdatavisualelement,
                                                  el::viewerrendermodebtn,
                                                  el::viewercameramodebtn,
                                                  el::viewerpointsizevisualelement,
                                                  el::playBag,
                                                  el::cameraReset,
                                                  el::cleanPoint};
    ElementModel& elements = screen_.elements;
    const bool show = !viewerHudDisplay;
    elements.setTop(el::viewertopbar, show ? 0 : -20);
    for (const char* e : HudElements) elements.setDisplay(e, show);
    elements.setTop(el::viewerpointsizescroller, show ? 20 : -100);
    if (subCameraDuringRun()) {
        elements.setDisplay(el::setcontrolpoint, show);
        // The flag follows the button: taken away when the controls hide, given back when they
        // show.
        photoButtonTakenAway = !show;
    }
    elements.setDisplay(el::viewershowcontrolpointbtn, show);
    viewerHudDisplay = show;
}

// The first pointer event that finds the side bar open, press or release, raises
// viewerSideBarShown. closePanelsOnTap() looks at that flag and not at viewerSidebarShowBool, so a
// bar that has just been opened is not closed before any further pointer event.
void Navigation::pointerEvent(const PointerEvent& event) {
    if (viewerSidebarShowBool) viewerSideBarShown = true;
    // A release ends the point size change and goes no further; only presses close pop-ups or
    // count as taps.
    if (!event.down) {
        parts_.viewer.pointSizeReleased();
        return;
    }
    // Runs for presses on elements as well, since a button outside a pop-up also closes it; the
    // tap on the 3D view is noted only when no element lay under the press.
    tapOutside(event.x, event.y);
    if (!event.overElement) pointerDown3D_ = true;
}

// A pop-up closes when it is open and the press falls outside its rectangle. The tests up to the
// tag panel are independent, so one press can close several of them.
void Navigation::tapOutside(float x, float y) {
    ElementModel& e = screen_.elements;
    auto outside = [&](TapOutsidePopup p) { return !tapOutsideRect(e, p).contains(x, y); };
    if (shown(el::viewerconfirmdeletetab) && outside(TapOutsidePopup::ClearConfirmation)) {
        e.setDisplay(el::viewerconfirmdeletetab, false);
    }
    if (parts_.viewer.renderModes.selectorOpen && outside(TapOutsidePopup::ColourModeSelector)) {
        parts_.viewer.closeRenderModeSelector();
    }
    if (shown(el::statusdisplay) && outside(TapOutsidePopup::StatusPopup)) {
        e.setDisplay(el::statusdisplay, false);
    }
    if (shown(el::rtkstatusdisplay) && outside(TapOutsidePopup::RtkStatusPopup)) {
        e.setDisplay(el::rtkstatusdisplay, false);
    }
    // While the QR scanner is shown the dialog stays, wherever the press falls. Closing it also
    // empties the typed name and stops the scan, so the next opening starts blank.
    if (shown(el::savefilenameinfotab) && !panels.qrCodeScanShown &&
        outside(TapOutsidePopup::FileNameDialog)) {
        e.setDisplay(el::savefilenameinfotab, false);
        e.setText(el::savefilenameinput, "");
        if (panels.stopQRCodeScan) panels.stopQRCodeScan();
    }
    if (panels.forestTagPanelShown && parts_.host.run.viewerSidebarDisplayForestModeToggle &&
        outside(TapOutsidePopup::ForestTagPanel)) {
        // The panel is closed through the hook and not by hiding its element here, as the forest
        // mode keeps its own record of the tag being edited.
        if (panels.cancelSelectedAnnotation) panels.cancelSelectedAnnotation();
    }
    // Of the last three only the first open one counts.
    constexpr const char* CameraTabs[] = {el::viewercamerashuttertab, el::viewercameraisotab,
                                          el::viewercameraaperturetab};
    // An open camera tab ends the chain even when the press is inside it, so the forest options
    // and the import dialog are then left alone. The tabs share a rectangle, so one test serves
    // for all three.
    if (shown(CameraTabs[0]) || shown(CameraTabs[1]) || shown(CameraTabs[2])) {
        if (outside(TapOutsidePopup::CameraOptionTab)) {
            for (const char* tab : CameraTabs) e.setDisplay(tab, false);
        }
    } else if (forestModeOptionShownBool) {
        if (outside(TapOutsidePopup::ForestOptionPanel)) {
            // Slides the panel out and gives back the button that opens it. The flag is shared:
            // forest mode holds a reference to it, so the change is seen there as well.
            e.setLeft(el::viewerforestmodeoptionvisualelement, -30);
            e.setDisplay(el::viewerforestmodeoptionbtn, true);
            forestModeOptionShownBool = false;
        }
    } else if (shown(el::customtagimportoptionvisualelement)) {
        if (outside(TapOutsidePopup::TagImportDialog)) {
            e.setDisplay(el::customtagimportoptionvisualelement, false);
        }
    }
}

// Reading clears the flag, so a tap is reported once; several presses between two calls count as
// one.
bool Navigation::takeTapOnView() {
    const bool tapped = pointerDown3D_;
    pointerDown3D_ = false;
    return tapped;
}

// Closes whichever of the two slide-in panels is open; with neither open nothing changes.
void Navigation::closePanelsOnTap() {
    if (viewerSideBarShown) closeSideBar();
    if (viewerSetControlPointBarShowBool) {
        screen_.elements.setLeft(el::viewercontrolpointbar, -40);
        liveControlsBack();
        // liveControlsBack() shows this button only while the sub-camera is in use during a run
        // and does not touch the data display button, so both are shown here explicitly.
        screen_.elements.setDisplay(el::viewershowcontrolpointbtn, true);
        screen_.elements.setDisplay(el::datadisplay, true);
        viewerSetControlPointBarShowBool = false;
        if (panels.stopControlPointReorder) panels.stopControlPointReorder();
    }
}

}  // namespace tervalo::ui
