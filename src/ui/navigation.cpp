// Screens and navigation: the start screen, the live viewer's buttons that open and close
// panels, the side bar and its tabs, the on-screen controls, and the two passes that close
// pop-ups and slide-in panels when the user taps elsewhere.
#include "link/point_cloud_renderer.hpp"
#include "logging/logger.hpp"
#include "ui/element_names.hpp"
#include "ui/ui.hpp"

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
            return el::forestmodeoptionmarkvisualelement;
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

ScreenRect tapOutsideRect(const ElementModel& elements, TapOutsidePopup popup) {
    const Element* e = elements.find(tapOutsideElement(popup));
    return e ? e->screenRect : ScreenRect{};
}

namespace {
// The buttons the side bar and the hidden on-screen controls take away from the live view.
constexpr const char* LiveButtons[] = {
    "viewerrendermodebtn",  "viewercameramodebtn",  "playBag", "cleanPoint", "cameraReset",
    "viewerhistorypathbtn", "viewerfollowdevicebtn"};
struct Tab {
    const char* button;
    const char* scrollView;
};
constexpr Tab Tabs[] = {
    {"viewersidebardisplaybtn", "viewersidebardisplayscrollview"},
    {"viewersidebarconnectbtn", "viewersidebarconnectscrollview"},
    {"viewersidebarrtkbtn", "viewersidebarrtkscrollview"},
    {"viewersidebarmeshnetbtn", "viewersidebarmeshnetscrollview"},
    {"viewersidebaraboutbtn", "viewersidebaraboutscrollview"},
};
}  // namespace

void UI::addNavigationHandlers() {
    auto click = [this](const char* name, std::function<void()> handler) {
        elements.on(name, ElementEvent::Click, std::move(handler));
    };
    click("mainindexstartbtn", [this] {
        // The start screen fades out over the live viewer, then leaves the layout.
        elements.setDisplay("mainindex", true, 0);
        elements.setOpacity("mainindex", 0);
        elements.setDisplay("mainindex", false, 0.2f);
        mainIndexShown = false;
        sliderAddTicks();
    });
    click("viewertomainindex", [this] {
        if (isPlaying) return;
        elements.setOpacity("mainindex", 1);
        elements.setDisplay("mainindex", true, 0);
        mainIndexShown = true;
    });
    click("mainindexmanagerbtn", [this] { managerButton(); });
    click("mainindexfilebtn", [] {
        // The album's screens come with their own work; the button is present and waits.
        logging::info("[UILog] album Btn Click");
    });
    click("mainindexlanguageen", [this] {
        elements.change("mainindexlanguageen", [](Element& e) { e.backgroundColour = 0xa0a0a0a0; });
        elements.change("mainindexlanguagezh", [](Element& e) { e.backgroundColour = 0xa0a0a000; });
        languageSetting_en();
    });
    click("mainindexlanguagezh", [this] {
        elements.change("mainindexlanguagezh", [](Element& e) { e.backgroundColour = 0xa0a0a0a0; });
        elements.change("mainindexlanguageen", [](Element& e) { e.backgroundColour = 0xa0a0a000; });
        languageSetting_zh();
    });
    click("cameraReset", [this] {
        logging::info("[UILog] cameraReset Btn Click");
        cameras->CameraReset();
        cameras->TPVChange();
        cameras->FPVChange();
    });
    click("cleanPoint", [this] {
        logging::info("[UILog] cleanPoint Btn Click");
        elements.setDisplay("viewerconfirmdeletetab", true);
        viewerDeleteConfirmTabBool = true;
    });
    click("viewerdeleteconfirmyes", [this] {
        elements.setDisplay("viewerconfirmdeletetab", false);
        viewerDeleteConfirmTabBool = false;
        elements.setText("readfilename", "");
        // Each clear on its own: a failure of the live one does not keep the saved run's.
        try {
            if (pointCloud) pointCloud->pointClear();
        } catch (const std::exception& e) {
            logging::error(std::string("[UIErr] pointClear Error : ") + e.what());
        }
        try {
            if (bwPointClear) bwPointClear();
        } catch (const std::exception& e) {
            logging::error(std::string("[UIErr] bwPointClear Error : ") + e.what());
        }
    });
    click("viewerdeleteconfirmno", [this] {
        elements.setDisplay("viewerconfirmdeletetab", false);
        viewerDeleteConfirmTabBool = false;
    });
    click("linkdevice", [this] {
        logging::info("[UILog] linkDevice Btn Click");
        if (pointCloud) pointCloud->getIP();
    });
    click("linkdisconnect", [this] {
        logging::info("[UILog] linkDisconnect Btn Click");
        if (pointCloud) pointCloud->linkDisconnectPress();
    });
    click("topl1", [this] {
        elements.setDisplay("statusdisplay", true);
        isStatusDisplayShown = true;
    });
    click("viewertopbarrtkstatus", [this] {
        if (!pointCloud || !pointCloud->rtkStatus) return;
        elements.setDisplay("rtkstatusdisplay", true);
        isRTKStatusDisplayShown = true;
    });
    click("viewershowsidebarbtn", [this] { openSideBar(); });
    click("datadisplay", [this] { hudToggle(); });
    for (const Tab& t : Tabs) {
        const std::string view = t.scrollView;
        click(t.button, [this, view] { showTab(view); });
    }
    click("devicefirmwareupdatebtn", [this] {
        deviceFirmwareNeedUpdate = false;
        elements.setDisplay("devicefirmwareupdatetip", false);
    });
}

