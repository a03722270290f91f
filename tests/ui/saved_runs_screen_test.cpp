// The saved runs' screens on the element model: the album's phone and device tabs, the viewer's
// open and close cycle, the polygon crop from taps to undo, the saves and the height band.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../files/saved_run_fixture.hpp"
#include "../georef/georef_synthetic.hpp"
#include "camera/cut_section_camera.hpp"
#include "ui/crop_stack_polygon.hpp"
#include "ui/review_meshes.hpp"
#include "ui_test_support.hpp"

namespace tervalo::ui {
namespace {
namespace fs = std::filesystem;

class FakeThumbnails final : public files::ThumbnailRenderer {
public:
    std::optional<std::string> renderPng(const files::CaptureView& view, int) override {
        views.push_back(view);
        return std::string("\x89PNG");
    }
    std::vector<files::CaptureView> views;
};

class SavedRunsTest : public testing::UiTest {
protected:
    std::string app = h.dir.string();
    scene::Node root{"scene"};
    BinaryWR bwr{root};
    CropStackPolygon polygon{ui.crop().stack()};
    camera::cutSectionCameraScript cut{root, polygon};
    FakeThumbnails thumbnails;
    files::captureCameraScript capture{app, thumbnails, 400};
    const CameraPose viewerPose{{1, 2, 3}, {0, 0, 0, 1}};

    void SetUp() override {
        for (const char* sub : {"record", "pathRecord", "sceenshot"}) {
            fs::create_directories(h.dir / sub);
        }
        ui.savedRunScene.binaryWR = &bwr;
        ui.savedRunScene.cutSection = &cut;
        ui.savedRunScene.capture = &capture;
        ui.savedRunScene.viewerCameraPose = [this] { return viewerPose; };
        ui.savedRunScene.viewerOrbit = [] { return ViewerOrbit{0, 0, 0, 10}; };
        cut.viewport = {100, 100};
    }

    void write(const std::string& relative, const std::string& bytes) {
        std::ofstream(app + relative, std::ios::binary) << bytes;
    }
    bool exists(const std::string& relative) const { return fs::exists(app + relative); }
    static std::string readAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // A run of n x n points on a 1 m grid centred on the origin, at height y = row.
    void run(const std::string& name, int n) {
        static const unsigned char grey[4] = {128, 128, 128, 255};
        std::string points;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                points += files::pointRecord(float(i - n / 2), float(i), float(j - n / 2), grey);
            }
        }
        write("/record/" + name, points);
        write("/pathRecord/" + name, files::pathRecord(0, 0, 0) + files::pathRecord(1, 0, 1));
    }
    // Frames until the background read or crop has handed its result over.
    void settle() {
        for (int i = 0; i < 100000 && ui.savedRunBusy(); ++i) {
            frame();
            std::this_thread::yield();
        }
        ASSERT_FALSE(ui.savedRunBusy());
        frame();
    }
    void openPhoneTab() {
        click("mainindexfilebtn");
        click("filealbummobilefilebtn");
    }
    size_t shownPoints() {
        scene::Node* node = root.find("FilePoint");
        return node && node->pointRenderer ? node->pointRenderer->mesh->size() : 0;
    }
    // A tap of one finger at a screen position (pixels, origin bottom left).
    void tap(float x, float y) {
        camera::InputFrame down, up;
        down.touches = {{0, {x, y}, camera::TouchPhase::Began}};
        up.touches = {{0, {x, y}, camera::TouchPhase::Ended}};
        cut.update(down, nullptr, false);
        cut.update(up, nullptr, false);
    }
    // A tap where the crop camera shows the ground point (x, 0, z).
    void tapGround(float x, float z) {
        scene::Camera lens;
        cut.show(lens);
        const glm::vec4 c =
            lens.projection(cut.viewport.x / cut.viewport.y) * lens.view() * glm::vec4(x, 0, z, 1);
        tap((c.x / c.w + 1) * 0.5f * cut.viewport.x, (c.y / c.w + 1) * 0.5f * cut.viewport.y);
    }
    // A square of taps around the ground's origin, half a side `h` metres.
    void square(float h) {
        tapGround(-h, -h);
        tapGround(h, -h);
        tapGround(h, h);
        tapGround(-h, h);
    }
    void openRun(const std::string& name, int n) {
        run(name, n);
        openPhoneTab();
        const auto& names = e.at("filealbummobilefilelist").items;
        const auto it = std::find(names.begin(), names.end(), name);
        ASSERT_NE(it, names.end());
        e.userItem("filealbummobilefilelist", int(it - names.begin()));
        settle();
    }
};

