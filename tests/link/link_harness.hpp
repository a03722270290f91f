#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <sstream>
#include <thread>
#include <type_traits>
#include <variant>

#include "common/clock.hpp"
#include "common/main_thread_queue.hpp"
#include "fake_link_host.hpp"
#include "link/point_cloud_renderer.hpp"
#include "logging/logger.hpp"
#include "missing_element_sink.hpp"
#include "net/point_datagram.hpp"
#include "settings/settings_store.hpp"
#include "temp_dir.hpp"

namespace tervalo::link::testing {

// The phone's address as the link sees it: always on the scanner's loopback network.
class LoopbackNetwork final : public NetworkInfo {
public:
    std::string GetWifiIPAddress() override { return address; }
    std::string address = "127.0.0.1";
    std::string GetWifiSSID() override { return "\"scanner-sim-1\""; }
};

// The phone's storage as the link sees it: a roomy volume unless a test says otherwise.
class FixedDiskSpace final : public DiskSpaceQuery {
public:
    std::optional<DiskSpace> queryDiskSpace(const std::string&) override { return space; }
    std::optional<DiskSpace> space = DiskSpace{65536, 1024, 64512};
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

// Every log line, for tests that check what the link says.
class CapturedLog final : public logging::LogSink {
public:
    void write(logging::Level, std::string_view message, std::string_view) override {
        std::lock_guard lock(mutex);
        lines.emplace_back(message);
    }
    bool has(std::string_view line) {
        std::lock_guard lock(mutex);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    size_t count(std::string_view line) {
        std::lock_guard lock(mutex);
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    }

    std::mutex mutex;
    std::vector<std::string> lines;
};

// A device-link component on ports the kernel picks (the scanner's command port is a listener
// opened here) with a temporary app data folder, a manual clock and a loopback network. Its host
// is the fake (the link's tests) or the interface controller (the tests of the controller with a
// link).
template <class Host>
class BasicLinkHarness {
public:
    // The interface controller starts up, runs its frame and knows the link.
    static constexpr bool HostIsController = requires(Host & h) { h.startUp(); };

    BasicLinkHarness() : host(store, dir.string()) {
        config.scannerAddress = "127.0.0.2";
        const bool listening = scanner.listen(*net::Endpoint::parse("127.0.0.2", 0));
        EXPECT_TRUE(listening);
        config.commandPort = scanner.localPort();
        config.heartbeatPort = config.pointPort = config.posePort = config.gnssPort = 0;
        logging::Logger::instance().addSink(log);
        if constexpr (HostIsController) {
            host.clock = &clock;
            host.startUp();
        }
        link = std::make_unique<PointCloudRenderer>(
            PointCloudRenderer::Wiring{host, queue, clock, network, disk, chunks, overview},
            config);
        if constexpr (HostIsController) host.pointCloud = link.get();
    }
    ~BasicLinkHarness() {
        scanner.shutdown();
        link.reset();
        logging::Logger::instance().removeSink(log.get());
    }

    // One frame, after the bind interval has passed.
    void tick() {
        clock.advanceMs(1600);
        queue.drain();
        link->Update();
        if constexpr (HostIsController) host.Update();
    }
    // The link's events applied, as the next frame does: bound to the scanner?
    bool bound() {
        queue.drain();
        return link->state().deviceBind == 1;
    }

    // The phone's ports as bound (after OnEnable).
    net::Endpoint phone(uint16_t port) const { return *net::Endpoint::parse("127.0.0.1", port); }

    std::shared_ptr<CapturedLog> log = std::make_shared<CapturedLog>();
    net::TcpListener scanner;
    support::TempDir dir{"tervalo-link"};
    settings::MemorySettingsStore store;
    // With the interface controller as host, a name the element model lacks fails the test
    // (from the controller's start-up on).
    [[no_unique_address]] std::conditional_t<HostIsController,
                                             tervalo::testing::FailOnMissingElement, std::monostate>
        missingElements;
    Host host;
    MainThreadQueue queue;
    ManualClock clock;
    LoopbackNetwork network;
    FixedDiskSpace disk;
    scene::Node root{"root"};
    scene::Node& chunks = root.addChild("pointcloudrender");
    scene::Node& overview = root.addChild("overview");
    LinkConfig config;
    std::unique_ptr<PointCloudRenderer> link;
};

using LinkHarness = BasicLinkHarness<tervalo::testing::FakeLinkHost>;

// What one read of a command connection brings, as text; empty when it closed.
inline std::string readSome(net::TcpStream& stream) {
    std::byte buffer[512];
    const long n = stream.receive(buffer);
    return n > 0 ? std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n)) : "";
}

// A link on kernel-picked ports with a fake scanner on 127.0.0.2: the harness's command
// listener and a UDP socket that sends the scanner's streams.
template <class Harness>
class BasicFakeScannerTest : public ::testing::Test {
protected:
    Harness h;
    net::UdpSocket streams;
    std::optional<net::TcpStream> channel;

    void SetUp() override {
        ASSERT_TRUE(streams.bind(net::Endpoint::parse("127.0.0.2", 0)->address, 0));
        ASSERT_TRUE(h.link->OnEnable());
        h.link->Start();
    }
    // One frame after the 1.5-s interval; the bind that it starts is accepted.
    void bind() {
        h.tick();
        channel = h.scanner.accept();
        ASSERT_TRUE(channel);
        EXPECT_EQ(readSome(*channel), "127.0.0.1/0.2.4/1");
        ASSERT_TRUE(channel->send("OK"));
        ASSERT_TRUE(waitFor([&] { return h.bound(); }));
    }
    void sendTo(uint16_t port, std::span<const std::byte> datagram) {
        ASSERT_TRUE(streams.sendTo(datagram, h.phone(port)));
    }
    void sendText(uint16_t port, const std::string& text) {
        sendTo(port, std::as_bytes(std::span(text.data(), text.size())));
    }
    // A point datagram, waited for until the link has handled it.
    void sendPoints() {
        const net::ScannerPoint points[] = {{1, 2, 3, 9, 8, 7, 6}, {4, 5, 6, 1, 1, 1, 1}};
        const uint64_t before = h.link->streams().pointDatagrams();
        sendTo(h.link->boundPorts().point, net::encodePointDatagram(points));
        ASSERT_TRUE(waitFor([&] { return h.link->streams().pointDatagrams() > before; }));
    }
    // A heartbeat, waited for and its effects applied.
    void heartbeat(const std::string& text) {
        const uint64_t before = h.link->streams().heartbeats();
        sendText(h.link->boundPorts().heartbeat, text);
        ASSERT_TRUE(waitFor([&] { return h.link->streams().heartbeats() > before; }));
        h.queue.drain();
    }
};

using FakeScannerTest = BasicFakeScannerTest<LinkHarness>;

}  // namespace tervalo::link::testing
