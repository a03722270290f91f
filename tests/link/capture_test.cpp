// The link's capture: what reaches the file from the receivers and the command channel.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "link/capture_tap.hpp"
#include "link_harness.hpp"
#include "net/pcap_file.hpp"

namespace tervalo::link {
namespace {

using testing::readSome;
using testing::waitFor;

std::string textOf(const std::vector<std::byte>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Reads all packets, then checks the report, which covers the whole file only once next() has run
// dry: a capture that was stopped must end on a whole packet.
std::vector<net::CapturedPacket> readCapture(const std::filesystem::path& path) {
    net::PcapReader reader = net::PcapReader::fromFile(path.string());
    std::vector<net::CapturedPacket> packets;
    while (auto p = reader.next()) packets.push_back(std::move(*p));
    EXPECT_EQ(reader.report().error, "");
    EXPECT_FALSE(reader.report().cut);
    return packets;
}

class CaptureTest : public testing::FakeScannerTest {
protected:
    std::filesystem::path file = h.dir / "link.pcap";
    // Must equal the points that sendPoints() puts on the wire, since the tests encode these to
    // get the expected payload.
    const net::ScannerPoint points[2] = {{1, 2, 3, 9, 8, 7, 6}, {4, 5, 6, 1, 1, 1, 1}};

    // A reply from the scanner, waited for until the channel has handled it.
    void reply(const std::string& text) {
        // Counted before sending: a reply handled before the count was taken would be part of it,
        // and the wait for a higher number would run out.
        const uint64_t before = h.link->channel().replies();
        ASSERT_TRUE(channel->send(text));
        ASSERT_TRUE(waitFor([&] { return h.link->channel().replies() > before; }));
    }
    void expectDatagram(const net::CapturedPacket& p, uint16_t port,
                        const std::vector<std::byte>& payload) {
        EXPECT_EQ(p.transport, net::Transport::Udp);
        EXPECT_EQ(p.source.addressText(), "127.0.0.2");
        EXPECT_EQ(p.source.port, streams.localPort());
        EXPECT_EQ(p.destination.addressText(), "127.0.0.1");
        EXPECT_EQ(p.destination.port, port);
        EXPECT_TRUE(p.payload == payload);
    }
};

TEST_F(CaptureTest, EveryDatagramCommandAndReplyReachesTheFileInOrder) {
    // Started before bind() so that the file also holds the opening of the command connection.
    ASSERT_TRUE(h.link->startCapture(file.string(), nullptr));
    bind();
    heartbeat("3/1/45/64/52/1/PCDOK");
    sendPoints();
    ASSERT_TRUE(h.link->commands().requestFileList());
    // Taking the command off the channel before answering fixes the order of the last two packets.
    EXPECT_EQ(readSome(*channel), "FILELIST");
    reply("2x");
    const auto summary = h.link->stopCapture();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->datagrams[size_t(CaptureStream::Heartbeat)], 1u);
    EXPECT_EQ(summary->datagrams[size_t(CaptureStream::Point)], 1u);
    // The bind message and FILELIST; the replies are its OK and 2x. With three handshake packets
    // and two datagrams that makes the nine in the file.
    EXPECT_EQ(summary->commands, 2u);
    EXPECT_EQ(summary->replies, 2u);
    EXPECT_EQ(summary->dropped, 0u);
    EXPECT_FALSE(summary->writeFailed);

    const auto packets = readCapture(file);
    ASSERT_EQ(packets.size(), 9u);
    EXPECT_EQ(summary->packets, 9u);
    // The app's port is not known beforehand, so it is taken from the first packet, which the app
    // sends.
    const uint16_t app = packets[0].source.port, scanner = h.config.commandPort;
    // The handshake, then the bind and its acceptance, with sequence numbers that follow the
    // bytes of each direction.
    const uint8_t Syn = net::TcpFlag::Syn, Ack = net::TcpFlag::Ack, Psh = net::TcpFlag::Psh;
    // The opening Syn takes up one sequence number, so data starts at 1 in both directions. The
    // bind message is 17 bytes long, so FILELIST starts at 1 + 17 = 18; OK is 2 bytes, so 2x
    // starts at 3. Indices 5 and 6 are the datagrams, checked below.
    const struct {
        size_t index;
        bool fromApp;
        uint8_t flags;
        uint32_t seq;
        std::string text;
    } segments[] = {{0, true, Syn, 0, ""},          {1, false, Syn | Ack, 0, ""},
                    {2, true, Ack, 1, ""},          {3, true, Psh | Ack, 1, "127.0.0.1/0.2.4/1"},
                    {4, false, Psh | Ack, 1, "OK"}, {7, true, Psh | Ack, 18, "FILELIST"},
                    {8, false, Psh | Ack, 3, "2x"}};
    for (const auto& s : segments) {
        SCOPED_TRACE(s.index);
        const net::CapturedPacket& p = packets[s.index];
        EXPECT_EQ(p.transport, net::Transport::Tcp);
        EXPECT_EQ(p.source.port, s.fromApp ? app : scanner);
        EXPECT_EQ(p.destination.port, s.fromApp ? scanner : app);
        EXPECT_EQ(p.tcpFlags, s.flags);
        EXPECT_EQ(p.tcpSeq, s.seq);
        EXPECT_EQ(textOf(p.payload), s.text);
    }
    const std::string hb = "3/1/45/64/52/1/PCDOK";
    const auto* hbBytes = reinterpret_cast<const std::byte*>(hb.data());
    expectDatagram(packets[5], h.link->boundPorts().heartbeat, {hbBytes, hbBytes + hb.size()});
    expectDatagram(packets[6], h.link->boundPorts().point, net::encodePointDatagram(points));
    for (size_t i = 1; i < packets.size(); ++i) {
        // Equal times are allowed; only a step backwards is an error.
        EXPECT_GE(packets[i].timeMicros, packets[i - 1].timeMicros);
    }
}

// A capture started in the middle of a session (the next run) begins with the last heartbeat,
// at the time it came, and takes up the standing command connection.
TEST_F(CaptureTest, ACaptureStartedMidSessionBeginsWithTheLastHeartbeat) {
    bind();
    heartbeat("3/1/45/64/52/1/PCDNOOK");
    heartbeat("3/1/45/64/52/1/PCDOK");
    // Puts 5 s between the last heartbeat and the start of the capture, so a heartbeat stamped
    // with the start time would show.
    h.clock.advanceMs(5000);
    ASSERT_TRUE(h.link->startCapture(file.string(), nullptr));
    // The refused second start must leave the running capture as it is: the commands and points
    // that follow still reach the file.
    EXPECT_FALSE(h.link->startCapture(file.string(), nullptr)) << "one capture at a time";
    ASSERT_TRUE(h.link->commands().killProcess());
    EXPECT_EQ(readSome(*channel), "KILLPROC");
    sendPoints();
    ASSERT_TRUE(h.link->stopCapture());
    EXPECT_FALSE(h.link->stopCapture()) << "no capture runs any more";

    const auto packets = readCapture(file);
    // The earlier heartbeat, the bind and the handshake all came before the start and are not in
    // the file; only the latest heartbeat is carried over.
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(textOf(packets[0].payload), "3/1/45/64/52/1/PCDOK");
    // 5000 ms on the test's clock are 5,000,000 microseconds in the file.
    EXPECT_EQ(packets[1].timeMicros - packets[0].timeMicros, 5000000);
    EXPECT_EQ(textOf(packets[1].payload), "KILLPROC");
    // 1 for the Syn and 17 for the bind message: the bytes sent before the capture count, although
    // the file does not hold them.
    EXPECT_EQ(packets[1].tcpSeq, 18u) << "after the bind message";
    expectDatagram(packets[2], h.link->boundPorts().point, net::encodePointDatagram(points));
}

// A capture is a file to share: no password of the RTK settings reaches it.
TEST_F(CaptureTest, PasswordsAreMaskedAsInTheLog) {
    bind();
    ASSERT_TRUE(h.link->startCapture(file.string(), nullptr));
    ASSERT_TRUE(
        h.link->commands().setRtkSettings({"home", "wifipw", "caster", "2101", "MP", "u", "pw"}));
    // The scanner still gets the real passwords; masking applies to the captured copy alone.
    EXPECT_EQ(readSome(*channel), "RTK/home/wifipw/caster/2101/MP/u/pw");
    reply("CFGRTK/home/wifipw/caster/2101/MP/u/pw");
    ASSERT_TRUE(h.link->stopCapture());
    const auto packets = readCapture(file);
    ASSERT_EQ(packets.size(), 2u);
    // The mask is eight stars whatever it covers, six characters or two, so it does not show a
    // password's length. The scanner's answer repeats the settings and is masked in the same way.
    EXPECT_EQ(textOf(packets[0].payload), "RTK/home/********/caster/2101/MP/u/********");
    EXPECT_EQ(textOf(packets[1].payload), "CFGRTK/home/********/caster/2101/MP/u/********");
}

TEST(CaptureTap, DropsWhatDoesNotFitAndSaysWhyAFileCannotBeWritten) {
    ManualClock clock;
    const support::TempDir dir("tervalo-tap");
    const auto file = dir / "tap.pcap";
    // The limit of 1000 bytes is less than the large datagram alone, so that one is dropped
    // whatever else is waiting, while the small one fits.
    CaptureTap tap(clock, 1000);
    EXPECT_FALSE(tap.on());
    std::string error;
    // The error names the path, and the failed start leaves the tap free for the next one to
    // succeed.
    EXPECT_FALSE(tap.start((dir / "no-such-folder" / "x.pcap").string(), &error));
    EXPECT_NE(error.find("no-such-folder"), std::string::npos) << error;

    ASSERT_TRUE(tap.start(file.string(), &error)) << error;
    EXPECT_TRUE(tap.on());
    const std::vector<std::byte> large(2000), small(100);
    const net::Endpoint scanner = *net::Endpoint::parse("127.0.0.2", 40000);
    tap.datagram(CaptureStream::Point, scanner, 8000, large);
    tap.datagram(CaptureStream::Pose, scanner, 9000, small);
    const auto summary = tap.stop();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->dropped, 1u);
    // A dropped packet counts only as dropped, not in its stream's total, so the totals match what
    // the file holds.
    EXPECT_EQ(summary->datagrams[size_t(CaptureStream::Point)], 0u);
    EXPECT_EQ(summary->datagrams[size_t(CaptureStream::Pose)], 1u);
    EXPECT_NE(describe(*summary).find("dropped 1"), std::string::npos) << describe(*summary);
    const auto packets = readCapture(file);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].destination.port, 9000);
}