TEST_F(SavedRunsTest, PhoneTabListsNewestFirstAndDeletesOnlyTheSelectedRuns) {
    for (const char* name : {"MT20240101-090000", "MT20240315-142501", "A", "A_1"}) run(name, 2);
    ui.projectList.AddFile("MT20240315-142501", "00:12:07", {});
    write("/sceenshot/MT20240315-142501.png", "png");
    openPhoneTab();
    EXPECT_EQ(e.at("filealbummobilefilelist").items,
              (std::vector<std::string>{"MT20240315-142501", "MT20240101-090000", "A_1", "A"}));
    EXPECT_FALSE(shown("filealbummobilefilestatus"));
    EXPECT_EQ(e.at("gridfiletime.0").text, "00:12:07");
    EXPECT_EQ(e.at("gridmulticontainer.0").backgroundImage,
              app + "/sceenshot/MT20240315-142501.png");
    EXPECT_EQ(e.at("gridmulticontainer.1").backgroundImage, "");

    click("filealbummultiselectbtn");
    frame();  // the screen follows the mode on the next frame
    EXPECT_EQ(e.at("filealbummultiselectlabel").text, "Cancel");
    EXPECT_TRUE(shown("filealbumdeleteselectedbtn"));
    EXPECT_TRUE(shown("gridmultiselector.2"));
    e.userItem("filealbummobilefilelist", 3);  // A
    e.userItem("filealbummobilefilelist", 0);
    e.userItem("filealbummobilefilelist", 1);
    e.userItem("filealbummobilefilelist", 1);  // a second tap unselects
    EXPECT_TRUE(shown("gridmultiselected.3"));
    EXPECT_FALSE(shown("gridmultiselected.1"));
    EXPECT_EQ(ui.album().selection().names(), (std::vector<std::string>{"A", "MT20240315-142501"}));
    EXPECT_FALSE(ui.savedRunViewer().isOpen());  // a tap in multi-select mode opens nothing

    click("filealbumdeleteselectedbtn");  // asks first: NO keeps every run
    EXPECT_TRUE(shown("filealbumdeleteconfirm"));
    EXPECT_EQ(e.at("filealbumdeleteconfirmlabel").text, "Delete the selected runs?");
    click("filealbumdeleteconfirmno");
    EXPECT_FALSE(shown("filealbumdeleteconfirm"));
    EXPECT_TRUE(exists("/record/A"));
    click("filealbumdeleteselectedbtn");
    click("filealbumdeleteconfirmyes");
    frame();
    EXPECT_FALSE(shown("filealbumdeleteconfirm"));
    EXPECT_FALSE(exists("/record/A"));
    EXPECT_FALSE(exists("/record/MT20240315-142501"));
    EXPECT_FALSE(exists("/sceenshot/MT20240315-142501.png"));
    EXPECT_TRUE(exists("/pathRecord/A"));
    EXPECT_EQ(e.at("filealbummobilefilelist").items,
              (std::vector<std::string>{"MT20240101-090000", "A_1"}));
    EXPECT_FALSE(ui.album().multiSelecting());
    EXPECT_TRUE(ui.album().selection().names().empty());
    EXPECT_EQ(e.at("filealbummultiselectlabel").text, "Select");
    EXPECT_FALSE(shown("filealbumdeleteselectedbtn"));

    click("filealbumdeleteallbtn");
    EXPECT_EQ(e.at("filealbumdeleteconfirmlabel").text, "Delete every run on this phone?");
    EXPECT_EQ(e.at("filealbummobilefilelist").items.size(), 2u);
    click("filealbumdeleteconfirmyes");
    EXPECT_TRUE(e.at("filealbummobilefilelist").items.empty());
    EXPECT_EQ(e.at("filealbummobilefilestatus").text, "Empty");
    click("filealbummultiselectbtn");  // nothing to select: the mode stays off
    EXPECT_FALSE(ui.album().multiSelecting());
}

