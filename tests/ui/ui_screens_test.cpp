// Screens and navigation, the log manager page and the update checks.
#include <deque>
#include <filesystem>
#include <fstream>

#include "ui/element_names.hpp"
#include "ui_test_support.hpp"

namespace tervalo::ui {
namespace {
using testing::UiTest;
namespace fs = std::filesystem;

TEST_F(UiTest, StartScreenFadesOutAndTheBackButtonWaitsForTheRunToEnd) {
    ASSERT_TRUE(shown(el::mainindex));
    click(el::mainindexstartbtn);
    EXPECT_FLOAT_EQ(e.at(el::mainindex).opacity, 0);
    EXPECT_FALSE(shown(el::mainindex));
    EXPECT_FLOAT_EQ(e.at(el::mainindex).transitionDelay, 0.2f);
    click(el::mainindexstartbtn);
    EXPECT_EQ(ui.viewerSettings().downSampleTicks, 11);  // a second START adds none
    EXPECT_EQ(e.at(el::viewersidebarsettingsdownsampleslider).classes,
              std::vector<std::string>{"ticks"});
    ui.run.isPlaying = true;
    click(el::viewertomainindex);
    EXPECT_FALSE(shown(el::mainindex));
    ui.run.isPlaying = false;
    click(el::viewertomainindex);
    EXPECT_TRUE(shown(el::mainindex));
    EXPECT_FLOAT_EQ(e.at(el::mainindex).opacity, 1);
}

TEST_F(UiTest, SideBarOpensOnItsButtonAndClosesOnATapOnTheView) {
    click(el::viewershowsidebarbtn);
    EXPECT_FLOAT_EQ(e.at(el::viewersidebar).right, 0);
    EXPECT_FLOAT_EQ(e.at(el::viewertopbar).top, -20);
    EXPECT_FALSE(shown(el::playBag));
    EXPECT_FALSE(shown(el::viewerdatavisualelement));
    // The frame of the opening click: not yet open, so nothing closes it.
    frame();
    EXPECT_FLOAT_EQ(e.at(el::viewersidebar).right, 0);
    // The on-screen controls toggle is ignored while the side bar is open.
    click(el::datadisplay);
    EXPECT_TRUE(ui.navigation().viewerHudDisplay);
    // A press on an element keeps it; a press on the 3D view closes it after the frame.
    press(0.9f, 0.5f, true);
    frame();
    EXPECT_FLOAT_EQ(e.at(el::viewersidebar).right, 0);
    press(0.1f, 0.5f, false);
    frame();
    EXPECT_FLOAT_EQ(e.at(el::viewersidebar).right, -40);
    EXPECT_FLOAT_EQ(e.at(el::viewertopbar).top, 0);
    EXPECT_TRUE(shown(el::playBag));
    EXPECT_FALSE(ui.navigation().viewerSidebarShowBool || ui.navigation().viewerSideBarShown);

    // Tabs: one scroll view at a time, the chosen button marked.
    click(el::viewersidebaraboutbtn);
    for (const char* view : {el::viewersidebardisplayscrollview, el::viewersidebarconnectscrollview,
                             el::viewersidebarrtkscrollview, el::viewersidebarmeshnetscrollview}) {
        EXPECT_FALSE(shown(view)) << view;
    }
    EXPECT_TRUE(shown(el::viewersidebaraboutscrollview));
    EXPECT_TRUE(e.hasClass(el::viewersidebaraboutbtn, "selectedtab"));
    EXPECT_FALSE(e.hasClass(el::viewersidebardisplaybtn, "selectedtab"));

    // The on-screen controls hide and return.
    click(el::datadisplay);
    EXPECT_FALSE(ui.navigation().viewerHudDisplay);
    EXPECT_FALSE(shown(el::cleanPoint));
    EXPECT_FLOAT_EQ(e.at(el::viewerpointsizescroller).top, -100);
    click(el::datadisplay);
    EXPECT_TRUE(shown(el::cleanPoint));
    EXPECT_FLOAT_EQ(e.at(el::viewerpointsizescroller).top, 20);
}

TEST_F(UiTest, PopUpsCloseOnAPressOutsideTheirRectangle) {
    // Where the layout reports the pop-ups, as fractions from the bottom-left corner.
    const std::pair<const char*, ScreenRect> layout[] = {
        {"viewerconfirmdeletetab", {0.35f, 0.65f, 0.38f, 0.62f}},
        {"viewerrendermodemultiselect", {0.75f, 0.8f, 0.02f, 0.62f}},
        {"statusdisplay", {0.23f, 0.48f, 0.46f, 0.89f}},
        {"rtkstatusdisplay", {0.5f, 0.75f, 0.46f, 0.89f}},
        {"savefilenameinfotab", {0.25f, 0.75f, 0.25f, 0.75f}},
        {"forestmodeoptionmarkvisualelement", {0.35f, 0.65f, 0.2f, 0.7f}},
        {"viewercamerashuttertab", {0.3f, 0.7f, 0.3f, 0.7f}},
        {"viewerforestmodeoptionvisualelement", {0.0f, 0.3f, 0.4f, 0.8f}},
        {"customtagimportoptionvisualelement", {0.25f, 0.75f, 0.25f, 0.75f}},
    };
    for (const auto& [name, rect] : layout) e.setScreenRect(name, rect);
    struct Case {
        TapOutsidePopup popup;
        std::function<void()> open;
        std::function<bool()> isOpen;
    };
    const Case cases[] = {
        {TapOutsidePopup::ClearConfirmation, [&] { click(el::cleanPoint); },
         [&] { return shown(el::viewerconfirmdeletetab); }},
        {TapOutsidePopup::ColourModeSelector, [&] { click(el::viewerrendermodebtn); },
         [&] { return ui.viewerSettings().renderModes.selectorOpen; }},
        {TapOutsidePopup::StatusPopup, [&] { click(el::topl1); },
         [&] { return shown(el::statusdisplay); }},
        {TapOutsidePopup::RtkStatusPopup,
         [&] {
             h.link->streams().rtkStatus = true;
             click(el::viewertopbarrtkstatus);
         },
         [&] { return shown(el::rtkstatusdisplay); }},
        {TapOutsidePopup::FileNameDialog,
         [&] {
             ui.runControl().viewerSidebarSettingsCustomFilename = true;
             ui.runControl().startStopTrigger();
             e.setText(el::savefilenameinput, "plot");
         },
         [&] { return shown(el::savefilenameinfotab); }},
        {TapOutsidePopup::CameraOptionTab, [&] { e.setDisplay(el::viewercameraisotab, true); },
         [&] { return shown(el::viewercameraisotab); }},
        {TapOutsidePopup::ForestOptionPanel,
         [&] {
             e.setLeft(el::viewerforestmodeoptionvisualelement, 0);
             ui.navigation().forestModeOptionShownBool = true;
         },
         [&] { return ui.navigation().forestModeOptionShownBool; }},
        {TapOutsidePopup::TagImportDialog,
         [&] { e.setDisplay(el::customtagimportoptionvisualelement, true); },
         [&] { return shown(el::customtagimportoptionvisualelement); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.popup));
        const ScreenRect r = tapOutsideRect(e, c.popup);
        c.open();
        ASSERT_TRUE(c.isOpen());
        // Inside, on both corners: stays open.
        press(r.x0, r.y0);
        press(r.x1, r.y1);
        EXPECT_TRUE(c.isOpen());
        press(r.x1 + 0.01f, (r.y0 + r.y1) / 2);
        EXPECT_FALSE(c.isOpen());
    }
    EXPECT_EQ(e.at(el::savefilenameinput).text, "");  // the dialog's field emptied
    EXPECT_FLOAT_EQ(e.at(el::viewerforestmodeoptionvisualelement).left, -30);

    // The file-name dialog stays while its QR scanner is open.
    ui.runControl().startStopTrigger();
    ui.navigation().panels.qrCodeScanShown = true;
    press(0.05f, 0.05f);
    EXPECT_TRUE(shown(el::savefilenameinfotab));

    // Of the camera tab, the forest panel and the import dialog only the first open one
    // counts: a press outside the import dialog inside the camera tab closes neither.
    e.setDisplay(el::viewercamerashuttertab, true);
    e.setDisplay(el::customtagimportoptionvisualelement, true);
    press(0.69f, 0.69f);  // inside the camera tab, inside the import dialog
    press(0.3f, 0.26f);   // inside the import dialog, outside the camera tab
    EXPECT_FALSE(shown(el::viewercamerashuttertab));
    EXPECT_TRUE(shown(el::customtagimportoptionvisualelement));
    press(0.1f, 0.1f);
    EXPECT_FALSE(shown(el::customtagimportoptionvisualelement));
}

TEST_F(UiTest, ClearConfirmationEmptiesTheLiveViewAndTheSavedRun) {
    const LivePoint loaded[] = {{1, 2, 3}, {4, 5, 6}};
    ui.crop().stack().setShown(files::PointBuffer::copyOf(loaded));
    e.setText(el::readfilename, "MT20240315-142501");
    click(el::cleanPoint);
    click(el::viewerdeleteconfirmno);
    EXPECT_FALSE(shown(el::viewerconfirmdeletetab));
    EXPECT_EQ(ui.crop().stack().shown().size(), 2u);
    click(el::cleanPoint);
    click(el::viewerdeleteconfirmyes);
    EXPECT_FALSE(shown(el::viewerconfirmdeletetab));
    EXPECT_EQ(e.at(el::readfilename).text, "");
    EXPECT_TRUE(ui.crop().stack().shown().empty());
    EXPECT_EQ(ui.savedRunViewer().shownPointCount(), 0);
}

TEST_F(UiTest, VolumeKeysActAsTheStartButton) {
    ui.runControl().viewerSidebarSettingsCustomFilename = true;
    ui.OnVolumeDown();
    EXPECT_TRUE(shown(el::savefilenameinfotab));
    click(el::closesavefileinfotabbtn);
    ui.OnVolumeUp();
    EXPECT_TRUE(shown(el::savefilenameinfotab));
}

class RecordingShare final : public DesktopShare {
public:
    void shareFile(const std::string& path) override { shared.push_back(path); }
    std::vector<std::string> shared;
};

// A crop save killed before it finished leaves its temporary files; the start-up removes them
// and nothing else. A rename killed after the point record file moved is finished.
TEST_F(UiTest, StartUpCleansUpAfterAKilledSaveOrRename) {
    fs::create_directories(h.dir / "record");
    for (const char* name : {"record-save.tmp", "pathRecord-save.tmp", "record/run.tmp"}) {
        std::ofstream(h.dir / name) << "x";
    }
    ui.projectList.AddFile("A", "00:01:02", {});
    std::ofstream(h.dir / "record" / "B") << "points";
    std::ofstream(h.dir / "Json" / "rename.txt") << "A\nB\n";
    ui.startUp();
    EXPECT_FALSE(fs::exists(h.dir / "record-save.tmp"));
    EXPECT_FALSE(fs::exists(h.dir / "pathRecord-save.tmp"));
    EXPECT_TRUE(fs::exists(h.dir / "record/run.tmp"));  // a run may have such a name
    EXPECT_EQ(ui.projectList.GetDuration("B"), "00:01:02");
    EXPECT_FALSE(fs::exists(h.dir / "Json" / "rename.txt"));
}

TEST_F(UiTest, LogManagerListsSharesAndDeletesTheSelection) {
    RecordingShare share;
    ui.share = &share;
    fs::create_directories(h.dir / "Log");
    for (const char* name : {"a_Log.txt", "b_Log.txt", "c_Log.txt"}) {
        std::ofstream(h.dir / "Log" / name) << "x";
    }
    click(el::mainindexmanagerbtn);
    EXPECT_TRUE(shown(el::managertab));
    const std::vector<std::string> listed = e.at(el::logmanagerlistview).items;
    ASSERT_EQ(listed.size(), 3u);
    // Outside multi-select a tap shares exactly that file.
    e.userItem(el::logmanagerlistview, 1);
    EXPECT_EQ(share.shared, std::vector<std::string>{h.dir.string() + "/Log/" + listed[1]});

    click(el::logmanagermultiselectbtn);
    EXPECT_FALSE(e.at(el::logmanagerlistview).itemSelectors);  // on the next frame
    frame();
    EXPECT_TRUE(e.at(el::logmanagerlistview).itemSelectors);
    EXPECT_EQ(e.at(el::logmanagermultiselectbtn).text, "Cancel");
    EXPECT_TRUE(shown(el::logmanagerdeletebtn));
    e.userItem(el::logmanagerlistview, 0);
    e.userItem(el::logmanagerlistview, 2);
    e.userItem(el::logmanagerlistview, 2);  // untick
    e.userItem(el::logmanagerlistview, 1);
    EXPECT_EQ(e.at(el::logmanagerlistview).itemChecked, (std::vector<bool>{true, true, false}));
    click(el::logmanagerdeletebtn);
    EXPECT_EQ(ui.logManager().logFileList, std::vector<std::string>{listed[2]});
    EXPECT_TRUE(fs::exists(h.dir / "Log" / listed[2]));
    EXPECT_FALSE(fs::exists(h.dir / "Log" / listed[0]));
    EXPECT_EQ(share.shared.size(), 1u);  // taps in multi-select share nothing
    frame();
    EXPECT_EQ(e.at(el::logmanagermultiselectbtn).text, "Delete");
    EXPECT_FALSE(shown(el::logmanagerdeletebtn));

    click(el::managerquitbtn);
    EXPECT_FALSE(shown(el::managertab));
}

// Requests answered when the test says so.
class FakeHttp final : public HttpGetter {
public:
    struct Pending {
        std::string url, path;
        std::optional<HttpResult> result;
    };
    class Request final : public HttpRequest {
    public:
        explicit Request(std::shared_ptr<Pending> p) : p_(std::move(p)) {}
        std::optional<HttpResult> poll() override { return p_->result; }
        void abort() override {}

