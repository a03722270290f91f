/*
 * Checks how the scanner's text messages become typed values, and how a few of those values turn
 * into what the user sees or what goes into a path record. Most tests are pure tables: text goes
 * in, and the parsed result is compared field by field. Two parts depend on earlier calls, so
 * order matters there: the album assembler collects a list over successive reads, and a heartbeat
 * is judged against the status the previous one left behind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "link/gga.hpp"
#include "link/heartbeat.hpp"
#include "link/link_supervisor.hpp"
#include "link/replies.hpp"
#include "link/scanner_pose.hpp"
#include "platform/system/route_network_info.hpp"

namespace tervalo::link {
namespace {

// The kind alone does not carry the details. RTKY and RTKN share one kind, so the fix state has to
// be read from the text, and a bare CFGRTK still counts as settings, so the kind does not promise
// that any fields follow.
TEST(Replies, AreClassifiedInTheirTestOrder) {
    const struct {
        const char* text;
        ReplyKind kind;
    } cases[] = {
        {"OK", ReplyKind::BindAccepted},
        {"RNOK", ReplyKind::RenameDone},
        {"InsOK", ReplyKind::SubCamPhotoOk},
        {"InsERR", ReplyKind::SubCamPhotoFailed},
        {"sCamInRec", ReplyKind::SubCamRecStarted},
        {"sCamRecErr", ReplyKind::SubCamRecStartFailed},
        {"sCamEndRec", ReplyKind::SubCamRecEnded},
        {"sCamEndRecErr", ReplyKind::SubCamRecEndFailed},
        {"sonyShot", ReplyKind::ExternalShot},
        {"RTKY", ReplyKind::RtkFix},
        {"RTKN", ReplyKind::RtkFix},
        {"CFGRTK/net/pw/host/2101/mp/user/pw2", ReplyKind::RtkSettings},
        {"CFGRTK", ReplyKind::RtkSettings},
        // "@" is tested before "x": device information that happens to hold an x.
        {"orbisk@2.1.5&x", ReplyKind::DeviceInfo},
        {"40&MT20240131-154512x/", ReplyKind::AlbumList},
        {"OKx", ReplyKind::AlbumList},  // only the whole text "OK" is the bind acceptance
        {"hello", ReplyKind::Unknown},
        {"", ReplyKind::Unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(classifyReply(c.text), c.kind) << c.text;
}

// The same bytes split differently depending on savePending. While a save is pending, a trailing
// RTKY or RTKN is cut off the echo as a reply of its own; otherwise it stays glued on, and the
// last field reads pw2RTKY.
TEST(Replies, OneReadMayHoldTheRtkEchoAndTheFixState) {
    using Replies = std::vector<std::string>;
    const std::string echo = "CFGRTK/net/pw/host/2101/mp/user/pw2";
    const struct {
        std::string read;
        bool savePending;
        Replies replies;
    } cases[] = {
        {echo + "RTKY", true, {echo, "RTKY"}},
        {echo + "RTKN", true, {echo, "RTKN"}},
        {echo, true, {echo}},
        // A refresh is answered by the settings alone: its last field is taken whole.
        {echo + "RTKY", false, {echo + "RTKY"}},
        {"RTKY", true, {"RTKY"}},
        {"InsOK", true, {"InsOK"}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitReplies(c.read, c.savePending), c.replies) << c.read;
}

TEST(Replies, DeviceInformation) {
    const DeviceInfo orbisk = parseDeviceInfo("orbisk@2.1.5&x");
    EXPECT_EQ(orbisk.model, "orbisk");
    EXPECT_EQ(orbisk.versionText, "2.1.5");
    // Stops here when the version did not parse, because the next line dereferences it.
    ASSERT_TRUE(orbisk.version);
    EXPECT_EQ(orbisk.version->toString(), "2.1.5");

    // The model ends at the first @ and the version text at the &, so the second @ changes
    // nothing. Text that is no version, such as v2, is kept as text while the parsed version stays
    // empty.
    const DeviceInfo other = parseDeviceInfo("m9@v2&a@b");
    EXPECT_EQ(other.model, "m9");
    EXPECT_EQ(other.versionText, "v2");
    EXPECT_FALSE(other.version);
}

// Which fields are masked depends on the leading word: the third and eighth for RTK and CFGRTK,
// the third alone for Mesh, none for START. The mask is eight stars whatever the password's
// length, so the length is hidden too.
TEST(Replies, PasswordsAreMaskedInEveryLoggedForm) {
    EXPECT_EQ(maskPasswords("RTK/home/secret1/ntrip.example/2101/MP/user/secret2"),
              "RTK/home/********/ntrip.example/2101/MP/user/********");
    EXPECT_EQ(maskPasswords("CFGRTK/home/secret1/h/1/m/u/secret2"),
              "CFGRTK/home/********/h/1/m/u/********");
    EXPECT_EQ(maskPasswords("Mesh/meshnet/secret/192.168.5.2"),
              "Mesh/meshnet/********/192.168.5.2");
    EXPECT_EQ(maskPasswords("START/MT1/1/10/0"), "START/MT1/1/10/0");
}

