#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include "app/app_scene.hpp"
#include "link/point_stream.hpp"
#include "link_harness.hpp"
#include "net/point_datagram.hpp"
#include "refusing_port.hpp"
#include "settings/settings_store.hpp"
#include "temp_dir.hpp"

namespace tervalo::app {
namespace {

// A memory store that calls `onRead` the first time the open run's name is read, the moment the
// start-up restores the run.
class WatchedStore final : public settings::SettingsStore {
public:
    bool hasKey(const std::string& key) const override { return inner.hasKey(key); }
    std::optional<int> getInt(const std::string& key) const override { return inner.getInt(key); }
    std::optional<float> getFloat(const std::string& key) const override {
        return inner.getFloat(key);
    }
    std::optional<std::string> getString(const std::string& key) const override {
        if (key == "mobileSaveName" && onRead) std::exchange(onRead, nullptr)();
        return inner.getString(key);
    }
    void setInt(const std::string& key, int value) override { inner.setInt(key, value); }
    void setFloat(const std::string& key, float value) override { inner.setFloat(key, value); }
    void setString(const std::string& key, const std::string& value) override {
        inner.setString(key, value);
    }
    void save() override {}

    settings::MemorySettingsStore inner;
    mutable std::function<void()> onRead;
};

std::string text(const std::vector<std::byte>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A relaunch while the scanner keeps mapping (the app was killed during a run): the start-up
// restores the stored run before the point thread runs, and the run's record file gets exactly
// the records that a cell set, having taken the run's earlier records, admits from the
// datagrams the relaunched app took.
TEST(AppRelaunch, TheFirstDatagramsAreRecordedIntoTheOpenRun) {
    const net::ScannerPoint points[] = {{1, 2, 3, 9, 8, 7, 6}, {4, 5, 6, 1, 1, 1, 1}};
    const net::ScannerPoint earlierPoints[] = {{7, 8, 9, 1, 2, 3, 4}, {1, 2, 3, 5, 5, 5, 5}};
    const std::vector<std::byte> datagram = net::encodePointDatagram(points);
    const struct {
        const char* why;
        std::vector<std::byte> earlier;  // the datagram the run recorded before the kill
        size_t records;                  // in the file at the end
    } cases[] = {{"no records yet", {}, 2},
                 {"records of an earlier datagram", net::encodePointDatagram(earlierPoints), 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        support::TempDir dir{"tervalo-relaunch"};
        thinning::NodeDicList cells(1000);
        link::PointDatagramProcessor processor(cells);
        std::vector<std::byte> expected;
        auto admit = [&](const std::vector<std::byte>& d) {
            link::PointDatagramResult result;
            std::vector<LivePoint> admitted;
            ASSERT_FALSE(processor.process(d, 0.01f, true, result, admitted, expected));
        };
        if (!c.earlier.empty()) {
            admit(c.earlier);
            std::filesystem::create_directories(dir / "record");
            std::ofstream(dir / "record" / "MT20240315-142501", std::ios::binary) << text(expected);
        }

        support::RefusingPort scanner;
        WatchedStore store;
        store.inner.setString("mobileSaveName", "MT20240315-142501");
        store.inner.setString("recordStartTime", "MT20240315-142501");
        store.inner.setInt("MobileSave", 1);
        ManualClock clock;
        link::LinkConfig config;
        config.scannerAddress = "127.0.0.2";
        config.commandPort = scanner.port();  // nothing listens: the link stays unbound
        config.heartbeatPort = config.pointPort = config.posePort = config.gnssPort = 0;
        AppScene scene(store, clock, dir.string(), config,
                       std::make_unique<link::testing::LoopbackNetwork>());

        net::UdpSocket streams;
        ASSERT_TRUE(streams.bind(net::Endpoint::parse("127.0.0.2", 0)->address, 0));
        int taken = 0;
        auto send = [&] {
            const uint16_t port = scene.pointCloud.boundPorts().point;
            ASSERT_TRUE(streams.sendTo(datagram, *net::Endpoint::parse("127.0.0.1", port)));
            ++taken;
            ASSERT_TRUE(link::testing::waitFor(
                [&] { return scene.pointCloud.streams().pointDatagrams() >= uint64_t(taken); }));
        };
        // The scanner's stream reaches whatever the app listens on while it restores the run.
        bool takingAtRestore = false;
        store.onRead = [&] {
            takingAtRestore = scene.pointCloud.streams().pointThreadAlive();
            if (scene.pointCloud.boundPorts().point != 0) send();
        };
        scene.start();
        send();
        scene.quit();
        EXPECT_FALSE(takingAtRestore);

        for (int i = 0; i < taken; ++i) admit(datagram);
        ASSERT_EQ(expected.size(), c.records * link::PointFileRecordSize);
        EXPECT_EQ(link::testing::readFile(dir / "record" / "MT20240315-142501"), text(expected));
    }
}

}  // namespace
}  // namespace tervalo::app