    private:
        std::shared_ptr<Pending> p_;
    };
    std::unique_ptr<HttpRequest> get(const std::string& url, const std::string& path) override {
        requests.push_back(std::make_shared<Pending>(Pending{url, path, std::nullopt}));
        return std::make_unique<Request>(requests.back());
    }
    std::vector<std::shared_ptr<Pending>> requests;
};

TEST_F(UiTest, UpdateChecksRunAcrossFramesAgainstTheCloudHost) {
    FakeHttp http;
    ui.http = &http;
    h.store.setString("cloudHost", "127.0.0.9");
    h.link->state().deviceObjModel = 1;
    ui.updateChecks().applicationVersionNum = Version::parse("0.2.4");

    // Firmware: a body that is no version changes nothing; a version is stored.
    ui.updateChecks().deviceFirmwareVersionCheck();
    ASSERT_EQ(http.requests.size(), 1u);
    EXPECT_EQ(http.requests[0]->url,
              "http://127.0.0.9:8866/checkfirmwareversion/?machineName=orbisk");
    frame();  // still waiting: nothing happens
    http.requests[0]->result = HttpResult{true, "not-a-version", ""};
    frame();
    EXPECT_EQ(ui.settings().getString("deviceFirmwareUpdateVersionNum"), "0.0.1");
    ui.updateChecks().deviceFirmwareVersionCheck();
    http.requests[1]->result = HttpResult{true, "0.1.7", ""};
    frame();
    EXPECT_EQ(ui.settings().getString("deviceFirmwareUpdateVersionNum"), "0.1.7");
    EXPECT_EQ(ui.gates.deviceFirmwareUpdateVersionNum, Version::parse("0.1.7"));

    // App: the same version shows no tip; a newer one does.
    ui.updateChecks().ApplicationVersionCheck();
    http.requests[2]->result = HttpResult{true, "0.2.4", ""};
    frame();
    EXPECT_FALSE(shown(el::applicationupdatetip));
    ui.updateChecks().ApplicationVersionCheck();
    http.requests[3]->result = HttpResult{true, "0.3.0", ""};
    frame();
    EXPECT_TRUE(shown(el::applicationupdatetip));
    EXPECT_EQ(e.at(el::applicationupdatetipLabel).text, "Tervalo 0.3.0 Now Available, Update Now?");

    // "Yes" with the package already there only hides the tip.
    fs::create_directories(h.dir / "apk");
    std::ofstream(h.dir / "apk" / "Tervalo_0.3.0.apk") << "package";
    click(el::applicationupdatetipyes);
    EXPECT_FALSE(shown(el::applicationupdatetip));
    EXPECT_EQ(http.requests.size(), 4u);
    // Without it the download starts into the package file; on success the app counts itself
    // as updated.
    fs::remove(h.dir / "apk" / "Tervalo_0.3.0.apk");
    click(el::applicationupdatetipyes);
    ASSERT_EQ(http.requests.size(), 5u);
    EXPECT_EQ(http.requests[4]->url, "http://127.0.0.9:8866/download/Tervalo");
    EXPECT_EQ(http.requests[4]->path, h.dir.string() + "/apk/Tervalo_0.3.0.apk");
    std::ofstream(http.requests[4]->path) << "package";  // the client renames it there when whole
    http.requests[4]->result = HttpResult{true, "", ""};
    frame();
    EXPECT_EQ(ui.updateChecks().applicationVersionNum, Version::parse("0.3.0"));

    // A failed request is only logged.
    ui.updateChecks().deviceFirmwareVersionCheck();
    http.requests[5]->result = HttpResult{false, "", "connection refused"};
    frame();
    EXPECT_TRUE(h.log->has("[FirmwareVersionCheckError] Error : connection refused"));
    EXPECT_EQ(ui.settings().getString("deviceFirmwareUpdateVersionNum"), "0.1.7");
}

}  // namespace
}  // namespace tervalo::ui
