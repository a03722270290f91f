#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "common/clock.hpp"
#include "common/main_thread_queue.hpp"
#include "link/point_cloud_renderer.hpp"
#include "ui/ui.hpp"

namespace tervalo::link::testing {

// The phone's address as the link sees it: always on the scanner's loopback network.
class LoopbackNetwork final : public NetworkInfo {
public:
    std::string GetWifiIPAddress() override { return "127.0.0.1"; }
    std::string GetWifiSSID() override { return "\"scanner-sim-1\""; }
};

// Waits for a condition for up to the given time; returns whether it came true.
inline bool waitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A device-link component on its own ports (base + the scanner's default port numbers modulo
// 1000) with a temporary app data folder, a manual clock and a loopback network.
class LinkHarness {
public:
    explicit LinkHarness(uint16_t portBase)
        : dir(std::filesystem::temp_directory_path() /
              ("tervalo-link-" + std::to_string(::getpid()) + "-" + std::to_string(portBase))),
          ui((std::filesystem::create_directories(dir), store), dir.string()) {
        config.scannerAddress = "127.0.0.2";
        config.commandPort = static_cast<uint16_t>(portBase + 1);
        config.heartbeatPort = static_cast<uint16_t>(portBase + 21);
        config.pointPort = static_cast<uint16_t>(portBase + 0);
        config.posePort = static_cast<uint16_t>(portBase + 10);
        config.gnssPort = static_cast<uint16_t>(portBase + 12);
        ui.startUp();
        link = std::make_unique<PointCloudRenderer>(
            PointCloudRenderer::Wiring{ui, queue, clock, network, chunks, overview}, config);
        ui.pointCloud = link.get();
    }
    ~LinkHarness() {
        link.reset();
        std::filesystem::remove_all(dir);
    }

    // One frame, after the bind interval has passed.
    void tick() {
        clock.advanceMs(1600);
        queue.drain();
        link->Update();
    }

    std::filesystem::path dir;
    settings::MemorySettingsStore store;
    ui::UI ui;
    MainThreadQueue queue;
    ManualClock clock;
    LoopbackNetwork network;
    scene::Node root{"root"};
    scene::Node& chunks = root.addChild("pointcloudrender");
    scene::Node& overview = root.addChild("overview");
    LinkConfig config;
    std::unique_ptr<PointCloudRenderer> link;
};

}  // namespace tervalo::link::testing
