#include <gtest/gtest.h>

#include <cstring>

#include "link_harness.hpp"
#include "net/point_datagram.hpp"

namespace tervalo::link {
namespace {
using namespace net;

using testing::LinkHarness;
using testing::readFile;
using testing::waitFor;

// TCP may deliver a text in pieces, so reads are joined until atLeast bytes are there or the
// connection ends. Pass the length of the expected text: a larger number would wait for bytes that
// do not come.
std::string readCommands(TcpStream& stream, size_t atLeast) {
    std::string received;
    std::byte buffer[256];
    while (received.size() < atLeast) {
        const long n = stream.receive(buffer);
        if (n <= 0) break;
        received.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
    }
    return received;
}

TEST(PointCloudRenderer, BindsWithOkAndQuitsWithKillThenUnbind) {
    LinkHarness h;
    ASSERT_TRUE(h.link->OnEnable());
    h.link->Start();
    h.tick();  // the bind interval has passed: the phone binds
    auto connection = h.scanner.accept();
    ASSERT_TRUE(connection);
    EXPECT_EQ(readCommands(*connection, 17), "127.0.0.1/0.2.4/1");
    EXPECT_EQ(h.link->state().deviceBind, 0);
    ASSERT_TRUE(connection->send("OK"));
    ASSERT_TRUE(waitFor([&] { return h.bound(); }));
    EXPECT_TRUE(h.link->channel().running());

    // A second frame while bound starts no second bind.
    h.tick();
    h.link->OnApplicationQuit();
    EXPECT_EQ(readCommands(*connection, 14), "KILLPROCUNBIND");
    EXPECT_FALSE(h.link->state().AutoBind);
    h.link->OnDisable();
    EXPECT_EQ(h.store.getString("ResolutionText"), "1");
    EXPECT_EQ(h.store.getFloat("Alpha"), 1.0f);
}

TEST(PointCloudRenderer, FailedBindEndsTheAttemptAndTheNextTickRetries) {
    LinkHarness h;
    h.scanner.close();  // the command port the kernel picked, with nothing listening on it
    ASSERT_TRUE(h.link->OnEnable());
    h.tick();  // nothing listens: the connection is refused
    ASSERT_TRUE(waitFor([&] { return !h.link->channel().running(); }));
    EXPECT_EQ(h.link->state().deviceBind, 0);
    TcpListener scanner;
    ASSERT_TRUE(scanner.listen(*Endpoint::parse("127.0.0.2", h.config.commandPort)));
    h.tick();
    auto connection = scanner.accept();
    ASSERT_TRUE(connection);
    ASSERT_TRUE(connection->send("OK"));
    ASSERT_TRUE(waitFor([&] { return h.bound(); }));
    // The scanner closes the connection: the command thread ends.
    connection->close();
    ASSERT_TRUE(waitFor([&] { return !h.link->channel().running(); }));
}

// Every port is the kernel's pick, so the tests can run side by side.
class PointStreamTest : public ::testing::Test {
protected:
    LinkHarness h;
    UdpSocket scanner, stranger;
    Endpoint phone;