// A clock whose every reading is a microsecond after the one before, whichever thread reads it,
// so that any packet stamped before another but written after it shows.
class TickingClock final : public Clock {
public:
    int64_t steadyMs() const override { return 0; }
    int64_t unixMs() const override { return unixMicros() / 1000; }
    // The atomic increment gives each caller a value of its own, higher than any given out before,
    // so no two packets can share a time and hide a wrong order.
    int64_t unixMicros() const override { return ++micros_; }
    LocalTime localTime() const override { return {}; }

private:
    // Mutable because reading this clock moves it on, while the Clock interface reads through
    // const methods.
    mutable std::atomic<int64_t> micros_{1706715912000000};
};

// The four streams arrive on threads of their own while commands and replies go both ways: the
// file holds every packet, in the order of its time.
TEST(CaptureTap, PacketsOfConcurrentStreamsAreWrittenInTimeOrder) {
    TickingClock clock;
    const support::TempDir dir("tervalo-tap");
    const auto file = dir / "tap.pcap";
    CaptureTap tap(clock);
    std::string error;
    ASSERT_TRUE(tap.start(file.string(), &error)) << error;
    const net::Endpoint scanner = *net::Endpoint::parse("127.0.0.2", 40000);
    // Accounts for the three handshake packets in the total below.
    tap.connected(*net::Endpoint::parse("127.0.0.1", 50000), scanner);
    constexpr int PerThread = 5000;
    {
        // The threads join when this block ends, so everything has been handed to the tap before
        // stop() is called.
        std::vector<std::jthread> threads;
        for (const CaptureStream stream : {CaptureStream::Heartbeat, CaptureStream::Point,
                                           CaptureStream::Pose, CaptureStream::Gnss}) {
            // The stream is captured by value, as the loop variable changes while the thread still
            // runs.
            threads.emplace_back([&, stream] {
                const std::vector<std::byte> data(16);
                for (int i = 0; i < PerThread; ++i) {
                    tap.datagram(stream, scanner, uint16_t(8000 + int(stream)), data);
                }
            });
        }
        threads.emplace_back([&] {
            const std::byte text[] = {std::byte{'C'}, std::byte{'T'}};
            for (int i = 0; i < PerThread; ++i) {
                tap.command("CT");
                tap.reply(text);
            }
        });
    }
    const auto summary = tap.stop();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->dropped, 0u);
    const auto packets = readCapture(file);
    // 3 for the handshake, 4 x 5000 datagrams and 5000 each of commands and replies: 30,003
    // packets.
    ASSERT_EQ(packets.size(), 3u + 6u * PerThread);
    // Counted rather than checked one by one, so that a wrong order gives one failure with its
    // extent, not thousands. The order holds only if taking the time and taking a place in the
    // file are one step for all threads; otherwise a thread could be stamped first and written
    // second.
    size_t backwards = 0;
    for (size_t i = 1; i < packets.size(); ++i) {
        if (packets[i].timeMicros < packets[i - 1].timeMicros) ++backwards;
    }
    EXPECT_EQ(backwards, 0u);
}