TEST_F(SavedRunsTest, DeviceTabShowsTheScannersListAndRefusesABadRename) {
    click("mainindexfilebtn");
    ASSERT_TRUE(shown("filealbumlidarfilelist"));  // the device tab is chosen
    frame();
    EXPECT_EQ(e.at("filealbumlidarfilestatus").text, "Device Album Not Available");
    ready();
    ui.scannerRunList({});
    frame();
    EXPECT_EQ(e.at("filealbumlidarfilestatus").text, "Empty");
    EXPECT_EQ(e.at("filealbumlidarfilestatusicon").backgroundImage, "icon/link_menu");

    ui.scannerRunList({"a", "b"});
    frame();
    EXPECT_EQ(e.at("filealbumlidarfilelist").items, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(shown("filealbumlidarfilestatus"));
    ASSERT_FALSE(ui.scannerRuns.isNewFirmware);
    EXPECT_FALSE(shown("lidarfilelistfiledelete.1"));  // older firmware: multi-select shows it
    e.raise("lidarfilelistnameinput.0", ElementEvent::PointerDown);
    EXPECT_EQ(ui.album().chosenRun(), "a");
    e.userText("lidarfilelistnameinput.0", "my file");
    EXPECT_EQ(e.at("lidarfilelistnameinput.0").text, "a");
    EXPECT_EQ(ui.album().chosenRun(), "a");
    e.userText("lidarfilelistnameinput.0", "a_2");
    EXPECT_EQ(ui.album().chosenRun(), "a_2");

    // Multi-select on the device tab: rows toggle in tap order; the name fields are disabled.
    click("filealbummultiselectbtn");
    frame();
    EXPECT_FALSE(e.at("lidarfilelistnameinput.1").enabled);
    EXPECT_TRUE(shown("lidarfilelistfiledelete.1"));
    e.userItem("filealbumlidarfilelist", 1);
    e.userItem("filealbumlidarfilelist", 0);
    EXPECT_EQ(ui.album().selection().names(), (std::vector<std::string>{"b", "a"}));
    click("filealbumdeleteselectedbtn");
    click("filealbumdeleteconfirmyes");
    EXPECT_EQ(e.at("filealbumlidarfilestatus").text, "Deleting");
    EXPECT_TRUE(e.at("filealbumlidarfilelist").items.empty());
    EXPECT_FALSE(ui.album().multiSelecting());
}

// A run deleted after the viewer showed it is chosen no more: the review button, the panel and
// closing a viewer leave no trace of it (no empty review, no orphan thumbnail).
TEST_F(SavedRunsTest, ADeletedRunIsNoLongerChosen) {
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "delete all" : "delete selected");
        openRun("R", 2);
        click("filealbumviewerback");
        ASSERT_EQ(ui.album().chosenRun(), "R");
        fs::remove(h.dir / "sceenshot" / "R.png");
        if (all) {
            click("filealbumdeleteallbtn");
        } else {
            click("filealbummultiselectbtn");
            frame();
            e.userItem("filealbummobilefilelist", 0);
            click("filealbumdeleteselectedbtn");
        }
        click("filealbumdeleteconfirmyes");
        frame();
        EXPECT_FALSE(exists("/record/R"));
        EXPECT_EQ(ui.album().chosenRun(), "");
        click("filealbumreviewbtn");
        EXPECT_FALSE(shown("filealbumfileinfo"));
        click("filealbumfileinforeviewbtn");
        EXPECT_FALSE(ui.savedRunViewer().isOpen());
        EXPECT_FALSE(exists("/sceenshot/R.png"));
    }
}

