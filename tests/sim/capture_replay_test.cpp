// The simulator playing a capture back to an app made of two sockets.
#include "capture_replay.hpp"

#include <gtest/gtest.h>

#include "command_line.hpp"
#include "net/pcap_file.hpp"
#include "sim_test_support.hpp"
#include "temp_dir.hpp"

namespace tervalo::sim {
namespace {

std::vector<std::byte> bytes(const std::string& text) {
    const auto* p = reinterpret_cast<const std::byte*>(text.data());
    return {p, p + text.size()};
}

std::string textOf(std::span<const std::byte> data) {
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

class CaptureReplayTest : public ::testing::Test {
protected:
    static constexpr uint16_t CapturedCommandPort = 18001;
    support::TempDir dir;
    net::UdpSocket app;  // the app's point port
    net::Endpoint phone = *net::Endpoint::parse("127.0.0.1", 50000);
    // Two loopback addresses keep phone and scanner apart, so the direction of a packet can be
    // told from its endpoints.
    net::Endpoint scanner = *net::Endpoint::parse("127.0.0.2", CapturedCommandPort);
    int64_t time = 1706715912000000;
    std::vector<net::CapturedPacket> packets;

    void SetUp() override {
        // Port 0 lets the system pick a free port. Tests that need datagrams read it back with
        // localPort() and record packets to it.
        ASSERT_TRUE(app.bind(net::Endpoint::parse("127.0.0.1", 0)->address, 0));
        app.setTimeouts(5000);
    }
    void tcp(bool fromApp, uint8_t flags, const std::string& text) {
        net::CapturedPacket p;
        // Each packet is stamped 1000 microseconds after the one before, so timestamps rise
        // strictly across both transports.
        p.timeMicros = time += 1000;
        p.transport = net::Transport::Tcp;
        p.source = fromApp ? phone : scanner;
        p.destination = fromApp ? scanner : phone;
        p.tcpFlags = flags;
        p.payload = bytes(text);
        packets.push_back(std::move(p));
    }
    void udp(uint16_t port, const std::string& text) {
        // The transport stays at its default here; only tcp() sets it.
        net::CapturedPacket p;
        p.timeMicros = time += 1000;
        p.source = *net::Endpoint::parse("127.0.0.2", 0);
        p.destination = {phone.address, port};
        p.payload = bytes(text);
        packets.push_back(std::move(p));
    }
    std::string writeCapture() {
        // Writing an empty file first is just a way to get a path inside the temporary folder; the
        // writer then fills it.
        const std::string path = (dir.write("c.pcap", "")).string();
        auto writer = net::PcapWriter::open(path, nullptr);
        EXPECT_TRUE(writer);
        for (const auto& p : packets) writer->write(p);
        // The file has to be closed before a test measures or cuts it, or buffered packets might
        // not be in it yet.
        EXPECT_TRUE(writer->close());
        return path;
    }
    std::string receive() {
        std::byte buffer[2048];
        const net::ReceiveResult r = app.receive(buffer);
        // Anything but a datagram, a timeout included, becomes an empty string, so a missing
        // datagram fails the comparison instead of hanging the test.
        return r.kind == net::ReceiveResult::Kind::Datagram ? textOf({buffer, r.size}) : "";
    }
};

// Ten packets are recorded and the last is cut, leaving nine. The two app commands act as gates:
// points 1 and 2 follow the first, points 3 follows FILELIST.
TEST_F(CaptureReplayTest, ATruncatedCapturePlaysUpToItsLastWholePacketInTurnWithTheCommands) {
    const uint16_t points = app.localPort();
    tcp(true, net::TcpFlag::Syn, "");
    tcp(true, net::TcpFlag::Psh | net::TcpFlag::Ack, "192.168.10.20/0.2.4/1");
    tcp(false, net::TcpFlag::Psh | net::TcpFlag::Ack, "OK");
    udp(points, "points 1");
    udp(7, "to another port");
    udp(points, "points 2");
    tcp(true, net::TcpFlag::Psh | net::TcpFlag::Ack, "FILELIST");
    tcp(false, net::TcpFlag::Psh | net::TcpFlag::Ack, "plotx_001x");
    udp(points, "points 3");
    udp(points, "points 4, cut");
    const std::string path = writeCapture();
    // Three bytes less cuts into the payload of "points 4, cut" and leaves the earlier records
    // whole.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 3);

    SimulatorOptions options;
    options.replayFile = path;
    options.commandPort = 0;  // the port the capture's app connected to is recognised
    options.pointPort = points;
    options.quiet = true;
    CaptureReplay replay(options);
    ASSERT_FALSE(replay.start());

    net::TcpStream channel;
    ASSERT_TRUE(channel.connect(*net::Endpoint::parse("127.0.0.2", replay.commandPort())));
    ASSERT_TRUE(channel.send("127.0.0.1/0.2.4/1"));
    std::byte buffer[256];
    long n = channel.receive(buffer);
    // A failed receive may give a negative count; clamping it to zero keeps the cast from turning
    // it into a huge size.
    EXPECT_EQ(textOf({buffer, static_cast<size_t>(std::max(n, 0L))}), "OK");
    EXPECT_EQ(receive(), "points 1");
    EXPECT_EQ(receive(), "points 2");
    // A command the capture does not hold is left unanswered; the replay waits on for FILELIST.
    ASSERT_TRUE(channel.send("SCANMODE/1"));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // No reply will come to wait for, so the report is polled. FILELIST must not go out before the
    // count moves, because TCP keeps no message borders and both commands could arrive in one
    // read.
    while (replay.report().unanswered == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(channel.send("FILELIST"));
    n = channel.receive(buffer);
    EXPECT_EQ(textOf({buffer, static_cast<size_t>(std::max(n, 0L))}), "plotx_001x");
    EXPECT_EQ(receive(), "points 3");
    channel.close();
    ASSERT_TRUE(replay.waitUntilFinished(std::chrono::seconds(10)));

    const ReplayReport r = replay.report();
    EXPECT_TRUE(r.timelineDone);
    // Points 1 to 3 were sent. The datagram to port 7 is counted apart, and the cut one was not
    // read as a packet. SCANMODE passes no gate and counts as the single unanswered command.
    EXPECT_EQ(r.datagramsSent[1], 3u);
    EXPECT_EQ(r.otherPorts, 1u);
    EXPECT_EQ(r.commandsInCapture, 2u);
    EXPECT_EQ(r.gatesPassed, 2u);
    EXPECT_EQ(r.unanswered, 1u);
    EXPECT_EQ(r.timedDatagrams, 3u);
    EXPECT_GE(r.errorP99Us, r.errorP50Us);
    const std::string text = r.text();
    EXPECT_NE(text.find("read 9 packets"), std::string::npos) << text;
    EXPECT_NE(text.find("the file ends inside a packet record"), std::string::npos) << text;
    EXPECT_NE(text.find("1 packets of other ports skipped"), std::string::npos) << text;
    EXPECT_NE(text.find("timing error over 3 datagrams: p50 "), std::string::npos) << text;
}

TEST_F(CaptureReplayTest, ACaptureWithNothingToPlayIsRefusedWithTheReason) {
    udp(7, "to another port");
    const std::string path = writeCapture();
    SimulatorOptions options;
    options.replayFile = path;
    options.commandPort = 0;
    options.quiet = true;
    CaptureReplay replay(options);
    // A value here means refusal, with the reason in its message; an empty result means the replay
    // has started.
    const auto failure = replay.start();
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->message.find("nothing to play: read 1 packets; 1 packets of other ports"),
              std::string::npos)
        << failure->message;

    // 24 bytes is the length of a pcap file header, so the refusal must come from the content and
    // not from a short file.
    options.replayFile = dir.write("foreign.pcap", std::string(24, '\x01')).string();
    CaptureReplay foreign(options);
    const auto refused = foreign.start();
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->message.find("not a pcap capture"), std::string::npos) << refused->message;
}

// Unpaced, the replay can send faster than the app reads: its report and its help say that the
// datagrams it counts as sent may not all have arrived.
TEST(CaptureReplayReport, AnUnpacedReplaySaysItMayOverrunTheReceiver) {
    ReplayReport r;
    r.timed = false;
    EXPECT_NE(r.text().find("not kept (--max); sent as fast as possible, which may overrun the "
                            "receiver"),
              std::string::npos)
        << r.text();
    const std::string help = usageText();
    const size_t max = help.find("--max");
    ASSERT_NE(max, std::string::npos);
    EXPECT_NE(help.find("may overrun", max), std::string::npos) << help;
}

}  // namespace
}  // namespace tervalo::sim
