// The events the link's threads hand to the main thread, and the state they change there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/main_thread_queue.hpp"

namespace tervalo {
namespace {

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

}  // namespace
}  // namespace tervalo
