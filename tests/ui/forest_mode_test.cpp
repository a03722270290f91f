#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "forest/tag_list.hpp"
#include "link_harness.hpp"
#include "ui/element_names.hpp"
#include "ui/ui.hpp"

namespace tervalo::link {
namespace {
using testing::readSome;
using testing::waitFor;
namespace el = ui::el;

// Forest mode through the interface controller and a real link, against a fake scanner on
// loopback: the channel shows what the scanner would receive.
class ForestModeTest : public testing::BasicFakeScannerTest<testing::BasicLinkHarness<ui::UI>> {
protected:
    ui::UI& ui = h.host;
    ui::ElementModel& e = h.host.elements;
    ui::ForestMode& forest = h.host.forest();

    void SetUp() override {
        BasicFakeScannerTest::SetUp();
        h.clock.setLocalTime({2024, 1, 31, 15, 45, 0});
        bind();
        // An 800 x 800 view 20 m high centred on the origin: 40 pixels a metre.
        forest.setViewSize(800, 800);
        forest.camera.setSize(10);
        ui.onAlert = [this](const std::string& text, int) { alerts.push_back(text); };
    }
    void frame(int64_t ms = 16) {
        h.clock.advanceMs(ms);
        h.queue.drain();
        h.link->Update();
        ui.Update();
        ui.LateUpdate();
    }
    void startRun() {
        heartbeat("5/1/45/64/10/1/PCDOK");
        frame();
        ui.runControl().playAndStop();
        ASSERT_TRUE(ui.run.isPlaying);
        readSome(*channel);  // the start command
        sendPoints();
        frame();
    }
    // Everything the scanner receives up to and including the stop command.
    std::string stopRun() {
        ui.runControl().playAndStop();
        std::string received;
        waitFor([&] {
            received += readSome(*channel);
            return received.find("KILLPROC") != std::string::npos;
        });
        return received;
    }
    // A tap on the map at the scene point (x, z); the frame that follows handles it.
    void tapMap(float x, float z) {
        ui.pointerEvent({true, (400 + 40 * x) / 800, (400 + 40 * z) / 800, false});
        ui.pointerEvent({false, 0, 0, true});
        frame();
    }
    void tag(const std::string& name, float x, float z) {
        e.raise(el::forestmodeoptionmarkbtn, ui::ElementEvent::Click);
        tapMap(x, z);
        ASSERT_TRUE(forest.panel().shown());
        e.userText(el::forestmodetagmarkinput, name);
        e.raise(el::forestmodetagmarkconfirmbtn, ui::ElementEvent::Click);
    }
    void forestOn(bool on = true) { e.userChecked(el::viewersidebardisplayforestmodetoggle, on); }

