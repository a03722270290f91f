#include "scanner_simulator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "sim_test_support.hpp"

namespace tervalo::sim {

void PrintTo(const StartFailure& failure, std::ostream* out) { *out << failure.message; }

namespace {

using namespace std::chrono_literals;
using test::DatagramCollector;
using test::Received;

constexpr std::string_view Idle = "3/1/45.5/59.6/12.3/1/PCDOK";
constexpr std::string_view Mapping = "3/1/45.5/59.6/12.3/1/PCDNOOK";
const uint32_t SimAddress = net::Endpoint::parse("127.0.0.2", 0)->address;

SimulatorOptions loopbackOptions(const DatagramCollector& points, const DatagramCollector& beats) {
    SimulatorOptions o;
    o.commandPort = 0;
    o.pointPort = points.port();
    o.heartbeatPort = beats.port();
    o.rate = 200000;
    o.pointsPerDatagram = 1000;
    o.heartbeatInterval = 100ms;
    o.quiet = true;
    return o;
}

// The app's end of the command connection.
class AppClient {
public:
    explicit AppClient(uint16_t port) {
        connected_ = stream_.connect(*net::Endpoint::parse("127.0.0.2", port));
    }
    bool connected() const { return connected_; }
    void send(std::string_view text) { ASSERT_TRUE(stream_.send(text)); }
    // One read: its text, "" when nothing came in time, nullopt when the connection closed.
    std::optional<std::string> read(std::chrono::milliseconds timeout = 2s) {
        if (!stream_.pollReadable(static_cast<int>(timeout.count()) * 1000)) return "";
        std::array<std::byte, 256> buffer;
        const long n = stream_.receive(buffer);
        if (n <= 0) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(n));
    }
    void bind() {
        send("127.0.0.1/0.2.4/1");
        ASSERT_EQ(read(), "OK");
    }

private:
    net::TcpStream stream_;
    bool connected_ = false;
};

auto beatAfter(std::string_view text, size_t from = 0) {
    return [text, from](const std::vector<Received>& got) {
        return std::any_of(got.begin() + static_cast<std::ptrdiff_t>(std::min(from, got.size())),
                           got.end(), [&](const Received& r) { return r.text() == text; });
    };
}

auto atLeast(size_t n) {
    return [n](const std::vector<Received>& got) { return got.size() >= n; };
}

std::vector<net::ScannerPoint> pointsOf(const std::vector<Received>& datagrams) {
    std::vector<net::ScannerPoint> points;
    for (const Received& d : datagrams) {
        for (size_t i = 0; i < net::pointCountOf(d.bytes.size()); ++i) {
            points.push_back(net::readPointRecord(d.bytes.data() + i * net::PointRecordSize));
        }
    }
    return points;
}

TEST(ScannerSimulator, BindsStreamsWhileMappingAndStopsOnKillproc) {
    DatagramCollector points, beats;
    std::mutex mutex;
    std::vector<std::vector<std::byte>> sent;
    SimulatorOptions options = loopbackOptions(points, beats);
    options.onDatagramSent = [&](std::span<const std::byte> d) {
        const std::lock_guard lock(mutex);
        sent.emplace_back(d.begin(), d.end());
    };
    ScannerSimulator sim(options);
    ASSERT_EQ(sim.start(), std::nullopt);
    AppClient app(sim.commandPort());
    ASSERT_TRUE(app.connected());

    app.send("START/MT0/1/10/0");  // before the bind: ignored
    EXPECT_EQ(app.read(200ms), "");
    app.send("127.0.0.1/0.2.4/1");
    EXPECT_EQ(app.read(), "OK");
    EXPECT_EQ(app.read(100ms), "") << "the bind answer is exactly OK";
    ASSERT_TRUE(beats.waitFor(beatAfter(Idle)));
    EXPECT_TRUE(points.snapshot().empty());

    app.send("START/MT20240131-154512/1/10/0");
    ASSERT_TRUE(points.waitFor(atLeast(20)));
    ASSERT_TRUE(beats.waitFor(beatAfter(Mapping)));
    EXPECT_TRUE(sim.mapping());

    app.send("KILLPROC");
    ASSERT_TRUE(beats.waitFor(beatAfter(Idle, beats.snapshot().size())));
    const size_t stopped = points.snapshot().size();
    std::this_thread::sleep_for(300ms);
    const std::vector<Received> got = points.snapshot();
    EXPECT_EQ(got.size(), stopped) << "datagrams after KILLPROC";

    {
        const std::lock_guard lock(mutex);
        ASSERT_EQ(got.size(), sent.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].sender.address, SimAddress);
            EXPECT_EQ(got[i].bytes.size(), (1000 + 2) * net::PointRecordSize);
            EXPECT_TRUE(got[i].bytes == sent[i]) << "datagram " << i;
        }
    }
    const auto cloud = pointsOf(got);
    EXPECT_EQ(sim.pointsSent(), cloud.size());
    for (const net::ScannerPoint& p : cloud) {
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
    for (const Received& beat : beats.snapshot()) EXPECT_EQ(beat.sender.address, SimAddress);

    app.send("UNBIND");
    EXPECT_EQ(app.read(), std::nullopt) << "UNBIND closes the connection";
    sim.stop();
    EXPECT_FALSE(sim.bound());
}

