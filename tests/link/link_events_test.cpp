// The events the link's threads hand to the main thread, and the state they change there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/main_thread_queue.hpp"
#include "link/link_state.hpp"

namespace tervalo {
namespace {
using link::LinkState;

TEST(MainThreadQueue, ControlEventsSurviveAFullDataQueue) {
    MainThreadQueue queue(3);
    std::vector<std::string> applied;
    queue.post([&] { applied.push_back("lost link"); });
    for (int i = 0; i < 5; ++i) {
        queue.postData([&, i] { applied.push_back("pose " + std::to_string(i)); });
    }
    queue.post([&] { applied.push_back("card removed"); });
    queue.drain();
    // The two oldest samples went; every control event stayed, in arrival order.
    EXPECT_EQ(applied, (std::vector<std::string>{"lost link", "pose 2", "pose 3", "pose 4",
                                                 "card removed"}));
    EXPECT_EQ(queue.dropped(), 2u);
}

TEST(MainThreadQueue, AKeyedEventReplacesThePendingOneAndTakesTheNewestPlace) {
    MainThreadQueue queue;
    std::vector<std::string> applied;
    queue.post("run list", [&] { applied.push_back("list a"); });
    queue.post([&] { applied.push_back("bound"); });
    queue.post("device", [&] { applied.push_back("device"); });
    queue.post("run list", [&] { applied.push_back("list b"); });
    EXPECT_EQ(queue.size(), 3u);
    queue.drain();
    EXPECT_EQ(applied, (std::vector<std::string>{"bound", "device", "list b"}));
    // Once applied, the key replaces nothing more.
    queue.post("run list", [&] { applied.push_back("list c"); });
    queue.drain();
    EXPECT_EQ(applied.back(), "list c");
    EXPECT_EQ(queue.dropped(), 0u);
}

// The main thread resets the link (a dead channel, the scanner's network left) while the command
// channel's thread reads the scanner's OK: whichever of the two the main thread applies first,
// the state is defined, and a reset is never undone by the connection it ended.
TEST(LinkState, AResetAndAnOkReplyInEitherOrderEndInOneState) {
    enum Step { Bind, Ok, Reset };
    const struct {
        const char* name;
        std::vector<Step> steps;
        int deviceBind;
    } cases[] = {
        {"the OK alone binds", {Bind, Ok}, 1},
        {"the OK, then the reset", {Bind, Ok, Reset}, 0},
        {"the reset, then the OK of the connection it ended", {Bind, Reset, Ok}, 0},
        {"the reset, then a new bind's OK", {Bind, Reset, Bind, Ok}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkState state;
        uint64_t connection = 0;
        for (const Step step : c.steps) {
            if (step == Bind) connection = state.beginConnection();
            if (step == Ok) state.bindAccepted(connection);
            if (step == Reset) {
                state.endConnection();
                state.deviceBind = 0;
            }
        }
        EXPECT_EQ(state.deviceBind, c.deviceBind);
    }
}

TEST(LinkState, EventsOfAnEndedConnectionChangeNothing) {
    LinkState state;
    const uint64_t old = state.beginConnection();
    state.bindAccepted(old);
    state.endConnection();
    state.deviceBind = 0;
    state.deviceDisconnected = true;
    EXPECT_FALSE(state.connected(old));
    EXPECT_FALSE(state.bindAccepted(old));
    EXPECT_FALSE(state.unbound(old));
    EXPECT_EQ(state.deviceBind, 0);
    EXPECT_TRUE(state.deviceDisconnected);
}

}  // namespace
}  // namespace tervalo