// A full disk: the capture stops taking packets and says why, rather than claiming a whole file.
TEST(CaptureTap, AFailedWriteStopsTheCaptureWithTheReason) {
    // On Linux this device opens like a file but fails each write for lack of space, which gives a
    // full disk without filling one.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    ManualClock clock;
    CaptureTap tap(clock);
    std::string error;
    ASSERT_TRUE(tap.start("/dev/full", &error)) << error;
    const std::vector<std::byte> datagram(1000);
    const net::Endpoint scanner = *net::Endpoint::parse("127.0.0.2", 40000);
    tap.datagram(CaptureStream::Point, scanner, 8000, datagram);
    // The failure shows some time after the datagram was handed over, so the test waits for the
    // tap to turn itself off.
    EXPECT_TRUE(waitFor([&] { return !tap.on(); }));
    // A capture that ended by itself still has to be stopped, and that call delivers the summary
    // with the reason.
    const auto summary = tap.stop();
    ASSERT_TRUE(summary);
    EXPECT_TRUE(summary->writeFailed);
    EXPECT_EQ(summary->error, "No space left on device");
    EXPECT_NE(describe(*summary).find("the file is incomplete: No space left on device"),
              std::string::npos)
        << describe(*summary);
}

}  // namespace
}  // namespace tervalo::link
