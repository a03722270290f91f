/*
 * Checks that display settings made through the link's view end up as shader names and float
 * properties on the materials that draw the cloud. The fixture starts a link and pushes one batch
 * of points through the view's hand-over buffer, so that a frame update builds a chunk next to the
 * overview renderer. Each test then sets its input stream, calls the view's setters and reads the
 * materials back. The stream values have to be in place before the setter that uses them.
 */
#include <gtest/gtest.h>

#include "link_harness.hpp"
#include "logging/logger.hpp"

namespace tervalo::link {
namespace {
using namespace net;

using testing::CapturedLog;

class DisplayOperationsTest : public ::testing::Test {
protected:
    // Not enabled: no receiver is bound.
    testing::LinkHarness h;
    std::shared_ptr<CapturedLog> log = std::make_shared<CapturedLog>();

    void SetUp() override {
        logging::Logger::instance().addSink(log);
        h.link->Start();
        std::vector<LivePoint> points(6000);
        h.link->view().handOver.append(points.data(), points.size());
        h.link->Update();
        // Without a chunk, materials() would return the overview's material alone and the loops in
        // the tests would prove nothing about chunks.
        ASSERT_EQ(h.chunks.children().size(), 1u);
    }
    // The logger is a process-wide singleton, so a sink left behind would go on collecting lines
    // from later tests.
    void TearDown() override { logging::Logger::instance().removeSink(log.get()); }

    // The pointers are borrowed from the renderers, so fetch a new list whenever chunks may have
    // changed.
    std::vector<const scene::Material*> materials() const {
        std::vector<const scene::Material*> out;
        for (const auto& chunk : h.chunks.children())
            out.push_back(&chunk->pointRenderer->material);
        out.push_back(&h.overview.pointRenderer->material);
        return out;
    }
};

TEST_F(DisplayOperationsTest, HeightModeReachesEveryRendererAndLaterChunks) {
    h.link->streams().extent.update(
        [](CloudExtent& e) { e.maxAxisValue = 7.5f, e.minAxisValue = -1; });
    h.link->view().displayModeChange(3);
    for (const scene::Material* m : materials()) {
        EXPECT_EQ(m->shader(), "Custom/PointCloudAxis");
        EXPECT_EQ(m->getFloat("_MaxAxis"), 7.5f);
        EXPECT_EQ(m->getFloat("_MinAxis"), -1.0f);
    }
    EXPECT_EQ(log->lines.back(), "[PCRLog]changeAxis");
    // The second batch is drawn after the mode change, so its chunk must take the shader from the
    // mode already set.
    h.link->pointClear();
    std::vector<LivePoint> points(6000);
    h.link->view().handOver.append(points.data(), points.size());
    h.link->Update();
    EXPECT_EQ(h.chunks.children().front()->pointRenderer->material.shader(),
              "Custom/PointCloudAxis");

    const size_t logged = log->lines.size();
    // Mode 4 is ignored: the value stays 3 and no line is logged.
    h.link->view().displayModeChange(4);
    EXPECT_EQ(h.link->view().display.displayModeValue, 3);
    EXPECT_EQ(log->lines.size(), logged);
}

TEST_F(DisplayOperationsTest, ParametersReachEveryRenderer) {
    // The range is centred on this position: x gives 2 + 10000 = 10002 as maximum, z gives -3 -
    // 10000 = -10003 as minimum.
    h.link->streams().livePose.update(
        [](LivePose& p) { p.camPos_x = 2, p.camPos_y = 1, p.camPos_z = -3; });
    h.link->view().returnDisplayRange(10000);
    h.link->view().returnPointSize(4);
    h.link->view().returnZPlat(1.5f);
    h.link->view().returnZPlatRange(0.2f);
    h.link->view().returnAlpha(0.5f);
    for (const scene::Material* m : materials()) {
        EXPECT_EQ(m->getFloat("_displayMaxX"), 10002.0f);
        EXPECT_EQ(m->getFloat("_displayMinZ"), -10003.0f);
        EXPECT_EQ(m->getFloat("_PointSize"), 4.0f);
        EXPECT_EQ(m->getFloat("_zPlat"), 1.5f);
        EXPECT_EQ(m->getFloat("_zPlatRange"), 0.2f);
        EXPECT_EQ(m->getFloat("_Alpha"), 0.5f);
        // An exact count, so a float property added or lost fails here too.
        EXPECT_EQ(m->floats().size(), 10u);
    }
    // Alpha is also written to the settings store, not just to the materials.
    EXPECT_EQ(h.store.getFloat("Alpha"), 0.5f);
}

}  // namespace
}  // namespace tervalo::link