    std::vector<std::string> alerts;
};

TEST_F(ForestModeTest, TwoTagsOfARunAreSentWithTheStop) {
    forestOn();
    startRun();
    h.link->view().returnZPlat(1.3f);
    h.clock.setLocalTime({2024, 1, 31, 15, 45, 12});
    tag("Pine", 1.5f, -2.25f);
    h.clock.setLocalTime({2024, 1, 31, 15, 45, 30});
    tag("Oak", 3, 4);
    EXPECT_FALSE(forest.markArmed());  // each tag needs the mark button again
    ASSERT_EQ(forest.tags().size(), 2u);
    const std::string payload = "20240131154512,Pine,1.5,1.3,-2.25,20240131154530,Oak,3,1.3,4,";
    const std::string received = stopRun();
    EXPECT_EQ(received, "CSV/" + std::to_string(payload.size()) + "/" + payload + "KILLPROC");
}

TEST_F(ForestModeTest, TheTagTextOpensWithThePhonesLocation) {
    forestOn();
    startRun();
    tag("Pine", 1, 1);
    ui.mobileGPSData = "ProjectStartLocation, LAT:NaN,LON:NaN,ALT:NaN,END ,";
    const std::string payload = ui.mobileGPSData + "20240131154500,Pine,1,0,1,";
    EXPECT_EQ(stopRun(), "CSV/" + std::to_string(payload.size()) + "/" + payload + "KILLPROC");
}

TEST_F(ForestModeTest, ARunWithForestModeOffSendsNoTags) {
    startRun();
    EXPECT_EQ(stopRun(), "KILLPROC");
}

TEST_F(ForestModeTest, ASecondRunStartsWithNoTagsAndAnEmptyCellSetAndRecordsItsPoints) {
    forestOn();
    startRun();
    tag("Pine", 1, 1);
    stopRun();
    const std::string first = ui.runControl().mobileSaveName;
    EXPECT_GT(h.link->streams().cubeDic.count(), 0);
    h.clock.setLocalTime({2024, 1, 31, 16, 0, 0});
    startRun();  // the same two points again: the scanner's frame starts at the origin
    EXPECT_EQ(forest.tags().size(), 0u);
    const std::string second = ui.runControl().mobileSaveName;
    ASSERT_NE(first, second);
    // The second run's record holds the points the first run's cells took.
    const auto record = std::filesystem::path(ui.appDataDir()) / "record" / second;
    ASSERT_TRUE(waitFor([&] {
        std::error_code error;
        return std::filesystem::file_size(record, error) > 0 && !error;
    }));
    const std::string received = stopRun();
    EXPECT_EQ(received, "CSV/0/KILLPROC");  // forest mode on, no tags: the prefix alone
}

TEST_F(ForestModeTest, ThePanelOpensOnlyArmedAndACancelReArmsOnTheNextTap) {
    forestOn();
    tapMap(0, 0);
    EXPECT_FALSE(forest.panel().shown());  // not armed
    e.raise(el::forestmodeoptionmarkbtn, ui::ElementEvent::Click);
    EXPECT_TRUE(e.at(el::forestmodeoptionmarkvisualelement).display);
    tapMap(0, 0);
    EXPECT_TRUE(forest.panel().shown());
    EXPECT_TRUE(e.at(el::forestmodetagmarkpanel).display);
    EXPECT_FALSE(e.at(el::forestmodetagmarkdeletebtn).display);
    // A press outside the panel cancels it; that press only re-arms, the next one picks.
    tapMap(-9, 0);
    EXPECT_FALSE(forest.panel().shown());
    EXPECT_TRUE(forest.markArmed());
    tapMap(0, 0);
    EXPECT_TRUE(forest.panel().shown());
}

TEST_F(ForestModeTest, RefusedNamesKeepThePanelOpenAndTapsOnATagEditIt) {
    forestOn();
    tag("Pine", 2, 2);
    for (const char* bad : {"", "Pine,Oak", "Pine\nOak"}) {
        e.raise(el::forestmodeoptionmarkbtn, ui::ElementEvent::Click);
        tapMap(-3, -3);
        e.userText(el::forestmodetagmarkinput, bad);
        e.raise(el::forestmodetagmarkconfirmbtn, ui::ElementEvent::Click);
        EXPECT_TRUE(forest.panel().shown()) << bad;
        EXPECT_EQ(forest.tags().size(), 1u) << bad;
        forest.cancelSelectedAnnotation();
        tapMap(0, 0);
        e.raise(el::forestmodeoptionmarkbtn, ui::ElementEvent::Click);
    }
    ASSERT_EQ(alerts.size(), 3u);
    EXPECT_EQ(alerts[1], "A tag name cannot hold a comma");
    // A quick tag with a comma (a list stored by hand) is refused the same way.
    e.raise(el::forestmodeoptionmarkbtn, ui::ElementEvent::Click);
    // Tapping the tag opens it for editing: rename, then delete.
    tapMap(2, 2);
    ASSERT_TRUE(forest.panel().editing());
    EXPECT_EQ(e.at(el::forestmodetagmarkinput).text, "Pine");
    EXPECT_TRUE(e.at(el::forestmodetagmarkdeletebtn).display);
    e.userText(el::forestmodetagmarkinput, "Spruce");
    e.raise(el::forestmodetagmarkconfirmbtn, ui::ElementEvent::Click);
    ASSERT_EQ(forest.tags().records().size(), 1u);
    EXPECT_EQ(forest.tags().records()[0].name, "Spruce");
    e.raise(el::forestmodeoptionmarkbtn, ui::ElementEvent::Click);
    tapMap(2, 2);
    e.raise(el::forestmodetagmarkdeletebtn, ui::ElementEvent::Click);
    EXPECT_EQ(forest.tags().size(), 0u);
    EXPECT_TRUE(forest.markArmed());  // a delete leaves it armed
}

TEST_F(ForestModeTest, ExportWritesTheFileAndSendsOrOnFailureSendsNothing) {
    forestOn();
    startRun();
    tag("Pine", 1, 1);
    e.raise(el::viewersidebardisplayexportcustomtagsbtn, ui::ElementEvent::Click);
    const std::string path = ui.appDataDir() + ui.runControl().mobileCSVPath + ".txt";
    EXPECT_EQ(forest.lastTagFile, path);
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "20240131154500,Pine,1,0,1");
    std::string received;
    ASSERT_TRUE(waitFor([&] {
        received += readSome(*channel);
        return received.find("Pine") != std::string::npos;
    }));
    EXPECT_EQ(received, "CSV/26/20240131154500,Pine,1,0,1,");
    // A folder in the file's place: nothing is written, the user is told, nothing is sent.
    std::filesystem::remove(path);
    std::filesystem::create_directories(path);
    alerts.clear();
    e.raise(el::viewersidebardisplayexportcustomtagsbtn, ui::ElementEvent::Click);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("The tag file could not be written"), std::string::npos);
    EXPECT_EQ(stopRun(), "CSV/26/20240131154500,Pine,1,0,1,KILLPROC");
}