TEST(AlbumList, ArrivesOverSeveralReads) {
    AlbumListAssembler album;
    // 40 bytes announced; the first read brings 25 of them.
    const std::string text = "ax_run01/bx_run02/cx_run03/dx_run04/ex/f";
    ASSERT_EQ(text.size(), 40u);
    // The announced length counts only the bytes after the &, so 40 - 25 leaves 15. The cut falls
    // inside the third name, after "cx_run0", which means reads must be joined before the list is
    // split at its slashes.
    auto first = album.feed("40&" + text.substr(0, 25));
    EXPECT_FALSE(first.complete);
    EXPECT_EQ(album.remaining(), 15);
    auto second = album.feed(text.substr(25));
    ASSERT_TRUE(second.complete);
    EXPECT_EQ(*second.complete, (std::vector<std::string>{"ax_run01", "bx_run02", "cx_run03",
                                                          "dx_run04", "ex", "f"}));
    EXPECT_EQ(album.remaining(), 0);
}

TEST(AlbumList, EmptyOrUnreadableLengthGivesAnEmptyListAtOnce) {
    for (const char* reply : {"0&x", "OKx", "zz&x/y"}) {
        // A new assembler for each reply, so that no unfinished list from one can swallow the
        // next.
        AlbumListAssembler album;
        auto step = album.feed(reply);
        ASSERT_TRUE(step.complete) << reply;
        EXPECT_TRUE(step.complete->empty()) << reply;
    }
    AlbumListAssembler album;
    auto bad = album.feed("zz&x/y");
    EXPECT_EQ(bad.logLines.front(), "[IPHandleLog] Album File List Byte TryParse Error");
}

TEST(AlbumList, TheLettersOAndKAreIgnoredInTheLengthOnly) {
    AlbumListAssembler album;
    // Without O and K the length reads 9, but only 8 bytes follow, so one is still due. The final
    // x completes "cx", and the first name keeps its own OK.
    auto step = album.feed("OK9&OKx/bx/c");  // "OKx/bx/c" is the list, as received
    ASSERT_FALSE(step.complete);
    EXPECT_EQ(album.remaining(), 1);
    step = album.feed("x");
    ASSERT_TRUE(step.complete);
    EXPECT_EQ(*step.complete, (std::vector<std::string>{"OKx", "bx", "cx"}));
}

// One heartbeat text with the status expected after it. When fails is set, the values are those
// left after the reset that the test itself performs. The name becomes part of the test's name, so
// it may hold only letters, digits and underscores.
struct HeartbeatCase {
    const char* name;
    const char* text;
    bool fails;
    float sensor, mode, temperature, size, used, sd;
    const char* save;
    int insta;
};

// Test listings name the case, not its bytes.
void PrintTo(const HeartbeatCase& c, std::ostream* out) { *out << c.name; }

class Heartbeat : public ::testing::TestWithParam<HeartbeatCase> {};

TEST_P(Heartbeat, StoresItsFields) {
    const HeartbeatCase& c = GetParam();
    HeartbeatStatus s;
    HeartbeatEvents events;
    const auto error = applyHeartbeat(c.text, s, events);
    EXPECT_EQ(error.has_value(), c.fails) << (error ? *error : "");
    // applyHeartbeat can fail after it has stored something, so its caller does the reset. The
    // reset leaves the scan mode alone: a text failing at its third field still ends with mode 1
    // and sensor 0.
    if (error) s.resetToUnknown();
    EXPECT_FLOAT_EQ(s.deviceSensorStatus, c.sensor);
    EXPECT_FLOAT_EQ(s.deviceScanMode, c.mode);
    EXPECT_FLOAT_EQ(s.deviceCPUTemperature, c.temperature);
    EXPECT_FLOAT_EQ(s.diskSize, c.size);
    EXPECT_FLOAT_EQ(s.diskUsed, c.used);
    EXPECT_FLOAT_EQ(s.sdCardStatus, c.sd);
    EXPECT_EQ(s.pcdIsSave, c.save);
    EXPECT_EQ(s.insta360Status, c.insta);
}