void UI::showTab(const std::string& scrollView) {
    currentSideBarTab = scrollView;
    for (const Tab& t : Tabs) {
        const bool chosen = scrollView == t.scrollView;
        elements.setDisplay(t.scrollView, chosen);
        // The chosen tab button: a 1-pixel bottom border and bold text (the layout's class).
        elements.change(t.button, [&](Element& e) {
            e.classes.clear();
            if (chosen) e.classes.push_back("selectedtab");
        });
    }
}

bool UI::subCameraDuringRun() const {
    return pointCloud && pointCloud->status.get().insta360Status == 1 && isPlaying;
}

void UI::openSideBar() {
    if (viewerSidebarShowBool) return;
    elements.setRight("viewersidebar", 0);
    elements.setTop("viewertopbar", -20);
    for (const char* b : LiveButtons) elements.setDisplay(b, false);
    elements.setTop("viewerpointsizescroller", -100);
    elements.setDisplay("viewerpointsizevisualelement", false);
    elements.setDisplay("viewerdatavisualelement", false);
    if (subCameraDuringRun()) {
        isSetControlPointDisplay = true;
        isViewerControlPointBarDisplay = true;
        elements.setDisplay("setcontrolpoint", false);
        elements.setDisplay("viewershowcontrolpointbtn", false);
    }
    viewerSidebarShowBool = true;
}

// The live view's controls back after a side bar or a slide-in panel closes.
void UI::liveControlsBack() {
    elements.setTop("viewertopbar", 0);
    elements.setDisplay("viewerrendermodebtn", true);
    elements.setDisplay("viewercameramodebtn", true);
    elements.setTop("viewerpointsizescroller", 20);
    elements.setDisplay("viewerpointsizevisualelement", true);
    elements.setDisplay("playBag", true);
    elements.setDisplay("cleanPoint", true);
    elements.setDisplay("cameraReset", true);
    if (subCameraDuringRun()) {
        elements.setDisplay("setcontrolpoint", true);
        elements.setDisplay("viewershowcontrolpointbtn", true);
        isSetControlPointDisplay = false;
        isViewerControlPointBarDisplay = false;
    }
    elements.setDisplay("viewerhistorypathbtn", true);
    elements.setDisplay("viewerdatavisualelement", true);
    elements.setDisplay("viewerfollowdevicebtn", true);
}

void UI::closeSideBar() {
    elements.setRight("viewersidebar", -40);
    liveControlsBack();
    viewerSidebarShowBool = false;
    viewerSideBarShown = false;
}

void UI::hudToggle() {
    if (viewerSidebarShowBool) return;
    static constexpr const char* HudElements[] = {"viewerfollowdevicebtn",
                                                  "viewerhistorypathbtn",
                                                  "viewerdatavisualelement",
                                                  "viewerrendermodebtn",
                                                  "viewercameramodebtn",
                                                  "viewerpointsizevisualelement",
                                                  "playBag",
                                                  "cameraReset",
                                                  "cleanPoint"};
    const bool show = !viewerHudDisplay;
    elements.setTop("viewertopbar", show ? 0 : -20);
    for (const char* e : HudElements) elements.setDisplay(e, show);
    elements.setTop("viewerpointsizescroller", show ? 20 : -100);
    if (subCameraDuringRun()) {
        elements.setDisplay("setcontrolpoint", show);
        isSetControlPointDisplay = !show;
        isViewerControlPointBarDisplay = !show;
    }
    elements.setDisplay("viewershowcontrolpointbtn", show);
    viewerHudDisplay = show;
}