TEST_F(SavedRunsTest, ViewerOpensARunAndClosingStoresTheCameraAndATakesThumbnail) {
    ui.projectList.AddFile("R", "00:01:00", {});
    openRun("R", 4);
    EXPECT_TRUE(ui.savedRunViewer().isOpen());
    EXPECT_FALSE(shown("filealbum"));
    EXPECT_FALSE(shown("playBag"));
    EXPECT_TRUE(shown("filealbumviewertopbar"));
    EXPECT_FALSE(shown("alert"));
    EXPECT_EQ(shownPoints(), 16u);
    ASSERT_NE(root.find("filePath"), nullptr);
    EXPECT_EQ(root.find("filePath")->lineRenderer->line->size(), 2u);
    EXPECT_EQ(e.at("filealbumviewerinfopoints").text, "16 Pt.");
    EXPECT_EQ(e.at("filealbumviewerinfoname").text, "R");
    EXPECT_EQ(e.at("filealbumviewerinfogeoref").text, "Not georeferenced: no GNSS record");
    // Run trajectory: a run without a fit gives the map none, and no map button.
    EXPECT_TRUE(ui.map().track.empty());
    EXPECT_FALSE(shown("filealbumviewerinfogeorefmapbtn"));
    EXPECT_FLOAT_EQ(e.at("filealbumviewerplaneslider").low, 0);
    EXPECT_FLOAT_EQ(e.at("filealbumviewerplaneslider").high, 3);

    // Mode 3 takes the shown points' height range.
    for (int i = 0; i < 2; ++i) click("filealbumviewerrendermode");
    const scene::Material& m = root.find("FilePoint")->pointRenderer->material;
    EXPECT_EQ(m.shader(), "Custom/PointCloudAxis");
    EXPECT_EQ(m.getFloat("_MaxAxis"), 3.0f);
    click("filealbumviewerhistorypath");
    EXPECT_FALSE(root.find("filePath")->active);

    click("filealbumviewerback");
    EXPECT_FALSE(ui.savedRunViewer().isOpen());
    EXPECT_TRUE(shown("filealbum"));
    EXPECT_TRUE(shown("playBag"));
    EXPECT_FALSE(shown("filealbumviewertopbar"));
    EXPECT_EQ(root.find("FilePoint"), nullptr);
    EXPECT_EQ(root.find("filePath"), nullptr);
    ASSERT_EQ(ui.projectList.fileDataList().size(), 1u);
    EXPECT_EQ(ui.projectList.fileDataList()[0].fileCameraPos, viewerPose.position);
    EXPECT_TRUE(exists("/sceenshot/R.png"));
    EXPECT_EQ(e.at("filealbumviewerhistorypath").backgroundImage, files::historyPathIcon(true));
}

// Run trajectory: a georeferenced run's trajectory goes to the map, whose button beside the
// georeference line opens the map with the whole trajectory in view; closing the run takes it
// off the map.
TEST_F(SavedRunsTest, AGeoreferencedRunsTrajectoryIsOnTheMapFromItsButton) {
    const georef::test::Survey survey;  // a figure of eight in UTM zone 32N, fixes at 1 Hz
    ui.projectList.AddFile("G", "00:01:00", {});
    run("G", 2);
    std::string path;
    for (const georef::ScannerPose& p : survey.path()) {
        // The viewer's frame: x, up, depth.
        std::string record =
            files::pathRecord(float(p.position.x()), float(p.position.z()), float(p.position.y()));
        std::memcpy(record.data(), &p.label, 4);
        path += record;
    }
    write("/pathRecord/G", path);
    std::string nmea;
    for (const NmeaRecordLine& l : survey.lines()) {
        nmea += nmeaRecordLines(l.receivedMs, PoseStamp{*l.label, l.labelMs}, l.sentence);
    }
    fs::create_directories(app + "/nmeaRecord");
    write("/nmeaRecord/G", nmea);
    openPhoneTab();
    const auto& names = e.at("filealbummobilefilelist").items;
    const auto it = std::find(names.begin(), names.end(), "G");
    ASSERT_NE(it, names.end());
    e.userItem("filealbummobilefilelist", int(it - names.begin()));
    settle();

    ASSERT_EQ(e.at("filealbumviewerinfogeoref").text.rfind("Georeferenced", 0), 0u)
        << e.at("filealbumviewerinfogeoref").text;
    const location::MapTrack& track = ui.map().track;
    EXPECT_EQ(track.converted().size(), survey.path().size());
    EXPECT_TRUE(shown("filealbumviewerinfogeorefmapbtn"));
    ui.map().viewport.setSize(800, 600);  // as the layout sets it
    click("filealbumviewerinfogeorefmapbtn");
    frame();
    EXPECT_TRUE(shown("mappanel"));
    for (const location::LonLat& at : track.converted()) {
        const auto p = ui.map().viewport.pixelOf(at);
        EXPECT_TRUE(p.x > 0 && p.x < 800 && p.y > 0 && p.y < 600) << p.x << ", " << p.y;
    }

    click("mapclosebtn");
    click("filealbumviewerback");
    EXPECT_TRUE(track.empty());
    EXPECT_FALSE(shown("filealbumviewerinfogeorefmapbtn"));
}

