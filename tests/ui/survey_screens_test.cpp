#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link_harness.hpp"
#include "ui/element_names.hpp"
#include "ui/ui.hpp"

namespace tervalo::link {
namespace {
using testing::readSome;
using testing::waitFor;
namespace el = ui::el;
using ui::ElementEvent;

// The interface's survey screens with a link bound to a fake scanner that the test answers.
class SurveyScreens : public testing::BasicFakeScannerTest<testing::BasicLinkHarness<ui::UI>> {
protected:
    ui::UI& ui = h.host;
    ui::ElementModel& e = ui.elements;
    std::vector<std::string> alerts;

    void SetUp() override {
        BasicFakeScannerTest::SetUp();
        bind();
        ui.onAlert = [this](const std::string& text, int) { alerts.push_back(text); };
    }
    void frame(int64_t ms = 16) {
        h.clock.advanceMs(ms);
        h.queue.drain();
        ui.Update();
    }
    void page(const std::array<std::string, 7>& fields) {
        for (size_t i = 0; i < 7; ++i) e.userText(ui::RtkPage::Inputs[i], fields[i]);
    }
    void reply(const std::string& text) {
        const uint64_t before = h.link->channel().replies();
        ASSERT_TRUE(channel->send(text));
        ASSERT_TRUE(waitFor([&] { return h.link->channel().replies() > before; }));
        h.queue.drain();
    }
    // The next command the scanner reads; a refresh sent after a refused save shows that the
    // save sent nothing.
    std::string nextCommand() { return readSome(*channel); }
};

TEST_F(SurveyScreens, RtkSaveRefusalsSendNothingAndSayWhy) {
    const struct {
        std::array<std::string, 7> fields;
        const char* alert;
    } cases[] = {
        {{"", "", "", "", "", "", ""}, "Info incompelete"},
        {{"", "", "caster.example", "", "", "", ""}, "Info incompelete"},
        {{"wifi", "", "caster.example", "2101", "", "", ""}, "Info incompelete"},
        {{"wifi", "", "caster.example", "21o1", "MP", "", ""}, "String Error"},
        {{"wifi", "a/b", "caster.example", "2101", "MP", "", ""}, "String Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alert);
        page(c.fields);
        e.raise(el::managerrtksavebtn, ElementEvent::Click);
        EXPECT_EQ(alerts.back(), c.alert);
        EXPECT_FALSE(ui.reported.isSendingRTKCFG);
        e.raise(el::managerrtkrefreshbtn, ElementEvent::Click);
        EXPECT_EQ(nextCommand(), "RTKC");
    }
}

TEST_F(SurveyScreens, RtkSaveWaitsForItsEchoWithRefreshOffAndFailsAfterTwentySeconds) {
    page({"site wifi", "", "caster.example", "2101", "MP01", "", ""});
    e.raise(el::managerrtksavebtn, ElementEvent::Click);
    EXPECT_EQ(nextCommand(), "RTK/site wifi//caster.example/2101/MP01//");
    EXPECT_EQ(alerts.back(), "Modyfying RTK Config");
    EXPECT_FALSE(e.at(el::managerrtkrefreshbtn).enabled);
    // Neither a second save nor a refresh goes out while the echo is awaited.
    e.raise(el::managerrtksavebtn, ElementEvent::Click);
    e.raise(el::managerrtkrefreshbtn, ElementEvent::Click);
    bool blinked = false;
    for (int i = 0; i < 25 && ui.reported.isSendingRTKCFG; ++i) {
        frame(1001);
        blinked = blinked || e.hasClass(el::managerrtksavebtn, "viewersidebarrtksaveloading");
    }
    EXPECT_TRUE(blinked);
    EXPECT_FALSE(ui.reported.isSendingRTKCFG);
    EXPECT_EQ(alerts.back(), "RTK Config rewrite failed,Retry.");
    EXPECT_TRUE(e.at(el::managerrtkrefreshbtn).enabled);
    EXPECT_FALSE(e.hasClass(el::managerrtksavebtn, "viewersidebarrtksaveloading"));
    e.raise(el::managerrtkrefreshbtn, ElementEvent::Click);
    EXPECT_EQ(nextCommand(), "RTKC");
}

TEST_F(SurveyScreens, RtkPageIsFilledOnlyFromEightFields) {
    page({"typed", "", "typed.example", "1", "T", "", ""});
    reply("CFGRTK/w/wp/host/2101/MP/u/p/shifted");
    EXPECT_EQ(e.at(el::managerrtkserveraddressinput).text, "typed.example");
    EXPECT_EQ(alerts.back(), "RTK Config read failed,Retry.");
    reply("CFGRTK/w/wp/host/2101/MP/u/p");
    EXPECT_EQ(e.at(el::managerrtkserveraddressinput).text, "host");
    EXPECT_EQ(e.at(el::managerrtkserverpasswordinput).text, "p");
    EXPECT_EQ(ui.rtkFields(),
              (std::vector<std::string>{"w", "wp", "host", "2101", "MP", "u", "p"}));
}

TEST_F(SurveyScreens, ControlPointsGoWithTheViewOnlyOutsideARun) {
    ui.run.isPlaying = true;
    e.raise(el::viewersetcontrolpointbtn, ElementEvent::Click);
    EXPECT_EQ(nextCommand(), "ACP");
    EXPECT_EQ(alerts.back(), "Setting Control Point...");
    frame(5001);
    EXPECT_EQ(ui.cameras->controlPointMarkers.size(), 1u);
    h.link->pointClear();  // during a run the points stay
    EXPECT_EQ(ui.controlPoints().list().items().size(), 1u);
    EXPECT_EQ(ui.cameras->controlPointMarkers.size(), 1u);
    ui.run.isPlaying = false;
    h.link->pointClear();
    EXPECT_TRUE(ui.controlPoints().list().items().empty());
    EXPECT_TRUE(ui.cameras->controlPointMarkers.empty());
    EXPECT_TRUE(e.at(el::viewercontrolpointlistview).items.empty());
    // Outside a run Set Point does nothing.
    e.raise(el::viewersetcontrolpointbtn, ElementEvent::Click);
    e.raise(el::managerrtkrefreshbtn, ElementEvent::Click);
    EXPECT_EQ(nextCommand(), "RTKC");
}

TEST_F(SurveyScreens, ACommandThatCannotBeSentLeavesTheListAsItWas) {
    ui.run.isPlaying = true;
    channel->shutdown();
    h.link->channel().closeSocket();
    e.raise(el::viewersetcontrolpointbtn, ElementEvent::Click);
    EXPECT_TRUE(ui.controlPoints().list().items().empty());
    EXPECT_TRUE(ui.cameras->controlPointMarkers.empty());
    EXPECT_EQ(alerts.back(), "Control point command not sent, list unchanged");
}

// A lost link keeps the list and its numbering together: a point set after it takes the next
// number, so no two points share a label, and the list still is what the scanner was told.
TEST_F(SurveyScreens, ALostLinkKeepsTheListAndItsNumbering) {
    ui.run.isPlaying = true;
    e.raise(el::viewersetcontrolpointbtn, ElementEvent::Click);
    EXPECT_EQ(nextCommand(), "ACP");
    channel->shutdown();
    channel.reset();
    // The 10-s countdown of a lost link during a run, then the link is reset.
    for (int i = 0; i < 9; ++i) h.tick();
    EXPECT_EQ(h.link->state().deviceBind, 0);
    EXPECT_EQ(ui.controlPoints().list().items().size(), 1u);
    EXPECT_EQ(ui.controlPoints().list().labelIndex(), 1);
    bind();
    ui.run.isPlaying = true;  // the resumed run
    e.raise(el::viewersetcontrolpointbtn, ElementEvent::Click);
    EXPECT_EQ(nextCommand(), "ACP");
    ASSERT_EQ(ui.controlPoints().list().items().size(), 2u);
    EXPECT_EQ(ui.controlPoints().list().items()[1].label, "2");
}

}  // namespace
}  // namespace tervalo::link