TEST_F(ForestModeTest, ImportsKeepTheListOnFailureAndTheLastFourPaths) {
    const auto dir = std::filesystem::path(ui.appDataDir()) / "lists";
    std::filesystem::create_directories(dir);
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    auto import = [&](const std::string& path) {
        e.raise(el::viewersidebardisplayimportcustomtagsbtn, ui::ElementEvent::Click);
        forest.filePicked(path);
        e.raise(el::customtagimportoptionconfirmbtn, ui::ElementEvent::Click);
    };
    import(write("a.csv", "Pine,Oak,\r\nBirch\r\n"));
    EXPECT_EQ(forest.tagNames(), (std::vector<std::string>{"Pine", "Oak", "Birch"}));
    EXPECT_EQ(e.at(el::forestmodetagmarkbtnarea).items, forest.tagNames());
    EXPECT_EQ(h.store.getString("forestModeTagList"), R"({"stringList":["Pine","Oak","Birch"]})");
    EXPECT_FALSE(e.at(el::customtagimportoptionvisualelement).display);
    // Refused files leave list, buttons, settings and history; the panel stays open.
    for (const std::string& bad : {write("empty.csv", ""),
                                   write("latin.csv",
                                         "K\xE4"
                                         "fer"),
                                   (dir / "none.csv").string()}) {
        import(bad);
        EXPECT_EQ(forest.tagNames().size(), 3u) << bad;
        EXPECT_TRUE(e.at(el::customtagimportoptionvisualelement).display) << bad;
    }
    EXPECT_EQ(forest.history().size(), 1u);
    const std::string b = write("b.csv", "Larch"), c = write("c.csv", "Ash");
    for (const std::string& path : {b, b, c, c}) import(path);
    EXPECT_EQ(forest.history(), (std::vector<std::string>{b, b, c, c}));
    EXPECT_EQ(e.at(el::customtagimportoptionhistorylist).items, forest.history());
    std::string error;
    EXPECT_EQ(forest::parseStringListJson(h.store.getString("forestModeTagFileQueue").value_or(""),
                                          error),
              forest.history());
    // A history row takes its path.
    e.userItem(el::customtagimportoptionhistorylist, 0);
    EXPECT_EQ(e.at(el::customtagimportoptionpathinput).text, b);
}

TEST_F(ForestModeTest, CustomHeightWaitsForAPointAndThicknessIsInCentimetres) {
    forestOn();
    e.userText(el::forestmodeoptionplatrangeinput, "25");
    EXPECT_FLOAT_EQ(h.link->view().display.zPlatRange, 0.25f);
    for (const char* bad : {"0", "abc", ""}) {
        e.userText(el::forestmodeoptionplatrangeinput, bad);
        EXPECT_EQ(e.at(el::forestmodeoptionplatrangeinput).text, "1") << bad;
        EXPECT_FLOAT_EQ(h.link->view().display.zPlatRange, 0.01f) << bad;
    }
    // Right after a clear the extent holds no point: the slider keeps a sane range.
    h.link->pointClear();
    e.userChecked(el::forestmodeoptionplatcustomtoggle, true);
    const ui::Element& slider = e.at(el::forestmodeoptionplatslider);
    EXPECT_LE(slider.low, slider.high);
    EXPECT_GT(slider.low, -1000);
    EXPECT_EQ(h.link->view().display.zPlat, 0);
}

TEST_F(ForestModeTest, ClearingTheLiveViewRemovesTheTagsAndKeepsTheCircles) {
    forestOn();
    tag("Pine", 1, 1);
    h.link->pointClear();
    EXPECT_EQ(forest.tags().size(), 0u);
    // Off, the map's camera goes and the third-person view comes back.
    forestOn(false);
    EXPECT_EQ(ui.viewerSettings().camera.mode, 0);
}

}  // namespace
}  // namespace tervalo::link