    void SetUp() override {
        ASSERT_TRUE(scanner.bind(Endpoint::parse("127.0.0.2", 0)->address, 0));
        ASSERT_TRUE(stranger.bind(Endpoint::parse("127.0.0.3", 0)->address, 0));
        ASSERT_TRUE(h.link->OnEnable());
        h.link->Start();
        phone = h.phone(h.link->boundPorts().point);
    }
    void send(UdpSocket& from, const std::vector<std::byte>& datagram) {
        ASSERT_TRUE(from.sendTo(datagram, phone));
    }
    std::filesystem::path recordFile() const { return h.dir / "record" / "tmp"; }
};

TEST_F(PointStreamTest, RecordsAdmittedPointsAndSurvivesBadDatagrams) {
    const ScannerPoint first[] = {{1, 2, 3, 9, 8, 7, 6}, {1.001f, 2, 3, 1, 1, 1, 1}};
    const ScannerPoint second[] = {{1, 2, 3, 5, 5, 5, 5}, {4, 5, 6, 200, 100, 50, 25}};
    send(scanner, encodePointDatagram(first));
    send(stranger, encodePointDatagram(second));  // not the scanner: ignored
    send(scanner, std::vector<std::byte>(10));    // too short to have a label
    ASSERT_TRUE(waitFor([&] { return h.link->streams().pointDatagrams() == 2; }));
    EXPECT_FALSE(h.link->streams().extent.get().getAxis);
    EXPECT_FALSE(h.link->streams().pointCloudIsReceive);
    send(scanner, encodePointDatagram(second));
    ASSERT_TRUE(waitFor([&] { return h.link->streams().pointDatagrams() == 3; }));

    EXPECT_EQ(h.link->streams().pointCounters().pointDatagramFailures, 1u);
    EXPECT_EQ(h.link->streams().rejectedSenders(), 1u);
    EXPECT_TRUE(h.link->streams().extent.get().getAxis);
    EXPECT_EQ(h.link->streams().extent.get().maxAxisY, 6.0f);  // scene y is the scanner's z
    EXPECT_EQ(h.link->streams().extent.get().minAxisZ, 2.0f);
    EXPECT_EQ(h.link->streams().extent.get().minAxisY,
              0.0f);  // x and y start at 0 until the first clear
    // (1, 2, 3) and (1.001, 2, 3) share a 1 cm cell, and so does the repeat in the last datagram.
    const std::string bytes = readFile(recordFile());
    ASSERT_EQ(bytes.size(), 40u);
    const uint8_t firstRecord[20] = {9,    8,    7, 6, 0, 0,    0x80, 0x3f, 0, 0,
                                     0x40, 0x40, 0, 0, 0, 0x40, 9,    8,    7, 6};
    EXPECT_EQ(std::memcmp(bytes.data(), firstRecord, 20), 0);
    uint32_t label = 0;
    std::memcpy(&label, bytes.data() + 20, 4);
    EXPECT_EQ(label, 0x05050505u);
    EXPECT_EQ(h.link->view().handOver.size(), 2u);
}

TEST_F(PointStreamTest, WithRecordingOffNothingIsWrittenButPointsAreShown) {
    h.host.run.mobileSave = false;
    const ScannerPoint points[] = {{1, 2, 3}, {4, 5, 6}};
    send(scanner, encodePointDatagram(points));
    h.link->streams().mobileSpaceIsFull = true;
    h.host.run.mobileSave = true;
    send(scanner, encodePointDatagram(points));
    ASSERT_TRUE(waitFor([&] { return h.link->streams().pointDatagrams() == 2; }));
    EXPECT_FALSE(std::filesystem::exists(recordFile()));
    EXPECT_EQ(h.link->view().handOver.size(), 2u);
}

TEST_F(PointStreamTest, AnUnwritableRecordFileDropsTheDatagramAndTheStreamGoesOn) {
    std::filesystem::create_directories(recordFile());  // a folder where the file should be
    const ScannerPoint points[] = {{1, 2, 3}};
    send(scanner, encodePointDatagram(points));
    ASSERT_TRUE(waitFor([&] { return h.link->streams().pointDatagrams() == 1; }));
    EXPECT_EQ(h.link->streams().pointCounters().pointDatagramFailures, 1u);
    EXPECT_EQ(h.link->view().handOver.size(), 0u);
    std::filesystem::remove(recordFile());
    send(scanner, encodePointDatagram(points));
    ASSERT_TRUE(waitFor([&] { return h.link->streams().pointDatagrams() == 2; }));
    EXPECT_EQ(h.link->view().handOver.size(), 1u);  // the dropped point's cell was never taken
    EXPECT_EQ(std::filesystem::file_size(recordFile()), 20u);
}

TEST_F(PointStreamTest, ClearEmptiesTheViewTheCellsAndTheExtent) {
    const ScannerPoint points[] = {{1, 2, 3}};
    send(scanner, encodePointDatagram(points));
    ASSERT_TRUE(waitFor([&] { return h.link->streams().pointDatagrams() == 1; }));
    h.link->pointClear();
    EXPECT_FALSE(h.link->streams().extent.get().getAxis);
    EXPECT_EQ(h.link->streams().extent.get().maxAxisX, -99999.0f);
    EXPECT_EQ(h.link->streams().extent.get().minAxisY, 99999.0f);
    EXPECT_EQ(h.link->streams().cubeDic.count(), 0);
    send(scanner, encodePointDatagram(points));
    ASSERT_TRUE(waitFor([&] { return h.link->streams().pointDatagrams() == 2; }));
    EXPECT_EQ(h.link->view().handOver.size(), 1u);  // admitted again after the clear
    EXPECT_EQ(h.link->streams().extent.get().minAxisY, 3.0f);
}

// Without a run name, a run this phone runs drops its datagrams (their cells stay free for the
// named run to record), while a run of the scanner that this phone did not start is only shown.
TEST_F(PointStreamTest, WithoutARunNameOnlyARunThisPhoneDidNotStartIsShown) {
    h.host.run.mobileSavePath.set({});
    const ScannerPoint points[] = {{1, 2, 3}};
    h.host.run.isPlaying = true;
    send(scanner, encodePointDatagram(points));
    ASSERT_TRUE(waitFor([&] { return h.link->streams().pointDatagrams() == 1; }));
    EXPECT_EQ(h.link->view().handOver.size(), 0u);
    EXPECT_EQ(h.link->streams().cubeDic.count(), 0);

    h.host.run.isPlaying = false;
    send(scanner, encodePointDatagram(points));
    ASSERT_TRUE(waitFor([&] { return h.link->streams().pointDatagrams() == 2; }));
    EXPECT_EQ(h.link->view().handOver.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(h.dir / "record" / "tmp"));
}

}  // namespace
}  // namespace tervalo::link