// The viewer's name field and the file-information panel's rename a phone run the same way:
// the name is checked, the files follow, and a refused or failed name is set back; a name the
// rule refuses says why.
TEST_F(SavedRunsTest, ViewerAndPanelRenameAPhoneRunOrSetTheNameBack) {
    struct Case {
        const char* name;
        const char* field;
        bool cropping;
        const char* text;
        const char* fieldAfter;
        const char* alert = "";
    };
    const char* characters = "only letters numbers score and underscore are allowed";
    const Case cases[] = {
        {"viewer, a free legal name", "filealbumviewerfilename", false, "R_new", "R_new"},
        {"viewer, a name the rule refuses", "filealbumviewerfilename", false, "my run", "R",
         characters},
        {"viewer, while a crop is open", "filealbumviewerfilename", true, "R_new", "R"},
        {"panel, a free legal name", "filealbumfileinfoname", false, "R_new", "R_new"},
        {"panel, a name the rule refuses", "filealbumfileinfoname", false, "样地", "R", characters},
        {"panel, a name that is taken", "filealbumfileinfoname", false, "Taken", "R"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(h.dir / "record");
        fs::create_directories(h.dir / "record");
        run("Taken", 1);
        openRun("R", 2);
        const bool panel = std::string(c.field) == "filealbumfileinfoname";
        if (panel) {
            click("filealbumviewerback");
            click("filealbumreviewbtn");
            ASSERT_EQ(e.at(c.field).text, "R");
        }
        if (c.cropping) click("filealbumsidebarsectiondeletebtn");
        e.change("alertmsg", [](Element& m) { m.text.clear(); });
        e.userText(c.field, c.text);
        EXPECT_EQ(e.at(c.field).text, c.fieldAfter);
        if (*c.alert) {
            EXPECT_EQ(e.at("alertmsg").text, c.alert);
        }
        const bool renamed = std::string(c.fieldAfter) != "R";
        EXPECT_EQ(ui.album().chosenRun(), renamed ? c.text : "R");
        EXPECT_EQ(exists("/record/R"), !renamed);
        EXPECT_EQ(exists(std::string("/record/") + c.text),
                  renamed || c.text == std::string("Taken"));
        if (panel) {
            const auto& names = e.at("filealbummobilefilelist").items;
            EXPECT_EQ(std::count(names.begin(), names.end(), renamed ? c.text : "R"), 1);
            click("filealbumfileinfoclosebtn");
        } else {
            if (renamed) {
                EXPECT_EQ(e.at("filealbumviewerinfoname").text, c.text);
            }
            if (c.cropping) click("filealbumviewerback");  // leaves the crop
            click("filealbumviewerback");
        }
    }
}

TEST_F(SavedRunsTest, AFileThatIsTooLargeIsRefusedAndTheViewerStillOpens) {
    run("Big", 1);
    fs::resize_file(h.dir / "record" / "Big", files::MaxReviewFileBytes + 1);
    openPhoneTab();
    e.userItem("filealbummobilefilelist", 0);
    settle();
    EXPECT_TRUE(ui.savedRunViewer().isOpen());
    EXPECT_EQ(e.at("alertmsg").text, "FileTooLarge,CheckInPC");
    EXPECT_EQ(shownPoints(), 0u);
}

TEST_F(SavedRunsTest, CropTapsDrawThePolygonApplyAndUndoInOrder) {
    openRun("R", 10);                                  // x and z in -5..4
    EXPECT_FALSE(shown("filealbumviewercropinvert"));  // the crop's buttons wait for crop mode
    click("filealbumsidebarsectiondeletebtn");
    ASSERT_TRUE(ui.crop().cropping());
    EXPECT_TRUE(shown("viewercutsectionconfirm"));
    EXPECT_TRUE(shown("filealbumviewercropinvert"));
    EXPECT_TRUE(e.at("filealbumviewerfilename").readOnly);

    // A pinch adds no vertex.
    camera::InputFrame pinch;
    pinch.touches = {{0, {40, 40}, camera::TouchPhase::Began},
                     {1, {60, 60}, camera::TouchPhase::Began}};
    cut.update(pinch, nullptr, false);
    pinch.touches = {{0, {40, 40}, camera::TouchPhase::Ended},
                     {1, {60, 60}, camera::TouchPhase::Ended}};
    cut.update(pinch, nullptr, false);
    EXPECT_TRUE(ui.crop().stack().polygonVertices().empty());
    // A tap that begins while the side bar shows adds none either.
    camera::InputFrame side;
    side.touches = {{0, {50, 50}, camera::TouchPhase::Began}};
    cut.update(side, nullptr, true);
    side.touches = {{0, {50, 50}, camera::TouchPhase::Ended}};
    cut.update(side, nullptr, true);
    EXPECT_TRUE(ui.crop().stack().polygonVertices().empty());

    square(2.5f);  // |x|, |z| < 2.5 m
    ASSERT_EQ(ui.crop().stack().polygonVertices().size(), 4u);
    EXPECT_NEAR(std::abs(ui.crop().stack().polygonVertices()[0].x), 2.5f, 1e-4);
    EXPECT_EQ(root.find("cutSphere")->children().size(), 4u);
    EXPECT_NE(root.find("Line-2"), nullptr);
    EXPECT_NE(root.find("Line-End"), nullptr);

    click("viewercutsectionconfirm");
    EXPECT_FALSE(e.at("viewercutsectionconfirm").enabled);  // while the crop runs
    settle();
    EXPECT_TRUE(e.at("viewercutsectionconfirm").enabled);
    EXPECT_EQ(shownPoints(), 100u - 25u);  // -2..2 on both axes
    EXPECT_TRUE(ui.crop().stack().polygonVertices().empty());
    EXPECT_EQ(root.find("Line-End"), nullptr);

    square(4.5f);  // |x|, |z| < 4.5 m
    click("viewercutsectionconfirm");
    settle();
    EXPECT_EQ(shownPoints(), 100u - 81u);

    // Undo: the second crop goes and its polygon comes back, then its vertices one by one,
    // then the first crop with its polygon.
    click("viewercutsectionreturn");
    EXPECT_EQ(shownPoints(), 75u);
    EXPECT_EQ(ui.crop().stack().polygonVertices().size(), 4u);
    EXPECT_EQ(root.find("cutSphere")->children().size(), 4u);
    for (int i = 0; i < 4; ++i) click("viewercutsectionreturn");
    EXPECT_TRUE(ui.crop().stack().polygonVertices().empty());
    EXPECT_EQ(shownPoints(), 75u);
    click("viewercutsectionreturn");
    EXPECT_EQ(shownPoints(), 100u);
    EXPECT_EQ(ui.crop().stack().polygonVertices().size(), 4u);

    // Inverted, a crop keeps only the inside.
    click("filealbumviewercropinvert");
    EXPECT_EQ(e.at("filealbumviewercropinvert").text, "CropOutside");
    click("viewercutsectionconfirm");
    settle();
    EXPECT_EQ(shownPoints(), 25u);

    // Back with a crop applied asks first; discarding shows the run as read.
    click("filealbumviewerback");
    EXPECT_TRUE(shown("cutsectionexittab"));
    EXPECT_TRUE(ui.savedRunViewer().isOpen());
    click("cutsectionexitdiscard");
    EXPECT_FALSE(ui.crop().cropping());
    EXPECT_EQ(shownPoints(), 100u);
    EXPECT_FALSE(e.at("filealbumviewerfilename").readOnly);
    EXPECT_FALSE(shown("viewercutsectionconfirm"));
}

TEST_F(SavedRunsTest, SaveAsNewTakesTheFirstFreeNumberedName) {
    struct Case {
        const char* name;
        int taken;  // A_1 ... A_taken exist
        const char* expected;
    };
    const Case cases[] = {{"two copies exist", 2, "A_3"}, {"every number is taken", 31, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(h.dir / "record");
        fs::create_directories(h.dir / "record");
        for (int q = 1; q <= c.taken; ++q) run("A_" + std::to_string(q), 1);
        openRun("A", 4);
        click("filealbumsidebarsectiondeletebtn");
        square(1.5f);  // |x|, |z| < 1.5 m: nine of the sixteen points
        click("viewercutsectionconfirm");
        settle();
        ASSERT_EQ(shownPoints(), 7u);
        click("filealbumviewercropdone");
        ASSERT_TRUE(shown("cutsectionoptiontab"));
        click("cutsectionoptionsaveasnew");
        settle();
        EXPECT_FALSE(ui.crop().cropping());
        EXPECT_FALSE(shown("cutsectionoptiontab"));
        EXPECT_EQ(shownPoints(), 16u);  // the source as read
        if (c.expected) {
            EXPECT_EQ(e.at("alertmsg").text, "Success");
            EXPECT_EQ(fs::file_size(app + "/record/" + c.expected), 7u * 20u);
            EXPECT_TRUE(exists(std::string("/sceenshot/") + c.expected + ".png"));
            EXPECT_TRUE(ui.projectList.GetDuration(c.expected).has_value());
        } else {
            EXPECT_EQ(e.at("alertmsg").text, "Fail");
        }
        click("filealbumviewerback");
    }
}

TEST_F(SavedRunsTest, SaveOverKeepsTheCropOnScreenAndTheHeightBandSetsTheShader) {
    openRun("R", 4);
    click("filealbumsidebarsectiondeletebtn");
    square(1.5f);
    click("viewercutsectionconfirm");
    settle();
    click("filealbumviewercropdone");
    click("cutsectionoptionsave");
    settle();
    EXPECT_EQ(e.at("alertmsg").text, "Success");
    EXPECT_EQ(fs::file_size(app + "/record/R"), 7u * 20u);
    EXPECT_EQ(shownPoints(), 7u);
    EXPECT_EQ(ui.crop().stack().cropMeshCount(), 0u);

    // The band starts as wide as the live view's (1 m either way, the field in centimetres).
    EXPECT_EQ(e.at("filealbumviewerplaneinput").text, "100");
    e.userChecked("filealbumviewerplanetoggle", true);
    const auto material = [&] { return root.find("FilePoint")->pointRenderer->material; };
    EXPECT_EQ(material().getFloat("_zPlatRange"), 1.0f);
    e.userText("filealbumviewerplaneinput", "50");
    e.userValue("filealbumviewerplaneslider", 2);
    EXPECT_EQ(material().getFloat("_zPlatRange"), 0.5f);
    EXPECT_EQ(material().getFloat("_zPlat"), 2.0f);
    EXPECT_FLOAT_EQ(e.at("filealbumviewerplanesliderrow").top, 15);
    click("filealbumviewerback");
    EXPECT_FALSE(e.at("filealbumviewerplanetoggle").checked);
    EXPECT_EQ(ui.savedRunViewer().look().zPlatRange, files::HeightBandOffRange * 0.01f);
}

// A run of more records than the review's budget shows every other one; a save over it keeps
// every record of the file that the crop keeps, byte for byte, not only the ones shown.
TEST_F(SavedRunsTest, SaveOverKeepsEveryRecordOfTheFileThatTheCropKeeps) {
    ui.gates.pointLimitNum = 1;  // a budget of a million points
    constexpr int Side = 1100;   // 1,210,000 records
    struct Case {
        const char* name;
        float from, to;  // the square's corners, metres from the ground's origin
        bool invert;
    };
    for (const Case& c : {
             Case{"a polygon between the points removes nothing", 0.2f, 0.8f, false},
             Case{"an inverted polygon keeps what is inside", -1.5f, 1.5f, true},
         }) {
        SCOPED_TRACE(c.name);
        openRun("R", Side);
        const std::string before = readAll(app + "/record/R");
        ASSERT_EQ(before.size(), size_t(Side) * Side * 20u);
        ASSERT_LT(shownPoints(), size_t(Side) * Side);
        click("filealbumsidebarsectiondeletebtn");
        if (c.invert) click("filealbumviewercropinvert");
        tapGround(c.from, c.from);
        tapGround(c.to, c.from);
        tapGround(c.to, c.to);
        tapGround(c.from, c.to);
        click("viewercutsectionconfirm");
        settle();
        ASSERT_EQ(ui.crop().stack().appliedCrops().size(), 1u);
        const std::vector<CropVertex> polygon = ui.crop().stack().appliedCrops()[0].polygon;
        std::string expected;
        for (size_t at = 0; at < before.size(); at += 20) {
            float x = 0, z = 0;
            std::memcpy(&x, before.data() + at + 4, 4);
            std::memcpy(&z, before.data() + at + 12, 4);
            if (files::IsPointInPolygon(x, z, polygon) == c.invert)
                expected += before.substr(at, 20);
        }
        click("filealbumviewercropdone");
        click("cutsectionoptionsave");
        settle();
        EXPECT_EQ(e.at("alertmsg").text, "Success");
        const std::string after = readAll(app + "/record/R");
        EXPECT_EQ(after.size(), expected.size());
        EXPECT_TRUE(after == expected);
        click("filealbumviewerback");
        if (c.invert)
            EXPECT_EQ(expected.size(), 9u * 20u);
        else
            EXPECT_EQ(expected, before);
    }
}

// The crop view frames the run's box in the part of the view that the top bar, the floating
// buttons and the crop buttons leave free, centred there and filling it along one side; its
// reset frames it so again after a pan.
TEST_F(SavedRunsTest, TheCropViewFramesTheRunClearOfItsControls) {
    cut.viewport = {1280, 720};
    openRun("R", 10);  // x and z in -5..4
    click("filealbumsidebarsectiondeletebtn");
    ASSERT_TRUE(ui.crop().cropping());
    // The free part, from the left and from the bottom: 16 pixels in from the controls.
    const glm::vec2 from(16, 74 + 16), to(1280 - 74 - 16, 720 - 56 - 16);
    const auto onScreen = [&](float x, float z) {
        scene::Camera lens;
        cut.show(lens);
        const glm::vec4 c = lens.projection(1280.0f / 720) * lens.view() * glm::vec4(x, 0, z, 1);
        return glm::vec2((c.x / c.w + 1) * 640, (c.y / c.w + 1) * 360);
    };
    const auto expectFramed = [&] {
        const glm::vec2 a = onScreen(-5, -5), b = onScreen(4, 4);
        const glm::vec2 lo = glm::min(a, b), hi = glm::max(a, b);
        EXPECT_GE(lo.x, from.x - 0.5f);
        EXPECT_LE(hi.x, to.x + 0.5f);
        EXPECT_NEAR(lo.y, from.y, 0.5f);  // the free part is wider than high
        EXPECT_NEAR(hi.y, to.y, 0.5f);
        EXPECT_NEAR((lo.x + hi.x) / 2, (from.x + to.x) / 2, 0.5f);
    };
    expectFramed();
    const glm::vec2 framed = onScreen(-5, -5);

    camera::InputFrame pan;
    pan.touches = {{0, {600, 300}, camera::TouchPhase::Stationary},
                   {1, {700, 300}, camera::TouchPhase::Began}};
    cut.update(pan, nullptr, false);
    pan.touches = {{0, {650, 350}, camera::TouchPhase::Moved},
                   {1, {750, 350}, camera::TouchPhase::Moved}};
    cut.update(pan, nullptr, false);
    EXPECT_GT(glm::length(onScreen(-5, -5) - framed), 10);
    click("filealbumviewercamerareset");
    expectFramed();
}

// The crop camera's taps land where the renderer draws: a ground point projected through the
// lens the view shows comes back from its screen position; a pinch and a pan move the lens.
TEST(CropCamera, TapsMapBackThroughTheShownLensAndTwoFingersPanAndPinch) {
    scene::Node root{"scene"};
    files::CropStack stack;
    CropStackPolygon polygon{stack};
    camera::cutSectionCameraScript cut{root, polygon};
    cut.viewport = {200, 100};
    cut.cutCameraPosition({3, 0, -2}, 10);
    scene::Camera shown;
    cut.show(shown);
    const glm::mat4 clip = shown.projection(2.0f) * shown.view();
    for (const glm::vec3 world : {glm::vec3(3, 0, -2), glm::vec3(10, 0, 1), glm::vec3(-4, 0, -9)}) {
        const glm::vec4 c = clip * glm::vec4(world, 1);
        const glm::vec2 screen((c.x / c.w + 1) * 100, (c.y / c.w + 1) * 50);
        const glm::vec2 back = cut.screenToWorldXZ(screen);
        EXPECT_NEAR(back.x, world.x, 1e-3);
        EXPECT_NEAR(back.y, world.z, 1e-3);
    }

    using camera::TouchPhase;
    const auto fingers = [&](glm::vec2 a, glm::vec2 b, TouchPhase p0, TouchPhase p1) {
        camera::InputFrame f;
        f.touches = {{0, a, p0}, {1, b, p1}};
        cut.update(f, nullptr, false);
    };
    fingers({90, 50}, {110, 50}, TouchPhase::Stationary, TouchPhase::Began);
    // Spread by 40 pixels: the size shrinks by one unit.
    fingers({70, 50}, {130, 50}, TouchPhase::Moved, TouchPhase::Moved);
    EXPECT_FLOAT_EQ(cut.lens.orthographicSize, 9);
    // Both fingers 70 pixels up (140 summed): the camera moves 1 m down the screen (screen up
    // is +z), so the cloud follows the fingers.
    fingers({70, 120}, {130, 120}, TouchPhase::Moved, TouchPhase::Moved);
    EXPECT_NEAR(cut.lens.position.x, 3, 1e-4);
    EXPECT_NEAR(cut.lens.position.z, -3, 1e-4);
    EXPECT_TRUE(stack.polygonVertices().empty());  // a pinch adds no vertex
    // Spread far: the size is held at its least.
    fingers({-1000, 120}, {1000, 120}, TouchPhase::Moved, TouchPhase::Moved);
    EXPECT_FLOAT_EQ(cut.lens.orthographicSize, 0.5f);
}

}  // namespace
}  // namespace tervalo::ui