// A usable heartbeat has at least seven fields, counted after empty ones are dropped. Letters may
// stand for numbers, here B for 5 and R for -1, and a size ending in M is divided by 1000, so 500M
// is stored as 0.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, Heartbeat,
    ::testing::Values(
        HeartbeatCase{"Plain", "3/1/45.5/59.6/12.3/1/PCDOK", false, 3, 1, 45.5f, 59.6f, 12.3f, 1,
                      "PCDOK", 0},
        HeartbeatCase{"LettersAndMegabytes", "B/R/40/64000M/500M/1/PCDOK", false, 5, -1, 40, 64,
                      0.5f, 1, "PCDOK", 0},
        HeartbeatCase{"SubCameraAttached", "7/0/50/60/10/3/PCDNOOK", false, 7, 0, 50, 60, 10, 3,
                      "PCDNOOK", 1},
        HeartbeatCase{"EmptyFieldDropped", "3//1/45/60/10/1/PCDOK", false, 3, 1, 45, 60, 10, 1,
                      "PCDOK", 0},
        HeartbeatCase{"ExtraFieldsIgnored", "3/1/45/60/10/1/PCDOK/9/9", false, 3, 1, 45, 60, 10, 1,
                      "PCDOK", 0},
        // Six fields: a failure; the status is reset, the scan mode stored first stays.
        HeartbeatCase{"SixFields", "3/1/45/60/10/1", true, 0, 1, 0, 0, 0, 0, "PCDOK", 0},
        HeartbeatCase{"NotANumber", "3/1/hot/60/10/1/PCDOK", true, 0, 1, 0, 0, 0, 0, "PCDOK", 0},
        HeartbeatCase{"CommaIsNotADecimalSeparator", "3/1/45,5/60/10/1/PCDOK", true, 0, 1, 0, 0, 0,
                      0, "PCDOK", 0},
        HeartbeatCase{"Empty", "", true, 0, -1, 0, 0, 0, 0, "PCDOK", 0},
        HeartbeatCase{"NotUtf8", "\xff\xfe/\x80", true, 0, -1, 0, 0, 0, 0, "PCDOK", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HeartbeatEvents, CardRemovedOnlyAfterAUsableCardOne) {
    HeartbeatStatus s;
    HeartbeatEvents e;
    ASSERT_FALSE(applyHeartbeat("3/1/45/60/10/1/PCDOK", s, e));
    // Clears the events so that the flags checked below can come only from the second heartbeat.
    e = {};
    ASSERT_FALSE(applyHeartbeat("3/1/45/60/10/0/PCDOK", s, e));
    EXPECT_TRUE(e.cardRemoved);

    // A fresh status, so the card value 1 seen above cannot count as the previous one. Here the
    // card goes from 3 to 0, which is not reported as a removal.
    HeartbeatStatus t;
    ASSERT_FALSE(applyHeartbeat("3/1/45/60/10/3/PCDNOOK", t, e));
    e = {};
    ASSERT_FALSE(applyHeartbeat("3/1/45/60/10/0/PCDNOOK", t, e));
    EXPECT_FALSE(e.cardRemoved);
    EXPECT_TRUE(e.runInProgress);
}

// With card status 1 the colour follows the free space: 64 - 10 = 54 G is green, 64 - 52 = 12 G is
// yellow, and 0.5 G is red and also sets full. Status 3 is yellow even with 54 G free.
TEST(ScannerStorage, IndicatorCases) {
    const struct {
        float c, size, used;
        int work;
        const char* icon;  // nullptr: unchanged
        const char* title;
        bool full;
    } cases[] = {
        {1, 64, 52, 2, "icon/sdstorage_yellow", "52.0 G / 64.0 G", false},  // 12 G < 12.8 G
        {1, 64, 63.5f, 2, "icon/sdstorage_red", "63.5 G / 64.0 G", true},
        {1, 64, 10, 2, "icon/sdstorage_green", "10.0 G / 64.0 G", false},
        {3, 64, 10, 2, "icon/sdstorage_yellow", "10.0 G / 64.0 G", false},
        {5, 64, 10, 2, nullptr, "", false},
        {2, 64, 10, 2, "icon/sdstorage_red", "--- G / --- G", false},
        {1, 64, 0, 2, "icon/sdstorage_red", "--- G / --- G", false},   // nothing used yet
        {1, 64, 10, 1, "icon/sdstorage_red", "--- G / --- G", false},  // off the network
    };
    for (const auto& c : cases) {
        const ScannerStorageView v = scannerStorageView(c.c, c.size, c.used, c.work);
        SCOPED_TRACE(std::to_string(c.c) + " " + std::to_string(c.used));
        EXPECT_EQ(v.icon.has_value(), c.icon != nullptr);
        // The title is compared only where an icon is expected, so the empty title in the
        // unchanged row is just a filler.
        if (c.icon) {
            EXPECT_EQ(*v.icon, c.icon);
            EXPECT_EQ(v.title, c.title);
        }
        EXPECT_EQ(v.full, c.full);
    }
}

TEST(Network, ScannerNetworkAndItsName) {
    EXPECT_TRUE(onScannerNetwork("192.168.1.23", "192.168.1.1"));
    EXPECT_FALSE(onScannerNetwork("192.168.2.23", "192.168.1.1"));
    EXPECT_FALSE(onScannerNetwork("", "192.168.1.1"));
    // The SSID arrives inside double quotes. The name is what follows ORB- up to the next dash or
    // the closing quote, so the 5G suffix is dropped.
    EXPECT_EQ(ssidScannerName("\"ORB-A1B2-5G\""), "A1B2");
    EXPECT_EQ(ssidScannerName("\"ORB-A1B2\""), "A1B2");
    EXPECT_EQ(ssidScannerName("\"home\""), "Unknown");
    // The result is wrapped in quotes again, the form ssidScannerName is given above. With no
    // active network it is an empty string without quotes.
    EXPECT_EQ(platform::activeSsidFromNmcli("no:other\nyes:ORB-A1B2\n"), "\"ORB-A1B2\"");
    // nmcli's terse output escapes a colon inside a value with a backslash, which has to be
    // removed.
    EXPECT_EQ(platform::activeSsidFromNmcli("yes:a\\:b\n"), "\"a:b\"");
    EXPECT_EQ(platform::activeSsidFromNmcli("no:x\n"), "");
    EXPECT_EQ(platform::activeSsidFromNmcli(""), "");
}

TEST(Gga, FieldsAndPosition) {
    const auto g = parseGga("$GNGGA,120000.00,3958.12345,N,11620.54321,E,4,12,0.8,45.3,M,0,M,,*5B");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->quality, "4");
    EXPECT_EQ(g->satellites, "12");
    EXPECT_EQ(g->altitude, "45.3");
    ASSERT_TRUE(g->latitudeDegrees && g->longitudeDegrees);
    // GGA packs degrees and minutes together: 3958.12345 is 39 degrees and 58.12345 minutes, and
    // 39 + 58.12345 / 60 = 39.968724.
    EXPECT_NEAR(*g->latitudeDegrees, 39.968724, 5e-7);
    EXPECT_NEAR(*g->longitudeDegrees, 116.342387, 5e-7);

    EXPECT_FALSE(parseGga("$GPRMC,120000.00,A,3958.1,N,11620.5,E,0,0,010124,,,*00"));
    EXPECT_FALSE(parseGga("$GPGGA,1,2,3,4,5,6,7,8"));  // fewer than ten fields
    // An unreadable altitude does not reject the sentence, but it leaves the position empty
    // although both coordinates are readable. A parsed result therefore does not guarantee a
    // position.
    const auto noAltitude = parseGga("$GPGGA,1,3958.1,N,11620.5,E,1,8,1,high,M");
    ASSERT_TRUE(noAltitude);
    EXPECT_FALSE(noAltitude->latitudeDegrees);
}

