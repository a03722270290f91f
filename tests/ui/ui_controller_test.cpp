// The interface controller on its element model: the element table, the languages, the status
// presentation, the viewer settings and the run-control inputs.
#include <set>

#include "ui/album_elements.hpp"
#include "ui/element_names.hpp"
#include "ui/element_table.hpp"
#include "ui/texts.hpp"
#include "ui_test_support.hpp"

namespace tervalo::ui {
namespace {
using testing::UiTest;

// Both tables feed one set of names, and insert reports false in second for a name already there,
// so a duplicate fails with that name. The texts are then looked up in the same set, which catches
// a text left behind after an element was renamed.
TEST(ElementTable, NamesAreUniqueAndEveryTextAndHandlerTargetsOne) {
    std::set<std::string> names;
    for (const ElementSpec& s : elementTable()) {
        EXPECT_TRUE(names.insert(s.name).second) << "twice: " << s.name;
    }
    // The album names join the same set, so a name used in both tables fails too. The total at the
    // end therefore covers both tables: the UI's model must hold exactly that many elements.
    for (const ElementSpec& s : albumElementTable()) {
        EXPECT_TRUE(names.insert(s.name).second) << "twice: " << s.name;
    }
    for (const ElementText& t : elementTexts()) {
        EXPECT_TRUE(names.count(t.element)) << "text for a missing element: " << t.element;
    }
    settings::MemorySettingsStore store;
    // Declared before the UI so that it already exists while the UI's constructor runs, and is
    // destroyed only after the UI.
    tervalo::testing::FailOnMissingElement missingElements;
    UI ui(store, "/nonexistent");
    for (const ElementSpec& s : elementTable()) {
        const Element* e = ui.elements.find(s.name);
        // An ASSERT, because the next line dereferences the pointer that find returned.
        ASSERT_NE(e, nullptr) << s.name;
        EXPECT_EQ(e->kind, s.kind) << s.name;
    }
    // The controller never made an element of its own outside the table.
    EXPECT_EQ(ui.elements.names().size(), names.size());
}

TEST(ElementModel, WritingWhatIsShownRaisesNoChange) {
    ElementModel m;
    m.add(el::alert, ElementKind::Container);
    int changes = 0;
    // The observer is attached after add, so the counter covers only the writes below.
    m.observe([&](const Element&) { ++changes; });
    m.setDisplay(el::alert, false, 2);
    m.setDisplay(el::alert, false, 2);  // a per-frame rewrite does not restart the hide delay
    m.setText(el::alert, "a");
    m.setText(el::alert, "a");
    // Four writes but two changes: the first setDisplay and the first setText count, while their
    // exact repeats do not.
    EXPECT_EQ(changes, 2);
    m.setDisplay(el::alert, true);
    m.setDisplay(el::alert, false, 2);
    // The hide has the same arguments as the first one, yet it counts again because the element
    // was shown in between: 2 + 1 + 1 = 4.
    EXPECT_EQ(changes, 4);
}

// Two kinds of text are told apart here. A click on a language rewrites the table's fixed texts
// within the click itself, while the values computed from the link's state come back only when the
// next frame writes them.
TEST_F(UiTest, LanguageSwitchFixedTextsAtOnceDynamicTextsNextFrameMessagesKeepTheirs) {
    ready();
    frame();
    click(el::topl1);
    ASSERT_TRUE(shown(el::statusdisplay));
    EXPECT_EQ(e.at(el::viewerstatuslidarlabel).text, "Work");
    // Raised before the switch with both wordings, so the check after the click shows that a
    // message already in the box is not replaced by its Chinese wording.
    ui.alertDisplay("Mapping Time Out", "等待超时", 2);

    click(el::mainindexlanguagezh);
    EXPECT_EQ(ui.language().code(), "zh");
    EXPECT_EQ(e.at(el::viewerstatuslidartitle).text, "雷达状态 : ");  // at once
    EXPECT_EQ(e.at(el::viewersizelabel).text, "点\n云\n大\n小");
    // The value rows are fixed texts too ("---") until the next frame writes them again.
    EXPECT_EQ(e.at(el::viewerstatuslidarlabel).text, "---");
    EXPECT_EQ(e.at(el::alertmsg).text, "Mapping Time Out");  // one-time message keeps English
    EXPECT_EQ(e.at(el::viewerrendermodebtn).backgroundImage, "icon/intensity_zh");
    EXPECT_EQ(e.at(el::viewerrendermodeselect3).backgroundImage, "icon/axis_zh");
    frame();
    EXPECT_EQ(e.at(el::viewerstatuslidarlabel).text, "正常");
    EXPECT_EQ(e.at(el::viewerdevicename).text, "设备未连接");

    click(el::mainindexlanguageen);
    EXPECT_EQ(e.at(el::viewerstatuslidartitle).text, "Lidar Status : ");
    // The two language buttons differ only in the lowest byte of their colour, a0 for the language
    // in use and 00 for the other.
    EXPECT_EQ(e.at(el::mainindexlanguageen).backgroundColour, 0xa0a0a0a0u);
    EXPECT_EQ(e.at(el::mainindexlanguagezh).backgroundColour, 0xa0a0a000u);
    // Two alerts in a row: the box shows the second.
    ui.alertDisplay("one", "一", 2);
    ui.alertDisplay("two", "二", 2);
    EXPECT_EQ(e.at(el::alertmsg).text, "two");
}

// Each name is entered as user input, which has to update three things together: the legality
// flag, the visibility of the warning and its wording. An empty name has a wording of its own. The
// dot is legal in plot_A-01.x, so ../up is not refused merely for containing dots.
TEST_F(UiTest, NameCheck) {
    const struct {
        const char* name;
        bool legal;
        const char* message;
    } cases[] = {
        {"plot_A-01.x", true, ""},
        {"", false, "Filename can't no be empty"},
        {"two words", false, "only letters numbers score and underscore are allowed"},
        {"样地", false, "only letters numbers score and underscore are allowed"},
        {"../up", false, "only letters numbers score and underscore are allowed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        e.userText(el::savefilenameinput, c.name);
        EXPECT_EQ(ui.runControl().saveFileNameInputIsLegal, c.legal);
        EXPECT_EQ(shown(el::savefilenameinfoalert), !c.legal);
        // For a legal name the warning is hidden, so its text is not checked.
        if (!c.legal) {
            EXPECT_EQ(e.at(el::savefilenameinfoalertlabel).text, c.message);
        }
    }
}

// The field is in centimetres and the run's value in metres, so 5.5 becomes 0.055. Both limits, 1
// and 10, are accepted without an alert. Text that is not a number is treated like a value below
// the range and ends at 1. A corrected value has to reach the run, the field and the stored
// setting alike.
TEST_F(UiTest, ResolutionFieldIsClampedWithItsAlert) {
    const struct {
        const char* text;
        float metres;
        const char* field;
        const char* alert;  // nullptr: none
    } cases[] = {
        {"5.5", 0.055f, "5.5", nullptr},
        {"1", 0.01f, "1", nullptr},
        {"10", 0.1f, "10", nullptr},
        {"0.5", 0.01f, "1", "Resolution out of range, Set to 1 cm."},
        {"abc", 0.01f, "1", "Resolution out of range, Set to 1 cm."},
        {"12", 0.1f, "10", "Resolution out of range, Set to 10 cm."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> alerts;
        // The callback refers to this pass's own vector, so it is set again in each pass before
        // anything is typed.
        ui.onAlert = [&](const std::string& text, int) { alerts.push_back(text); };
        e.userText(el::resolution, c.text);
        EXPECT_FLOAT_EQ(ui.run.resolutionNum, c.metres);
        EXPECT_EQ(e.at(el::resolution).text, c.field);
        EXPECT_EQ(h.store.getString("ResolutionText"), c.field);
        if (c.alert) {
            // Comparing the whole vector also shows that the alert came once: writing the
            // corrected value back into the field raises no second one.
            EXPECT_EQ(alerts, std::vector<std::string>{c.alert});
        } else {
            EXPECT_TRUE(alerts.empty());
        }
    }
}

// One input field serves two ranges. Mode 2 puts its number into displayRange and mode 1 into
// zPlatRange, while a range that the mode does not use stands at 10000. Mode 0 leaves both at
// 10000.
TEST_F(UiTest, ClippingFollowsTheChoiceAndItsField) {
    // Typed before a mode is chosen, so the click on the solid button has to read the field
    // itself.
    e.userText(el::viewersidebarclipinput, "2.5");
    click(el::viewersidebarclipsolidbtn);
    EXPECT_EQ(ui.run.clipMode, 2);
    EXPECT_FLOAT_EQ(h.link->view().display.displayRange, 2.5f);
    EXPECT_FLOAT_EQ(e.at(el::viewersidebarclipselect).left, 57);
    e.userText(el::viewersidebarclipinput, "4");
    EXPECT_FLOAT_EQ(h.link->view().display.displayRange, 4);
    // Changing from solid to plane moves the 4 still in the field to zPlatRange and puts
    // displayRange back to 10000, so the old limit does not linger.
    click(el::viewersidebarclipplanebtn);
    EXPECT_EQ(ui.run.clipMode, 1);
    EXPECT_FLOAT_EQ(h.link->view().display.zPlatRange, 4);
    EXPECT_FLOAT_EQ(h.link->view().display.displayRange, 10000);
    // Text without a number gives a range of 0, not the previous 4 and not the 10000 of an unused
    // range.
    e.userText(el::viewersidebarclipinput, "not a number");
    EXPECT_FLOAT_EQ(h.link->view().display.zPlatRange, 0);
    click(el::viewersidebarclipnonebtn);
    EXPECT_EQ(ui.run.clipMode, 0);
    EXPECT_FLOAT_EQ(h.link->view().display.displayRange, 10000);
    EXPECT_FLOAT_EQ(h.link->view().display.zPlatRange, 10000);
    e.userText(el::viewersidebarclipinput, "3");
    EXPECT_FLOAT_EQ(h.link->view().display.displayRange, 10000);  // mode none: no change
    // Forest mode keeps plane and solid away.
    ui.run.viewerSidebarDisplayForestModeToggle = true;
    // The mode was already 0, so a mode still at 0 after this click shows that the click was
    // refused.
    click(el::viewersidebarclipsolidbtn);
    EXPECT_EQ(ui.run.clipMode, 0);
}

// A click only makes a request. It stays pending until a heartbeat reports the chosen mode or,
// once ten seconds have passed, until a reported mode replaces it. Time moves only by the frames'
// milliseconds, so the order of heartbeats and frames decides each outcome.
TEST_F(UiTest, ScanModeRequestBlinksUntilConfirmedAndFallsBackAfterTenSeconds) {
    ready();
    h.link->state().deviceFirmwareVersionNum = Version::parse("0.0.20");
    heartbeat([](HeartbeatStatus& s) { s.deviceScanMode = 0; });
    frame();
    EXPECT_EQ(e.at(el::viewertopbarscanmodelabel).text, "OUTDOOR MODE");
    EXPECT_FLOAT_EQ(e.at(el::viewertopbarscanmodevisualelement).opacity, 1);

    // Confirmed: the class blinks each second until the scanner reports the choice.
    click(el::viewersidebarscanmodein);
    EXPECT_TRUE(ui.scannerSettings().scanMode.pending);
    EXPECT_FLOAT_EQ(e.at(el::viewersidebarscanmodeselect).right, 20);
    // The blink changes when more than a second has passed since its last change: 1001 ms switches
    // the class on, 500 ms more leaves it, and the next 600 ms make 1100 ms and switch it off.
    frame(1001);
    EXPECT_TRUE(e.hasClass(el::viewersidebarscanmodeselect, "viewersidebarscanmodeoutloading"));
    frame(500);
    EXPECT_TRUE(e.hasClass(el::viewersidebarscanmodeselect, "viewersidebarscanmodeoutloading"));
    frame(600);
    EXPECT_FALSE(e.hasClass(el::viewersidebarscanmodeselect, "viewersidebarscanmodeoutloading"));
    heartbeat([](HeartbeatStatus& s) { s.deviceScanMode = 1; });
    // Another full second would switch the class on again, so its absence shows that the
    // confirmation ended the blinking as well as the request.
    frame(1001);
    EXPECT_FALSE(ui.scannerSettings().scanMode.pending);
    EXPECT_FALSE(e.hasClass(el::viewersidebarscanmodeselect, "viewersidebarscanmodeoutloading"));
    frame();
    EXPECT_EQ(e.at(el::viewertopbarscanmodelabel).text, "NORMAL MODE");

    // Never confirmed while the scanner reports no mode: stays pending past 10 s.
    click(el::viewersidebarscanmodeout);
    heartbeat([](HeartbeatStatus& s) { s.deviceScanMode = -1; });
    // Twelve frames of 1001 ms make 12012 ms, well past the ten-second limit, yet without a
    // reported mode there is nothing to fall back to.
    for (int i = 0; i < 12; ++i) frame(1001);
    EXPECT_TRUE(ui.scannerSettings().scanMode.pending);
    EXPECT_FLOAT_EQ(e.at(el::viewertopbarscanmodevisualelement).opacity, 0);
    // A reported mode again: the request falls back to it.
    heartbeat([](HeartbeatStatus& s) { s.deviceScanMode = 1; });
    // The limit has already passed, so one frame with a reported mode is enough. The choice
    // becomes the reported 1, not the 0 mode that was asked for.
    frame(1001);
    EXPECT_FALSE(ui.scannerSettings().scanMode.pending);
    EXPECT_EQ(ui.scannerSettings().scanMode.chosen, "1");
    EXPECT_FLOAT_EQ(e.at(el::viewersidebarscanmodeselect).right, 20);

    // Refusals: the same mode, a run in progress, the degenerate mode on old firmware.
    click(el::viewersidebarscanmodein);
    // Mode 1 is already the chosen one after the fallback, so asking for it again starts no
    // request.
    EXPECT_FALSE(ui.scannerSettings().scanMode.pending);
    h.link->state().deviceFirmwareVersionNum = Version::parse("0.0.13");
    std::string alert;
    ui.onAlert = [&](const std::string& text, int) { alert = text; };
    click(el::viewersidebarscanmodede);
    EXPECT_EQ(alert, "Firmware not support, Please upgrade.");
    EXPECT_FALSE(ui.scannerSettings().scanMode.pending);
}

// The scanner answered the RTK page's fields: the controller words the outcome.
TEST_F(UiTest, RtkSettingsOutcomeAlert) {
    const struct {
        bool confirmed;
        const char* alert;
    } cases[] = {{true, "Success"}, {false, "Failed"}};
    for (const auto& c : cases) {
        std::string alert;
        int seconds = 0;
        // The text and the seconds start empty and zero in each pass, so a callback that was not
        // called would fail the checks.
        ui.onAlert = [&](const std::string& text, int s) { alert = text, seconds = s; };
        ui.rtkSettingsConfirmed(c.confirmed);
        EXPECT_EQ(alert, c.alert);
        EXPECT_EQ(seconds, 2);
    }
}

TEST_F(UiTest, StatusPresentation) {
    ready();
    heartbeat([](HeartbeatStatus& s) {
        s.diskSize = 128;
        s.diskUsed = 120.5f;
    });
    // The colour follows the exact temperature and the text the rounded one: 75 still has the
    // first colour, anything above it up to and including 80 the second, anything above 80 the
    // third. That is why 80 and 80.1 both read "80" in different colours. A reading of 0 shows as
    // "---" in the third colour.
    const struct {
        float temperature;
        const char* text;
        uint32_t colour;
    } temperatures[] = {{75, "75", 0x00ff00ff},
                        {75.5f, "76", 0xffb300ff},
                        {80, "80", 0xffb300ff},
                        {80.1f, "80", 0xff0000ff},
                        {0, "---", 0xff0000ff}};
    for (const auto& t : temperatures) {
        heartbeat([&](HeartbeatStatus& s) { s.deviceCPUTemperature = t.temperature; });
        frame();
        EXPECT_EQ(e.at(el::viewercputemperaturelabel).text, t.text) << t.temperature;
        EXPECT_EQ(e.at(el::viewercpulabel1).colour, t.colour) << t.temperature;
    }
    // With 120.5 of 128 used the card still counts as working; the row changes below because of
    // the status code.
    EXPECT_EQ(e.at(el::viewerstatussdlabel).text, "Work");
    EXPECT_EQ(e.at(el::wlanstatus).text, "Connected");
    heartbeat([](HeartbeatStatus& s) { s.sdCardStatus = 2; });
    frame();
    EXPECT_EQ(e.at(el::viewerstatussdlabel).text, "---");
    // The sub-camera's record button is there only with a sub-camera attached.
    EXPECT_FALSE(e.at(el::subcamrecbtn).enabled);
    // The sub-camera rows appear with code 11.
    heartbeat([](HeartbeatStatus& s) {
        s.deviceSensorStatus = 11;
        s.insta360Status = 1;
    });
    frame();
    EXPECT_TRUE(ui.gates.deviceSensorWorkBool);
    EXPECT_TRUE(shown(el::viewersidebarsettingscamerasection));
    EXPECT_FLOAT_EQ(e.at(el::viewertopbarsubcamstatus).opacity, 1);
    EXPECT_TRUE(e.at(el::subcamrecbtn).enabled);
    // The firmware tip names the newest version and its button dismisses it.
    ui.gates.deviceFirmwareUpdateVersionNum = Version::parse("0.1.2");
    ui.firmwareNeedsUpdate();
    frame();
    EXPECT_TRUE(shown(el::devicefirmwareupdatetip));
    EXPECT_EQ(e.at(el::devicefirmwareupdatelabel).text,
              "Device Firmware Version (0.1.2) Available Now.");
    click(el::devicefirmwareupdatebtn);
    // The frame after the click matters: it shows that the per-frame update does not bring the
    // dismissed tip back.
    frame();
    EXPECT_FALSE(shown(el::devicefirmwareupdatetip));
}

// During the lost-link countdown the top bar says so instead of its link state.
TEST_F(UiTest, TopBarShowsTheLostLinkCountdown) {
    frame();
    // The countdown borrows the label of the link state, so the earlier text is kept to check that
    // it returns when the countdown ends.
    const std::string before = e.at(el::wlanstatus).text;
    ui.lostLinkAlert(true, "7");
    frame();
    EXPECT_TRUE(shown(el::viewermappingalertvisualelement));
    EXPECT_EQ(e.at(el::wlanstatus).text, "Link lost, ends in 7 s");
    click(el::mainindexlanguagezh);
    frame();
    EXPECT_EQ(e.at(el::wlanstatus).text, "连接中断，倒计时 7 s");
    click(el::mainindexlanguageen);
    ui.lostLinkAlert(false, {});
    frame();
    EXPECT_EQ(e.at(el::wlanstatus).text, before);
}

// What the link had to drop is shown under the point counter, in the interface's language.
TEST_F(UiTest, LinkDropsAreShownInTheLanguage) {
    frame();
    EXPECT_EQ(e.at(el::viewerlinkdropslabel).text, "");
    // Nothing drains the queue inside the loop, so it overflows by exactly 3, provided it was
    // empty beforehand. The tasks are empty because only their number counts.
    for (size_t i = 0; i < MainThreadQueue::DefaultLimit + 3; ++i) h.queue.postData([] {});
    frame();
    EXPECT_EQ(e.at(el::viewerlinkdropslabel).text, "3 updates dropped");
    click(el::mainindexlanguagezh);
    frame();
    EXPECT_EQ(e.at(el::viewerlinkdropslabel).text, "3 次更新被丢弃");
}

TEST_F(UiTest, GgaPositionCarriesItsHemisphere) {
    h.link->streams().rtkStatus = true;
    const struct {
        const char* sentence;
        const char* latitude;
        const char* longitude;
        const char* quality;
    } cases[] = {
        {"$GPGGA,081836,3958.12345,N,11620.54321,E,4,12,0.8,45.3,M,0,M,,", "39.968724",
         "116.342387", "Centimeter"},
        {"$GNGGA,081836,3958.12345,S,11620.54321,W,5,09,0.8,-2.5,M,0,M,,", "-39.968724",
         "-116.342387", "Decimeter"},
        // An altitude that is not a number leaves the position.
        {"$GPGGA,081836,1000.0,N,01000.0,E,1,09,0.8,4x,M,0,M,,", "-39.968724", "-116.342387",
         "Meter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        h.link->streams().receveGPSString.set(c.sentence);
        frame();
        EXPECT_EQ(e.at(el::gpsmsg).text, c.sentence);
        EXPECT_EQ(e.at(el::viewerrtkstatuslatitudelabel).text, c.latitude);
        EXPECT_EQ(e.at(el::viewerrtkstatuslongitudelabel).text, c.longitude);
        EXPECT_EQ(e.at(el::viewerrtkstatusqualitylabel).text, c.quality);
    }
    // Still the altitude of the second case, as the unreadable 4x did not replace it.
    EXPECT_EQ(e.at(el::viewerrtkstatusaltitudelabel).text, "-2.5");
    // Not GGA: only the sentence line.
    h.link->streams().receveGPSString.set("$GPRMC,081836,A,1000.0,N");
    frame();
    // The sentence holds 1000.0,N, but as it is not GGA the latitude from the second case stays.
    EXPECT_EQ(e.at(el::viewerrtkstatuslatitudelabel).text, "-39.968724");
}

// A mode set from outside (the app's --display-mode) shows on the button, and the selector
// offers the other three.
TEST_F(UiTest, ColourModeButtonShowsTheModeInForce) {
    // The offered modes are the remaining three in ascending order, so mode 2 on the button leaves
    // 0, 1 and 3.
    const struct {
        int mode;
        const char* button;
        std::array<const char*, 3> offered;
    } cases[] = {
        {0, "icon/RGB", {"icon/Intensity", "icon/Mono8", "icon/AxisY"}},
        {1, "icon/Intensity", {"icon/RGB", "icon/Mono8", "icon/AxisY"}},
        {2, "icon/Mono8", {"icon/RGB", "icon/Intensity", "icon/AxisY"}},
        {3, "icon/AxisY", {"icon/RGB", "icon/Intensity", "icon/Mono8"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ui.viewerSettings().showModeInForce(c.mode);
        EXPECT_EQ(e.at(el::viewerrendermodebtn).backgroundImage, c.button);
        EXPECT_EQ(e.at(el::viewerrendermodeselect1).backgroundImage, c.offered[0]);
        EXPECT_EQ(e.at(el::viewerrendermodeselect2).backgroundImage, c.offered[1]);
        EXPECT_EQ(e.at(el::viewerrendermodeselect3).backgroundImage, c.offered[2]);
    }
    // Choosing from there swaps as usual: monochrome to the button, height back to the choices.
    click(el::viewerrendermodebtn);
    // The last case left mode 3 on the button and mode 2 in the third slot, so this click
    // exchanges those two.
    click(el::viewerrendermodeselect3);
    EXPECT_EQ(h.link->view().display.displayModeValue, 2);
    EXPECT_EQ(e.at(el::viewerrendermodebtn).backgroundImage, "icon/Mono8");
    EXPECT_EQ(e.at(el::viewerrendermodeselect3).backgroundImage, "icon/AxisY");
}

TEST_F(UiTest, ColourModeChoiceSwapsWithTheButton) {
    // Button intensity, choices RGB, monochrome, height.
    click(el::viewerrendermodebtn);
    EXPECT_TRUE(ui.viewerSettings().renderModes.selectorOpen);
    EXPECT_FLOAT_EQ(e.at(el::viewerrendermodemultiselect).bottom, 2);
    click(el::viewerrendermodeselect3);
    EXPECT_EQ(ui.viewerSettings().renderModes.button, 3);
    EXPECT_EQ(ui.viewerSettings().renderModes.offered[2], 1);
    EXPECT_EQ(h.link->view().display.displayModeValue, 3);
    EXPECT_EQ(e.at(el::viewerrendermodebtn).backgroundImage, "icon/AxisY");
    EXPECT_EQ(e.at(el::viewerrendermodeselect3).backgroundImage, "icon/Intensity");
    EXPECT_FALSE(ui.viewerSettings().renderModes.selectorOpen);
    EXPECT_FLOAT_EQ(e.at(el::viewerrendermodemultiselect).opacity, 0);
    // A swap only exchanges the button with the clicked slot, so a second click on the same slot
    // restores the starting order: 1 on the button and 3 in the slot.
    click(el::viewerrendermodeselect3);
    EXPECT_EQ(ui.viewerSettings().renderModes.button, 1);
    EXPECT_EQ(ui.viewerSettings().renderModes.offered[2], 3);
}

// Each view keeps its own field of view. The third-person value is saved first, so that a preset
// chosen in first person can be shown to leave it alone.
TEST_F(UiTest, FieldOfViewActsOnTheCurrentViewsCamera) {
    ViewerCameras& cameras = *ui.cameras;
    const float thirdPerson = cameras.fieldOfView(false);
    click(el::viewercameramodebtn);
    EXPECT_EQ(ui.viewerSettings().camera.mode, 1);
    EXPECT_TRUE(cameras.firstPersonActive);
    EXPECT_EQ(e.at(el::viewercameramodebtn).backgroundImage, "icon/fpvview");
    click(el::viewersidebarfov50mm);
    EXPECT_FLOAT_EQ(cameras.fieldOfView(true), 46.8f);
    EXPECT_FLOAT_EQ(cameras.fieldOfView(false), thirdPerson);
    EXPECT_FALSE(shown(el::viewersidebarcamerafov));
    EXPECT_FLOAT_EQ(e.at(el::viewersidebarfovselect).right, 30);
    // A preset hides the slider and the custom choice shows it, starting from the 46.8 in force so
    // that the view does not jump.
    click(el::viewersidebarfovcustom);
    EXPECT_TRUE(shown(el::viewersidebarcamerafov));
    EXPECT_FLOAT_EQ(e.at(el::viewersidebarcamerafov).value, 46.8f);
    click(el::viewercameramodebtn);
    EXPECT_EQ(ui.viewerSettings().camera.mode, 0);
    EXPECT_FALSE(cameras.firstPersonActive);
}

TEST_F(UiTest, PointSizeFollowsTheScrollerAndDownSampleRoundsToEven) {
    e.raise(el::viewerpointsizescroller, ElementEvent::PointerDown);
    EXPECT_FLOAT_EQ(e.at(el::viewerpointsizescroller).opacity, 1);
    // The size depends on where the value lies between low and high, so the range is fixed first:
    // 100 is the middle of 0 to 200 and gives 5.5, while 400 lies beyond the end and is held at
    // 10.
    e.change(el::viewerpointsizescroller, [](Element& s) { s.low = 0, s.high = 200; });
    e.userValue(el::viewerpointsizescroller, 100);
    EXPECT_FLOAT_EQ(ui.viewerSettings().pointSize.value, 5.5f);
    EXPECT_EQ(e.at(el::viewerpointsizelabel).text, "5.5");
    EXPECT_FLOAT_EQ(h.link->view().display.pointSize, 5.5f);
    e.userValue(el::viewerpointsizescroller, 400);
    EXPECT_FLOAT_EQ(ui.viewerSettings().pointSize.value, 10);
    ui.pointerEvent({false, 0.9f, 0.9f, false});  // released anywhere
    EXPECT_FLOAT_EQ(e.at(el::viewerpointsizescroller).opacity, 0);
    EXPECT_EQ(e.at(el::viewerpointsizelabel).text, "");  // the value hides after use

    // The halves show the rounding rule: 2.5 goes down to 2 and 3.5 up to 4, each to the even
    // neighbour. The slider itself is moved to the rounded value too, so it shows what is in
    // force.
    for (const auto& [value, rounded] : {std::pair{2.5f, 2}, {3.5f, 4}, {7.4f, 7}}) {
        e.userValue(el::viewersidebarsettingsdownsampleslider, value);
        EXPECT_EQ(ui.viewerSettings().downSampleValue, rounded) << value;
        EXPECT_FLOAT_EQ(e.at(el::viewersidebarsettingsdownsampleslider).value, rounded);
    }
}

// Only switching on depends on a run. With the run over, the last click can still switch following
// off, so the mode cannot get stuck on.
TEST_F(UiTest, FollowModeOnlyTurnsOnDuringARun) {
    click(el::viewerfollowdevicebtn);
    EXPECT_FALSE(ui.viewerSettings().followDevice);
    ui.run.isPlaying = true;
    click(el::viewerfollowdevicebtn);
    EXPECT_TRUE(ui.viewerSettings().followDevice);
    EXPECT_EQ(e.at(el::viewerfollowdevicebtn).backgroundImage, "icon/followmove");
    ui.run.isPlaying = false;
    click(el::viewerfollowdevicebtn);
    EXPECT_FALSE(ui.viewerSettings().followDevice);
    EXPECT_EQ(e.at(el::viewerfollowdevicebtn).backgroundImage, "icon/freemove");
}

}  // namespace
}  // namespace tervalo::ui