void UI::pointerEvent(const PointerEvent& event) {
    // 1. A side bar asked to open is open from the first input after the request.
    if (viewerSidebarShowBool) viewerSideBarShown = true;
    if (fileAlbumViewerSidebarShowBool) fileAlbumViewerSideBarShown = true;
    // 2. The point-size scroller fades when the drag ends anywhere.
    if (!event.down) {
        if (viewerPointSizeScrolling) {
            viewerPointSizeScrolling = false;
            elements.setOpacity("viewerpointsizescroller", 0);
        }
        return;
    }
    // 3. Pop-ups close on a press outside them.
    tapOutside(event.x, event.y);
    if (!event.overElement) pointerDown3D_ = true;
}

void UI::tapOutside(float x, float y) {
    auto outside = [&](TapOutsidePopup p) { return !tapOutsideRect(elements, p).contains(x, y); };
    if (viewerDeleteConfirmTabBool && outside(TapOutsidePopup::ClearConfirmation)) {
        elements.setDisplay("viewerconfirmdeletetab", false);
        viewerDeleteConfirmTabBool = false;
    }
    if (viewerRenderModeMultiSelectBool && outside(TapOutsidePopup::ColourModeSelector)) {
        elements.setBottom("viewerrendermodemultiselect", -80);
        elements.setOpacity("viewerrendermodemultiselect", 0);
        viewerRenderModeMultiSelectBool = false;
    }
    if (isStatusDisplayShown && outside(TapOutsidePopup::StatusPopup)) {
        elements.setDisplay("statusdisplay", false);
        isStatusDisplayShown = false;
    }
    if (isRTKStatusDisplayShown && outside(TapOutsidePopup::RtkStatusPopup)) {
        elements.setDisplay("rtkstatusdisplay", false);
        isRTKStatusDisplayShown = false;
    }
    if (saveFileNameInfoTabShown && !qrCodeScanShown && outside(TapOutsidePopup::FileNameDialog)) {
        elements.setDisplay("savefilenameinfotab", false);
        elements.setText("savefilenameinput", "");
        saveFileNameInfoTabShown = false;
        if (stopQRCodeScan) stopQRCodeScan();
    }
    if (forestTagPanelShown && viewerSidebarDisplayForestModeToggle &&
        outside(TapOutsidePopup::ForestTagPanel)) {
        if (cancelSelectedAnnotation) cancelSelectedAnnotation();
    }
    // Of the last three only the first open one counts.
    if (isViewerCameraShutterTabShown || isViewerCameraISOTabShown ||
        isViewerCameraApertureTabShown) {
        if (outside(TapOutsidePopup::CameraOptionTab)) {
            for (const char* tab :
                 {"viewercamerashuttertab", "viewercameraisotab", "viewercameraaperturetab"}) {
                elements.setDisplay(tab, false);
            }
            isViewerCameraShutterTabShown = false;
            isViewerCameraISOTabShown = false;
            isViewerCameraApertureTabShown = false;
        }
    } else if (forestModeOptionShownBool) {
        if (outside(TapOutsidePopup::ForestOptionPanel)) {
            elements.setLeft("viewerforestmodeoptionvisualelement", -30);
            elements.setDisplay("viewerforestmodeoptionbtn", true);
            forestModeOptionShownBool = false;
        }
    } else if (customTagImportOptionShown) {
        if (outside(TapOutsidePopup::TagImportDialog)) {
            elements.setDisplay("customtagimportoptionvisualelement", false);
            customTagImportOptionShown = false;
        }
    }
}

void UI::LateUpdate() {
    if (!pointerDown3D_) return;
    pointerDown3D_ = false;
    // 1. The saved-run viewer's side bar.
    if (fileAlbumViewerSideBarShown) {
        elements.setRight("filealbumviewersidebar", -20);
        elements.setTop("filealbumviewertopbar", 0);
        elements.setDisplay("filealbumviewerrendermode", true);
        elements.setDisplay("filealbumviewerhistorypath", true);
        elements.setDisplay("filealbumviewerinfo", true);
        if (cutSectionDrawing) {
            elements.setDisplay("viewercutsectionconfirm", true);
            elements.setDisplay("viewercutsectionreturn", true);
            elements.setDisplay("filealbumviewercropinvert", true);
        }
        fileAlbumViewerSidebarShowBool = false;
        fileAlbumViewerSideBarShown = false;
    }
    // 2. The live side bar.
    if (viewerSideBarShown) closeSideBar();
    // 3. The control-point bar.
    if (viewerSetControlPointBarShowBool) {
        elements.setLeft("viewercontrolpointbar", -40);
        liveControlsBack();
        elements.setDisplay("viewershowcontrolpointbtn", true);
        elements.setDisplay("datadisplay", true);
        viewerSetControlPointBarShowBool = false;
        if (stopControlPointReorder) stopControlPointReorder();
    }
}

}  // namespace tervalo::ui
