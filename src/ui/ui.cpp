/*
 * Builds the interface out of its parts and drives them through start-up, frames, input and
 * language changes. Most parts are constructed over one shared screen_, which joins the element
 * model, stored settings, clock and language. The constructor ends by filling the element model
 * and connecting callbacks; startUp then brings in the stored settings and the project list. After
 * that Update supervises the parts frame by frame, pointerEvent passes input on, and LateUpdate
 * closes panels after a tap on the 3D view. Run starts and stops reach control points, auxiliary
 * cameras and forest mode through callbacks set on runControl_.
 */
#include "ui/ui.hpp"

#include "files/album.hpp"
#include "files/crop_save.hpp"
#include "link/point_cloud_renderer.hpp"
#include "logging/logger.hpp"
#include "ui/album_elements.hpp"
#include "ui/element_names.hpp"
#include "ui/element_table.hpp"
#include "ui/texts.hpp"

namespace tervalo::ui {

// Members are constructed in the order the class declares them, whatever the order of this list.
// projectList is declared before appDataDir_, so it reads the parameter before the move empties
// it; swapping those declarations would hand it a moved-from string. navigation_ receives a
// callback that uses savedRunViewer_, and savedRunViewer_ receives crop_, both before the object
// named has been constructed. Neither constructor may use what it is given that way; it may only
// keep it for later.
UI::UI(settings::SettingsStore& store, std::string appDataDir)
    : projectList(appDataDir),
      settings_(store),
      appDataDir_(std::move(appDataDir)),
      viewerSettings_(screen_, *this, pointCloud, cameras, alerts_),
      scannerSettings_(screen_, *this, pointCloud, alerts_),
      status_(screen_, *this, pointCloud, alerts_),
      logManager_(screen_, share, appDataDir_),
      updateChecks_(screen_, *this, pointCloud, http, appDataDir_),
      cloudUpload_(screen_, alerts_, {http, clipboard, deviceId}, appDataDir_, chosenRun_),
      navigation_(screen_, {*this, pointCloud, cameras, viewerSettings_, status_, logManager_,
                            [this](const std::string& code) { setLanguage(code); },
                            [this] { savedRunViewer_.clearShownRun(); }}),
      runControl_(screen_, {*this, pointCloud, cameras, alerts_, viewerSettings_,
                            navigation_.panels, projectList, appDataDir_}),
      controlPoints_(screen_, {*this, pointCloud, cameras, alerts_, navigation_}),
      rtkPage_(screen_, {*this, pointCloud, alerts_, rtkPage}),
      auxiliaryCameras_(screen_, {*this, pointCloud, cameras, alerts_}),
      forest_(screen_,
              {*this, pointCloud, cameras, alerts_, viewerSettings_, navigation_.panels,
               navigation_.forestModeOptionShownBool, appDataDir_, runControl_.mobileCSVPath}),
      savedRunViewer_(savedRunsContext(), savedRunViewerHooks(), crop_),
      crop_(savedRunsContext(), savedRunViewer_),
      album_(savedRunsContext(),
             {scannerRuns.items, scannerRuns.getFileStatus, scannerRuns.isNewFirmware},
             savedRunViewer_) {
    // The same value as the text "1" that initialPlacement writes into viewersidebarclipinput;
    // change the two together.
    run.clipRange = 1;
    addElements();
    // Field survey: each run begins a new control-point list and photo numbering.
    runControl_.onRunStart = [this] {
        controlPoints_.runStarted();
        auxiliaryCameras_.runStarted();
    };
    // onRunStart and onRunStop are different hooks from onRunStarted and onRunStopping, which
    // addElements has already connected to forest mode.
    runControl_.onRunStop = [this] { auxiliaryCameras_.runStopped(); };
}

namespace {
// Style classes and offsets the layout starts with: slide-in panels out of view, faded
// controls at opacity 0.
void initialPlacement(ElementModel& e) {
    // A negative offset pushes an element past the edge it is measured from, so -40 on the right
    // edge hides the side bar beyond that edge.
    e.at(el::viewersidebar).right = -40;
    e.at(el::viewerrendermodemultiselect).bottom = -80;
    e.at(el::viewerrendermodemultiselect).opacity = 0;
    e.at(el::viewerpointsizescroller).opacity = 0;
    e.at(el::viewerpointsizescroller).top = 20;
    e.at(el::viewercontrolpointbar).left = -40;
    e.at(el::viewerforestmodeoptionvisualelement).left = -30;
    e.at(el::filealbumviewersidebar).right = -20;
    e.at(el::viewersidebarpreviewcacheselect).right = 37;
    e.at(el::viewersidebarclipselect).left = 33;
    e.at(el::viewersidebarscanmodeselect).right = 37;
    e.at(el::viewersidebarofflinemappingendselect).right = 18;
    e.at(el::viewersidebarfovselect).right = 6;
    e.at(el::viewersidebarfovelement).top = 10;
    // A perspective field of view breaks down at 0 and at 180 degrees, so the range stops one
    // short of each.
    e.at(el::viewersidebarcamerafov).low = 1;
    e.at(el::viewersidebarcamerafov).high = 179;
    e.at(el::viewersidebarcamerafov).value = 60;
    e.at(el::viewersidebarsettingsdownsampleslider).low = 0;
    e.at(el::viewersidebarsettingsdownsampleslider).high = 100;
    e.at(el::viewersidebarsettingsdownsampleslider).value = 10;
    // Assigned from a std::string: GCC 12 at -O3 warns wrongly (-Wrestrict) on the literal form.
    e.at(el::viewersidebarclipinput).text = std::string("1");
    e.at(el::viewersidebarsettingscontinueshot).checked = false;
    e.at(el::mobilesave).checked = true;
    e.at(el::savebag).checked = false;
    e.at(el::alpha).value = 1;
    // This value and the point size below last only until startUp, when loadSavedRunSliders writes
    // the stored settings over them.
    e.at(el::filealbumvieweralpha).value = 1;
    e.at(el::filealbumviewerpointsize).value = 1;
    e.at(el::filealbumviewerpointsize).low = 1;
    e.at(el::filealbumviewerpointsize).high = 10;
    e.at(el::viewertopbarscanmodevisualelement).opacity = 0;
    e.at(el::viewertopbarsubcamstatus).opacity = 0;
    e.at(el::viewertopbarrtkstatus).opacity = 0;
    // These three overrule the shown flag that addElements has just copied from the element
    // tables, so they start hidden whatever the tables say.
    e.at(el::viewersidebarsettingscamerasection).display = false;
    e.at(el::viewersidebarsettingscontinueshotelement).display = false;
    e.at(el::setcontrolpoint).display = false;
    e.at(el::viewersidebardisplaybtn).classes = {"selectedtab"};
}
}  // namespace

// The elements of the layout, their launch state and every part's handlers.
void UI::addElements() {
    // Both tables go in first because the steps below look elements up by name, and because
    // initialPlacement must come after the shown flags it overrides.
    for (const ElementSpec& spec : elementTable()) {
        elements.add(spec.name, spec.kind).display = spec.shown;
    }
    for (const ElementSpec& spec : albumElementTable()) {
        elements.add(spec.name, spec.kind).display = spec.shown;
    }
    initialPlacement(elements);
    elements.at(el::playBag).backgroundImage = "icon/startMapping";
    elements.at(el::viewerfollowdevicebtn).backgroundImage = "icon/freemove";
    elements.at(el::viewerhistorypathbtn).backgroundImage = "icon/historypath_show";
    elements.at(el::viewercameramodebtn).backgroundImage = "icon/tpvview";
    status_.addElements();
    // The launch state is the English table.
    for (const ElementText& t : elementTexts()) elements.at(t.element).text = t.en;
    // Both icons depend on the language as well as the mode, which is why setLanguage repeats this
    // pair of calls.
    viewerSettings_.renderModeIcons();
    savedRunModeIcon();

    runControl_.addHandlers();
    navigation_.addHandlers();
    viewerSettings_.addHandlers();
    scannerSettings_.addHandlers();
    logManager_.addHandlers();
    updateChecks_.addHandlers();
    cloudUpload_.addHandlers();
    // Forest mode: its controls, and its part of a run's start and stop.
    forest_.addHandlers();
    // runControl_ knows nothing of forest mode here; it calls these hooks, and they pass the event
    // on.
    runControl_.onRunStarted = [this] { forest_.runStarted(); };
    runControl_.onRunStopping = [this] { forest_.runStopped(); };
    // Takes the same path as a tap on the 3D view in LateUpdate, without closing the saved-run
    // side bar.
    forest_.closeSideBar = [this] { navigation_.closePanelsOnTap(); };
    // The tag text sent to the scanner opens with the phone's last location.
    forest_.locationPrefix = [this] { return mobileGPSData; };
    addSavedRunHandlers();
    controlPoints_.addHandlers();  // field survey
    rtkPage_.addHandlers();
    auxiliaryCameras_.addHandlers();
    map_.addHandlers();
    qrCodeScan_.addHandlers();
}

void UI::Update() {
    phoneLocation_.update();
    map_.update();
    qrCodeScan_.Update();
    updateChecks_.supervise();
    cloudUpload_.supervise();
    logManager_.supervise();
    superviseSavedRuns();
    rtkPage_.supervise();  // field survey
    // pointCloud stays null until a scene is composed. The calls above still run then, so update
    // checks, uploads and saved runs are supervised without a link, while run control, status and
    // forest mode wait. A new part that needs the point cloud belongs below this line.
    if (!pointCloud) return;
    controlPoints_.supervise();
    auxiliaryCameras_.supervise();
    viewerSettings_.readEdlToggle();
    runControl_.supervise();
    // status_ is not constructed with the saved-run viewer or navigation, so what it needs from
    // them is handed over on each such frame.
    status_.present(savedRunViewer_.shownPointCount(), navigation_.photoButtonTakenAway);
    scannerSettings_.superviseScanMode();
    forest_.update();
}

void UI::pointerEvent(const PointerEvent& event) {
    // The viewer learns only that some input came, before the event itself goes to navigation and
    // then to forest mode.
    savedRunViewer_.inputArrived();
    navigation_.pointerEvent(event);
    forest_.pointerEvent(event);
}

void UI::LateUpdate() {
    // navigation_ keeps a press on the view until this pass, so the panels close after the frame's
    // other work and not in the middle of input handling. A frame without such a tap ends here.
    if (!navigation_.takeTapOnView()) return;
    savedRunViewer_.closeSideBarOnTap();
    navigation_.closePanelsOnTap();
}

namespace {
// The permissions the phone asks for at start-up, one request after the other.
constexpr const char* Permissions[] = {
    "android.permission.ACCESS_FINE_LOCATION",    "android.permission.ACCESS_COARSE_LOCATION",
    "android.permission.READ_EXTERNAL_STORAGE",   "android.permission.WRITE_EXTERNAL_STORAGE",
    "android.permission.MANAGE_EXTERNAL_STORAGE", "android.permission.ACCESS_WIFI_STATE",
    "android.permission.ACCESS_NETWORK_STATE",    "android.permission.CHANGE_WIFI_STATE",
};

// The desktop has no permissions to ask; each request is logged.
void logPermissionRequests() {
    for (const char* permission : Permissions) {
        // The prefix is made a std::string because two C string pointers cannot be joined with +.
        logging::info(std::string("[UILog] permission request (none on this platform): ") +
                      permission);
    }
}
}  // namespace

void UI::startUp() {
    elements.setText(el::mainindexlanguagezh, text::ChineseButton);
    logPermissionRequests();
    scannerSettings_.restartScanModeBlink();
    // cameras points at nullCameras_ by default, so the call is valid with no scene. Real cameras
    // must be attached before startUp to receive it.
    cameras->activateView(false);
    updateChecks_.loadVersions();
    status_.restartStorageTimer();
    viewerSettings_.loadStoredControls();
    loadSavedRunSliders();
    runControl_.restoreOpenRun();
    viewerSettings_.loadForestTags();
    forest_.startUp();
    viewerSettings_.resolutionChange();
    loadProjectList();
    viewerSettings_.previewCacheHighlight();
    // Update advances the location from here on. The resulting text lands in mobileGPSData, which
    // forest mode reads through locationPrefix.
    phoneLocation_.begin();
    logging::info("[UILog]Program Start Ends");
}

// The saved-run viewer's sliders, from the stored settings.
void UI::loadSavedRunSliders() {
    elements.setValue(el::filealbumviewerpointsize, settings_.getFloat("fileAlbumViewerPointSize"));
    elements.setValue(el::filealbumvieweralpha, settings_.getFloat("fileAlbumViewerAlpha"));
}

// A list that cannot be read is kept aside, and the user told. A save killed before it finished
// left its temporary files: they go. A rename cut off between its steps is finished.
void UI::loadProjectList() {
    // The order of the three steps matters: leftovers go before the list is read, and the
    // interrupted rename is finished last because it works with the loaded projectList.
    files::removeSaveLeftovers(appDataDir_);
    const files::LoadResult list = projectList.LoadData();
    // Both statuses mean the list could not be read. The alert shows for 5 seconds and start-up
    // carries on.
    if (list.status == files::LoadStatus::KeptAside ||
        list.status == files::LoadStatus::LeftInPlace) {
        alerts_.show(text::ProjectListUnreadable, list.error, 5);
    }
    // Each returned string describes one problem. They are logged without an alert, and an empty
    // result logs nothing.
    for (const std::string& problem : files::finishInterruptedRename(appDataDir_, projectList)) {
        logging::error("[InitializeLog] Rename not finished : " + problem);
    }
}

void UI::setLanguage(const std::string& code) {
    // The language has to change first, since savedRunModeIcon reads language_.code(); in the
    // reverse order the button would keep the icon of the previous language.
    language_.set(code);
    language_.writeFixedTexts(elements);
    viewerSettings_.renderModeIcons();
    savedRunModeIcon();
}

// The saved-run viewer's colour-mode button shows its mode's icon in the current language.
void UI::savedRunModeIcon() {
    // First called from the constructor body, by way of addElements, when savedRunViewer_ already
    // exists and can report its mode.
    elements.setBackgroundImage(el::filealbumviewerrendermode,
                                renderModeIcon(savedRunViewer_.renderMode(), language_.code()));
}

void UI::scannerRunList(std::vector<std::string> names) {
    scannerRuns.items = std::move(names);
    // Set for an empty list too, so a scanner without runs differs from one that has not answered
    // yet. scannerRunListCleared empties the items but leaves this flag as it was.
    scannerRuns.getFileStatus = true;
}

}  // namespace tervalo::ui