// Y and z trade places, which mirrors the space, so the quaternion's vector part is swapped in the
// same way and also negated, while w is kept.
TEST(Pose, AxisChangeAndPathRecord) {
    const net::ScannerPose in{1, 2, 3, 0.1f, 0.2f, 0.3f, 0.9f, 42};
    const LivePose p = livePoseFromScanner(in);
    EXPECT_EQ(p.camPos_x, 1);
    EXPECT_EQ(p.camPos_y, 3);
    EXPECT_EQ(p.camPos_z, 2);
    EXPECT_EQ(p.camQua_x, -0.1f);
    EXPECT_EQ(p.camQua_y, -0.3f);
    EXPECT_EQ(p.camQua_z, -0.2f);
    EXPECT_EQ(p.camQua_w, 0.9f);
    const auto record = p.pathRecord();
    uint32_t label;
    float f[7];
    std::memcpy(&label, record.data(), 4);
    // The seven floats start right after the four label bytes; copying them out avoids assuming
    // that the record is aligned for floats.
    std::memcpy(f, record.data() + 4, sizeof f);
    EXPECT_EQ(label, 42u);
    // The position is stored in the live pose's x, y, z order, but the quaternion is not: its z
    // (-0.2) comes before its y (-0.3). A reader of the record must use x, z, y, w.
    const float expected[7] = {1, 3, 2, -0.1f, -0.2f, -0.3f, 0.9f};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(f[i], expected[i]) << i;
}

}  // namespace
}  // namespace tervalo::link