TEST(ScannerSimulator, AutostartStreamsUpToMaxPointsAndStaysInTheRun) {
    DatagramCollector points, beats;
    SimulatorOptions options = loopbackOptions(points, beats);
    options.autostart = true;
    options.maxPoints = 2500;
    ScannerSimulator sim(options);
    ASSERT_EQ(sim.start(), std::nullopt);
    AppClient app(sim.commandPort());
    app.bind();
    ASSERT_TRUE(points.waitFor(atLeast(3)));
    ASSERT_TRUE(beats.waitFor(beatAfter(Mapping)));
    std::this_thread::sleep_for(300ms);
    std::vector<size_t> counts;
    for (const Received& d : points.snapshot())
        counts.push_back(net::pointCountOf(d.bytes.size()));
    EXPECT_EQ(counts, (std::vector<size_t>{1000, 1000, 500}));
    EXPECT_EQ(sim.pointsSent(), 2500u);
    EXPECT_TRUE(sim.mapping());
}

TEST(ScannerSimulator, PacesDatagramsAtTheRate) {
    DatagramCollector points, beats;
    SimulatorOptions options = loopbackOptions(points, beats);
    options.rate = 100000;  // a hundred datagrams a second
    options.autostart = true;
    ScannerSimulator sim(options);
    ASSERT_EQ(sim.start(), std::nullopt);
    AppClient app(sim.commandPort());
    app.bind();
    ASSERT_TRUE(points.waitFor(atLeast(1)));
    const auto start = std::chrono::steady_clock::now();
    const size_t first = points.snapshot().size();
    std::this_thread::sleep_for(1s);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double perSecond = static_cast<double>(points.snapshot().size() - first) / seconds;
    EXPECT_NEAR(perSecond, 100, 20);
}

TEST(ScannerSimulator, NewConnectionReplacesTheBoundOne) {
    DatagramCollector points, beats;
    ScannerSimulator sim(loopbackOptions(points, beats));
    ASSERT_EQ(sim.start(), std::nullopt);
    AppClient first(sim.commandPort());
    first.bind();
    AppClient second(sim.commandPort());
    second.bind();
    EXPECT_EQ(first.read(), std::nullopt) << "the first connection is closed";
    const size_t beatsNow = beats.snapshot().size();
    EXPECT_TRUE(beats.waitFor(beatAfter(Idle, beatsNow)));
    EXPECT_TRUE(sim.bound());
}

TEST(ScannerSimulator, PlaysACloudFileToTheEnd) {
    const test::TempDir dir;
    std::string text;
    std::vector<std::tuple<float, float, float>> expected;
    for (int i = 0; i < 1500; ++i) {
        const float x = static_cast<float>(i % 50), y = static_cast<float>(i / 50), z = 0.5f;
        text += std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + "\n";
        expected.emplace_back(x, y, z);
    }
    DatagramCollector points, beats;
    SimulatorOptions options = loopbackOptions(points, beats);
    options.cloudFile = dir.write("walk.xyz", text).string();
    options.autostart = true;
    ScannerSimulator sim(options);
    ASSERT_EQ(sim.start(), std::nullopt);
    AppClient app(sim.commandPort());
    app.bind();
    ASSERT_TRUE(points.waitFor(atLeast(2)));
    std::this_thread::sleep_for(200ms);
    std::vector<std::tuple<float, float, float>> got;
    for (const net::ScannerPoint& p : pointsOf(points.snapshot())) got.emplace_back(p.x, p.y, p.z);
    ASSERT_EQ(got.size(), expected.size());
    // Revealed along the longer axis (x here), not in file order.
    EXPECT_LT(std::get<0>(got.front()), 5);
    EXPECT_GT(std::get<0>(got.back()), 44);
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
}

TEST(ScannerSimulator, StartRefusesBadOptionsFilesAndBusyPorts) {
    DatagramCollector points, beats;
    ScannerSimulator busy(loopbackOptions(points, beats));
    ASSERT_EQ(busy.start(), std::nullopt);

    using Kind = StartFailure::Kind;
    const struct {
        const char* what;
        void (*change)(SimulatorOptions&, uint16_t busyPort);
        Kind kind;
    } cases[] = {
        {"non-loopback address", [](SimulatorOptions& o, uint16_t) { o.address = "10.1.2.3"; },
         Kind::BadOption},
        {"non-loopback app", [](SimulatorOptions& o, uint16_t) { o.appAddress = "8.8.8.8"; },
         Kind::BadOption},
        {"missing cloud", [](SimulatorOptions& o, uint16_t) { o.cloudFile = "/nonexistent.ply"; },
         Kind::BadCloud},
        {"busy port", [](SimulatorOptions& o, uint16_t port) { o.commandPort = port; },
         Kind::Network},
    };
    for (const auto& c : cases) {
        SimulatorOptions options = loopbackOptions(points, beats);
        c.change(options, busy.commandPort());
        ScannerSimulator sim(options);
        const auto failure = sim.start();
        ASSERT_TRUE(failure.has_value()) << c.what;
        EXPECT_EQ(failure->kind, c.kind) << c.what << ": " << failure->message;
    }
}

}  // namespace
}  // namespace tervalo::sim
