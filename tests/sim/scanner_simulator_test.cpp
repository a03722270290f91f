/*
 * Runs a ScannerSimulator in the test process and plays the app's part against it over loopback.
 * AppPorts holds the UDP receivers and makes options that point the simulator's streams at them,
 * while AppClient holds the TCP command connection. A typical test starts the simulator, reads the
 * command port it got, connects, binds, and then waits on received datagrams or on the simulator's
 * counters instead of sleeping for a guessed time. Tests that look for a change note how many
 * heartbeats have arrived and search from that index on, so that an older heartbeat cannot satisfy
 * the wait.
 */
#include "scanner_simulator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <numbers>
#include <set>
#include <tuple>

#include "album.hpp"
#include "net/ports_file.hpp"
#include "net/pose_datagram.hpp"
#include "procedural_scene.hpp"
#include "sim_test_support.hpp"
#include "temp_dir.hpp"

namespace tervalo::sim {

// GoogleTest finds this through argument-dependent lookup, which does not look into the unnamed
// namespace below, so it has to stand outside it. With it, a failed ASSERT_EQ(sim.start(),
// std::nullopt) prints the message instead of raw bytes.
void PrintTo(const StartFailure& failure, std::ostream* out) { *out << failure.message; }

namespace {

using namespace std::chrono_literals;
using test::DatagramCollector;
using test::Received;
using test::splitNonEmpty;
using Kind = Command::Kind;

// Port 0 is a filler here: the tests compare sender addresses, not the ports that datagrams come
// from.
const uint32_t SimAddress = net::Endpoint::parse("127.0.0.2", 0)->address;
const uint32_t ForeignAddress = net::Endpoint::parse("127.0.0.3", 0)->address;

// The app's UDP ends, one per stream, and options that send there quickly.
struct AppPorts {
    // The options carry these collectors' ports, so an AppPorts has to outlive the simulator that
    // sends to it. The tests declare it first, which makes it the last to be destroyed.
    DatagramCollector points, beats, poses, gnss;

    SimulatorOptions options() const {
        SimulatorOptions o;
        // With port 0 the system picks a free port, so tests must ask sim.commandPort() after
        // start has succeeded.
        o.commandPort = 0;
        o.pointPort = points.port();
        o.heartbeatPort = beats.port();
        o.posePort = poses.port();
        o.gnssPort = gnss.port();
        // 200000 points a second in datagrams of 1000 makes 200 datagrams a second, one every 5
        // ms.
        o.rate = 200000;
        o.pointsPerDatagram = 1000;
        o.heartbeatInterval = 100ms;
        o.gnssInterval = 100ms;
        o.poseRate = 50;
        // Saving lasts longer than two heartbeat intervals (250 ms against 100 ms), so at least
        // one heartbeat falls into it. RunSurvivesALostCommandConnection depends on that; a saving
        // time below the interval could pass unseen.
        o.savingTime = 250ms;
        o.replyGap = 10ms;
        o.quiet = true;
        return o;
    }

    // Waits for n more heartbeats: the clock of the tests that check that nothing happens.
    void waitBeats(size_t n) {
        // The count is taken at the call, so heartbeats that came earlier do not shorten the wait.
        // A failed ASSERT leaves this helper but does not end the test that called it.
        const size_t from = beats.snapshot().size();
        ASSERT_TRUE(beats.waitFor([&](const auto& got) { return got.size() >= from + n; }));
    }
};

// The app's end of the command connection. Reads are kept as they came.
class AppClient {
public:
    explicit AppClient(uint16_t port) {
        // A constructor cannot use ASSERT, because the macro returns from the function, so the
        // result is kept for the test to look at.
        connected_ = stream_.connect(*net::Endpoint::parse("127.0.0.2", port));
    }
    bool connected() const { return connected_; }
    void send(std::string_view text) { ASSERT_TRUE(stream_.send(text)); }

    // Waits until the text has arrived after what earlier calls consumed, and consumes it.
    bool expect(std::string_view text, std::chrono::milliseconds timeout = 5s) {
        // One deadline covers the whole call. Unrelated text that keeps trickling in does not
        // extend it.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            const size_t at = stream().find(text, consumed_);
            if (at != std::string::npos) {
                consumed_ = at + text.size();
                return true;
            }
            if (!readOnce(deadline)) return false;
        }
    }

    // Waits until the scanner closes the connection.
    bool closedByScanner() {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        // Anything still arriving is read and kept. The loop ends on a close or at the deadline,
        // and closed_ tells the two apart.
        while (readOnce(deadline)) {
        }
        return closed_;
    }

    // Sends the handshake and waits for both replies, so on a normal return the simulator has
    // handled the bind. The default text goes with the default model and firmware; a test that
    // changes those options must pass its own.
    void bind(std::string_view deviceInformation = "orbisk@2.1.5&") {
        send("127.0.0.1/0.2.4/1");
        ASSERT_TRUE(expect("OK"));
        ASSERT_TRUE(expect(deviceInformation));
    }

    // Everything read so far, as one text.
    std::string received() const { return stream(); }

    // FILELIST, read as the app reads it.
    std::optional<std::vector<std::string>> album() {
        // Earlier replies are left out in two ways: consumed_ moves to the end of the text, and
        // `first` marks the first read that can belong to this list.
        consumed_ = stream().size();
        const size_t first = reads_.size();
        send("FILELIST");
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (readOnce(deadline)) {
            // The reads are handed over as separate strings, not joined, because the parser works
            // on them as the app receives them. It is tried again after each read until it reports
            // a complete list.
            const std::vector<std::string> reads(reads_.begin() + static_cast<long>(first),
                                                 reads_.end());
            if (auto names = test::readAlbumAsTheAppDoes(reads)) {
                consumed_ = stream().size();
                return names;
            }
        }
        // No value means that the connection closed or the time ran out. An album without runs
        // comes back as an empty vector instead, which the test relies on after DELETEALLPACKAGE.
        return std::nullopt;
    }

private:
    std::string stream() const {
        std::string all;
        for (const std::string& r : reads_) all += r;
        return all;
    }

    bool readOnce(std::chrono::steady_clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            deadline - std::chrono::steady_clock::now());
        // Once closed_ is set, or no time is left, this returns without touching the socket, which
        // is what ends the loops in the callers.
        if (closed_ || left.count() <= 0 || !stream_.pollReadable(static_cast<int>(left.count()))) {
            return false;
        }
        std::array<std::byte, 16384> buffer;
        const long n = stream_.receive(buffer);
        // An orderly close (0) and an error (negative) are treated alike, and the mark stays for
        // the life of the client.
        if (n <= 0) {
            closed_ = true;
            return false;
        }
        reads_.emplace_back(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(n));
        return true;
    }

    net::TcpStream stream_;
    bool connected_ = false;
    bool closed_ = false;
    std::vector<std::string> reads_;
    // An offset into the joined text that stream() builds, not an index into reads_.
    size_t consumed_ = 0;
};

std::vector<std::string> fieldsOf(const Received& beat) { return splitNonEmpty(beat.text(), '/'); }

// The status is the last of seven fields. A heartbeat with another number of fields gives an empty
// string, which equals neither PCDOK nor PCDNOOK.
std::string saveStatusOf(const Received& beat) {
    const auto f = fieldsOf(beat);
    return f.size() == 7 ? f[6] : "";
}

// A heartbeat, after the first `from`, that satisfies the predicate on its seven fields.
template <typename Pred>
auto beatAfter(size_t from, Pred pred) {
    // Captures by value, since the returned predicate outlives this call. With from = 12 and 15
    // heartbeats received, it looks at numbers 12, 13 and 14; the min keeps the start inside the
    // vector when fewer than `from` have come.
    return [from, pred](const std::vector<Received>& got) {
        return std::any_of(got.begin() + static_cast<std::ptrdiff_t>(std::min(from, got.size())),
                           got.end(), [&](const Received& r) {
                               const auto f = fieldsOf(r);
                               // The size is tested first so that predicates may index f[0] to
                               // f[6] freely; malformed heartbeats are passed over.
                               return f.size() == 7 && pred(f);
                           });
    };
}
auto saveStatusAfter(size_t from, std::string status) {
    return beatAfter(from, [status](const auto& f) { return f[6] == status; });
}

auto atLeast(size_t n) {
    return [n](const std::vector<Received>& got) { return got.size() >= n; };
}

// Joins the points of the datagrams in the order received. A datagram is longer than its points:
// one with 1000 points is 1002 records long, so the count must come from pointCountOf and not from
// dividing the size. Points are read from the start of the datagram.
std::vector<net::ScannerPoint> pointsOf(const std::vector<Received>& datagrams) {
    std::vector<net::ScannerPoint> points;
    for (const Received& d : datagrams) {
        for (size_t i = 0; i < net::pointCountOf(d.bytes.size()); ++i) {
            points.push_back(net::readPointRecord(d.bytes.data() + i * net::PointRecordSize));
        }
    }
    return points;
}

// A GGA sentence whose checksum matches, and its fix quality; nothing otherwise.
std::optional<int> ggaQuality(const std::string& s) {
    const size_t star = s.find('*');
    // star + 3 == size demands exactly two characters after the star, so a sentence with a CR LF
    // or a cut checksum is refused before stoul sees it.
    if (!s.starts_with("$GPGGA,") || star == std::string::npos || star + 3 != s.size()) {
        return std::nullopt;
    }
    unsigned sum = 0;
    for (size_t i = 1; i < star; ++i) sum ^= static_cast<unsigned char>(s[i]);
    if (std::stoul(s.substr(star + 1), nullptr, 16) != sum) return std::nullopt;
    const std::vector<std::string> f = splitNonEmpty(s.substr(0, star), ',');
    // Field 0 is the "$GPGGA" tag and field 6 the quality. The count of 13 is checked first, so a
    // sentence with a missing field cannot put another value at index 6.
    return f.size() == 13 ? std::optional(std::stoi(f[6])) : std::nullopt;
}

TEST(ScannerSimulator, BindsStreamsWhileMappingAndStopsOnKillproc) {
    AppPorts app;
    std::mutex mutex;
    std::vector<std::vector<std::byte>> sent;
    SimulatorOptions options = app.options();
    options.onDatagramSent = [&](std::span<const std::byte> d) {
        // The lock is needed because the simulator calls this while the test's own thread goes on.
        // The mutex and the vector are declared before the simulator and so outlive it.
        const std::lock_guard lock(mutex);
        sent.emplace_back(d.begin(), d.end());
    };
    ScannerSimulator sim(options);
    ASSERT_EQ(sim.start(), std::nullopt);
    AppClient client(sim.commandPort());
    ASSERT_TRUE(client.connected());

    client.send("FILELIST");  // before the bind: ignored
    client.bind();
    EXPECT_TRUE(client.received().starts_with("OK"));
    // Just the bind is on record: a command that comes before it is neither answered nor logged.
    EXPECT_EQ(sim.commandsReceived().size(), 1u);
    ASSERT_TRUE(app.beats.waitFor(saveStatusAfter(0, "PCDOK")));
    EXPECT_TRUE(app.points.snapshot().empty());

    client.send("START/MT20240131-154512/1/10/0");
    ASSERT_TRUE(app.points.waitFor(atLeast(20)));
    ASSERT_TRUE(app.beats.waitFor(saveStatusAfter(0, "PCDNOOK")));
    EXPECT_TRUE(sim.mapping());

    client.send("KILLPROC");
    // While mapping the status is PCDNOOK, so a PCDOK after this index shows that the run has
    // ended and been saved. Counting datagrams before that could catch some still being sent.
    ASSERT_TRUE(app.beats.waitFor(saveStatusAfter(app.beats.snapshot().size(), "PCDOK")));
    const size_t stopped = app.points.snapshot().size();
    // Three more heartbeats span at least 200 ms, in which a stream still running would send about
    // 40 datagrams.
    app.waitBeats(3);
    const std::vector<Received> got = app.points.snapshot();
    EXPECT_EQ(got.size(), stopped) << "datagrams after KILLPROC";

    {
        const std::lock_guard lock(mutex);
        // Equal counts are asserted first because the loop indexes both vectors with i.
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
    for (const Received& beat : app.beats.snapshot()) EXPECT_EQ(beat.sender.address, SimAddress);

    client.send("UNBIND");
    EXPECT_TRUE(client.closedByScanner()) << "UNBIND closes the connection";
    sim.stop();
    EXPECT_FALSE(sim.bound());
}

// The whole command vocabulary over loopback, in the order an app session might use it.
TEST(ScannerSimulator, AnswersEveryCommandAsTheScannerDoes) {
    AppPorts app;
    SimulatorOptions options = app.options();
    options.model = "kestra";
    options.firmware = "3.1.0";
    options.sensor = 7;
    options.sdStatus = 3;
    options.album = 150;          // a list over several writes
    options.gnssFixPeriod = 24h;  // GPS only: RTK settings are answered RTKN
    ScannerSimulator sim(options);
    ASSERT_EQ(sim.start(), std::nullopt);
    AppClient client(sim.commandPort());
    client.bind("kestra@3.1.0&");
    // Sensor 7 shows up in field 0 and card status 3 in field 5. Field 1 is the scan mode, 1 at
    // first and 0 after the SCANMODE/0 further down.
    ASSERT_TRUE(app.beats.waitFor(
        beatAfter(0, [](const auto& f) { return f[0] == "7" && f[1] == "1" && f[5] == "3"; })));

    EXPECT_EQ(client.album(), fakeRuns(150));

    const std::string rtk = "net/pw/caster.example/2101/MOUNT/user/secret";
    // The order matters, as commands change what later ones answer: the first RTKC finds empty
    // settings, and the second returns those that the RTK command stored.
    const struct {
        std::string command;
        std::string reply;  // the next text on the connection
    } exchanges[] = {
        {"RTKC", "CFGRTK///////"},
        {"RTK/" + rtk, "CFGRTK/" + rtk + "RTKN"},
        {"RTKC", "CFGRTK/" + rtk},
        {"SCRS", "sCamInRec"},
        {"SCRE", "sCamEndRec"},
        {"SONYOPT/S/3ACPDCP/0CPIC/1/2CSV/5/Fir,1Mesh/m/p/127.0.0.9ExitMeshCT", "InsOK"},
        {"RENAME/plotx_001/renamed", "RNOK"},
        {"DELETEPACKAGE/plotx_002/plotx_003/", "RNOK"},
    };
    for (const auto& e : exchanges) {
        client.send(e.command);
        EXPECT_TRUE(client.expect(e.reply)) << e.command;
    }
    std::vector<std::string> album = fakeRuns(150);
    // Removes indexes 1 and 2, the runs plotx_002 and plotx_003, which leaves 148. Index 0 is
    // plotx_001, which got the new name.
    album.erase(album.begin() + 1, album.begin() + 3);
    album[0] = "renamed";
    EXPECT_EQ(client.album(), album);
    client.send("DELETEALLPACKAGE");
    EXPECT_TRUE(client.expect("RNOK"));
    EXPECT_EQ(client.album(), std::vector<std::string>{});

    const size_t beats = app.beats.snapshot().size();
    client.send("SCANMODE/0");
    // Besides checking the mode, this wait makes sure that SCANMODE has been handled before the
    // command log is read.
    EXPECT_TRUE(app.beats.waitFor(beatAfter(beats, [](const auto& f) { return f[1] == "0"; })));

    const std::vector<Kind> expected = {Kind::Bind,
                                        Kind::FileList,
                                        Kind::RtkCheck,
                                        Kind::RtkSettings,
                                        Kind::RtkCheck,
                                        Kind::SubCamRecStart,
                                        Kind::SubCamRecEnd,
                                        Kind::CameraOption,
                                        Kind::AddControlPoint,
                                        Kind::DeleteControlPoint,
                                        Kind::MoveControlPoint,
                                        Kind::ForestMarks,
                                        Kind::MeshMode,
                                        Kind::ExitMeshMode,
                                        Kind::SubCamShot,
                                        Kind::Rename,
                                        Kind::DeletePackage,
                                        Kind::FileList,
                                        Kind::DeleteAllPackage,
                                        Kind::FileList,
                                        Kind::ScanMode};
    std::vector<Kind> kinds;
    for (const Command& c : sim.commandsReceived()) kinds.push_back(c.kind);
    EXPECT_EQ(kinds, expected);
    // Entry 3 is the RTK command. Its arguments are counted without the command word: net is 0, pw
    // is 1, and the last of the seven is 6.
    EXPECT_EQ(sim.commandsReceived()[3].args[6], "secret");
}

TEST(ScannerSimulator, SwitchesChangeTheCameraReplies) {
    AppPorts app;
    SimulatorOptions options = app.options();
    options.photoFails = true;
    options.sonyShot = true;
    ScannerSimulator sim(options);
    ASSERT_EQ(sim.start(), std::nullopt);
    AppClient client(sim.commandPort());
    client.bind();
    // The same CT is answered InsOK when photoFails is off.
    client.send("CT");
    EXPECT_TRUE(client.expect("InsERR"));
    client.send("SONYOPT/I/2");
    EXPECT_TRUE(client.expect("sonyShot"));
}

TEST(ScannerSimulator, GnssSentencesCarryAChangingFix) {
    AppPorts app;
    SimulatorOptions options = app.options();
    options.gnssInterval = 20ms;
    options.gnssFixPeriod = 50ms;
    ScannerSimulator sim(options);
    ASSERT_EQ(sim.start(), std::nullopt);
    AppClient client(sim.commandPort());
    client.bind();
    std::set<int> qualities;
    ASSERT_TRUE(app.gnss.waitFor([&](const std::vector<Received>& got) {
        // The predicate gets the whole list of datagrams at each call, so the set is built anew
        // every time.
        qualities.clear();
        for (const Received& r : got) {
            if (const auto q = ggaQuality(r.text())) qualities.insert(*q);
        }
        return qualities.size() == 3;
    })) << qualities.size()
        << " fix qualities seen";
    // In GGA, 1 is a plain GPS position, 4 an RTK fixed one and 5 an RTK float one.
    EXPECT_EQ(qualities, (std::set<int>{1, 4, 5}));
    for (const Received& r : app.gnss.snapshot()) {
        EXPECT_TRUE(ggaQuality(r.text())) << r.text();
        EXPECT_EQ(r.sender.address, SimAddress);
    }
}

// A lost command connection does not end the run: the scanner maps and streams on until a
// later connection sends KILLPROC, then saves the run, which joins the album.
TEST(ScannerSimulator, RunSurvivesALostCommandConnection) {
    AppPorts app;
    SimulatorOptions options = app.options();
    options.closeCommandAfter = 300ms;
    // The rate is per minute, so mapping for a little over 0.2 s already adds the 2 gigabytes that
    // the end of the test asks for.
    options.diskFillRateG = 600;  // ten gigabytes a second
    ScannerSimulator sim(options);
    ASSERT_EQ(sim.start(), std::nullopt);

    AppClient first(sim.commandPort());
    first.bind();
    first.send("START/MT20240131-154512/1/10/0");
    ASSERT_TRUE(first.closedByScanner());
    EXPECT_EQ(sim.counters().commandClosures, 1u);
    EXPECT_FALSE(sim.bound());
    const uint64_t points = sim.pointsSent();
    const size_t beats = app.beats.snapshot().size();
    // 20000 points take about 100 ms at this rate. Counting from the value read after the close
    // proves that these went out with no command connection.
    ASSERT_TRUE(sim.waitFor([&](const auto& c) { return c.pointsSent >= points + 20000; }));
    ASSERT_TRUE(app.beats.waitFor(saveStatusAfter(beats, "PCDNOOK")));
    EXPECT_TRUE(sim.mapping());

    AppClient second(sim.commandPort());
    second.bind();
    EXPECT_TRUE(sim.bound());
    EXPECT_EQ(sim.counters().commandClosures, 1u) << "the connection is closed once only";
    const size_t rebound = app.beats.snapshot().size();
    ASSERT_TRUE(app.beats.waitFor(saveStatusAfter(rebound, "PCDNOOK")));

    // Taken before KILLPROC is sent, so the range searched below includes the heartbeats sent
    // during the save.
    const size_t killed = app.beats.snapshot().size();
    second.send("KILLPROC");
    ASSERT_TRUE(sim.waitFor([](const auto& c) { return c.runsSaved == 1; }));
    ASSERT_TRUE(app.beats.waitFor(saveStatusAfter(killed, "PCDOK")));
    const std::vector<Received> all = app.beats.snapshot();
    const auto firstIdle =
        std::find_if(all.begin() + static_cast<long>(killed), all.end(),
                     [](const Received& r) { return saveStatusOf(r) == "PCDOK"; });
    // Looks between the command and the first idle heartbeat: the status must stay PCDNOOK for a
    // while, not jump straight to PCDOK.
    EXPECT_TRUE(std::any_of(all.begin() + static_cast<long>(killed), firstIdle,
                            [](const Received& r) { return saveStatusOf(r) == "PCDNOOK"; }))
        << "no heartbeat while the run was saved";
    EXPECT_EQ(second.album(), std::vector<std::string>{"MT20240131-154512"});

    // The card filled while mapping.
    const double before = std::stod(fieldsOf(all.front())[4]);
    const double after = std::stod(fieldsOf(all.back())[4]);
    EXPECT_GT(after, before + 2);
    EXPECT_LE(after, options.diskSizeG);
}

// Poses go out while mapping: 60 bytes each, on the walking path in the frame of the points,
// facing along it, labelled in order.
TEST(ScannerSimulator, PosesFollowTheWalkingPath) {
    AppPorts app;
    SimulatorOptions options = app.options();
    options.autostart = true;
    ScannerSimulator sim(options);
    ASSERT_EQ(sim.start(), std::nullopt);
    AppClient client(sim.commandPort());
    client.bind();
    ASSERT_TRUE(app.poses.waitFor(atLeast(15)));
    ASSERT_TRUE(app.points.waitFor(atLeast(1)));

    // A scene built from the same seed has the same path as the simulator's own, which gives the
    // test something to compare the poses with.
    const ProceduralScene scene(options.seed);
    const auto& path = scene.path();
    // The walk starts by going from the first waypoint to the second (south, -y).
    const glm::vec3 start = path[0], way = glm::normalize(path[1] - path[0]);
    const float heading = std::atan2(way.y, way.x);
    std::optional<uint32_t> lastLabel;
    for (const Received& r : app.poses.snapshot()) {
        ASSERT_EQ(r.bytes.size(), net::PoseDatagramSize);
        EXPECT_EQ(r.sender.address, SimAddress);
        const auto pose = net::decodePoseDatagram(r.bytes);
        ASSERT_TRUE(pose);
        if (lastLabel) {
            // Steps of exactly one show that no pose was lost, repeated or put out of order.
            EXPECT_EQ(pose->label, *lastLabel + 1);
        }
        lastLabel = pose->label;
        const glm::vec3 at(pose->x, pose->y, pose->z);
        // As `way` has length 1, the length of this cross product is the distance from the line of
        // the first leg. The dot product below is the distance walked along it.
        EXPECT_LT(glm::length(glm::cross(at - start, way)), 1e-3f) << "off the first leg";
        EXPECT_LE(glm::dot(at - start, way), glm::length(path[1] - path[0]));
        EXPECT_FLOAT_EQ(pose->z, ProceduralScene::ScannerHeight);
        EXPECT_FLOAT_EQ(pose->qx, 0);
        EXPECT_FLOAT_EQ(pose->qy, 0);
        // A turn by h about the z axis has qz = sin(h/2) and qw = cos(h/2), so twice their atan2
        // gives h back. Facing -y, they are -0.7071 and 0.7071: atan2 gives -45 degrees, doubled
        // -90.
        EXPECT_NEAR(2 * std::atan2(pose->qz, pose->qw), heading, 1e-4);
    }
    // Points of the same walk lie around the scanner, in the same frame.
    const auto cloud = pointsOf(app.points.snapshot());
    const glm::vec2 centre(start);
    // Distances are taken from the start of the walk and not from where the scanner stood, so the
    // extra 3 also has to cover the short way walked.
    const auto near = std::count_if(cloud.begin(), cloud.end(), [&](const net::ScannerPoint& p) {
        return glm::distance(glm::vec2(p.x, p.y), centre) < ProceduralScene::SensorRange + 3;
    });
    EXPECT_EQ(static_cast<size_t>(near), cloud.size());

    client.send("KILLPROC");
    ASSERT_TRUE(sim.waitFor([](const auto& c) { return c.runsSaved == 1; }));
    const uint64_t poses = sim.counters().posesSent;
    app.waitBeats(3);
    EXPECT_EQ(sim.counters().posesSent, poses) << "poses after the run";
}

TEST(ScannerSimulator, DropsTheSameDatagramsForASeed) {
    // Each run gets its own ports and simulator, so the seed in the options is what the two have
    // in common. The lambda returns nothing because ASSERT needs that.
    const auto run = [](std::vector<std::vector<std::byte>>& sent) {
        AppPorts app;
        SimulatorOptions options = app.options();
        options.autostart = true;
        options.maxPoints = 40000;
        options.dropFraction = 0.3;
        std::mutex mutex;
        options.onDatagramSent = [&](std::span<const std::byte> d) {
            const std::lock_guard lock(mutex);
            sent.emplace_back(d.begin(), d.end());
        };
        ScannerSimulator sim(options);
        ASSERT_EQ(sim.start(), std::nullopt);
        AppClient client(sim.commandPort());
        client.bind();
        ASSERT_TRUE(sim.waitFor([&](const auto& c) { return c.pointsSent == options.maxPoints; }));
        ASSERT_TRUE(app.points.waitFor(atLeast(40)));
        const SimulatorCounters c = sim.counters();
        // 40000 points make 40 datagrams of 1000. Left-out datagrams do not count towards
        // maxPoints, so 40 still arrive. With a fraction of 0.3, about 17 are left out along the
        // way (40 × 0.3 / 0.7), and the bounds of 5 and 40 leave ample room.
        EXPECT_EQ(c.pointDatagramsSent, 40u);
        EXPECT_EQ(app.points.snapshot().size(), 40u);
        EXPECT_GE(c.datagramsDropped, 5u);
        EXPECT_LE(c.datagramsDropped, 40u);
        // Stopping first ends the callbacks, so the caller can compare the vectors without the
        // lock.
        sim.stop();
    };
    std::vector<std::vector<std::byte>> a, b;
    run(a);
    run(b);
    EXPECT_TRUE(a == b) << "other datagrams left out with the same seed";
}

// The app must keep to its own: malformed datagrams from the scanner and well-formed ones from
// another address arrive on every stream.
TEST(ScannerSimulator, MixesMalformedAndForeignDatagramsIn) {
    AppPorts app;
    SimulatorOptions options = app.options();
    options.autostart = true;
    options.malformed = true;
    options.foreignSender = "127.0.0.3";
    ScannerSimulator sim(options);
    ASSERT_EQ(sim.start(), std::nullopt);
    AppClient client(sim.commandPort());
    client.bind();
    // Waits on the simulator's counters so that each kind has gone out several times before the
    // streams are examined.
    ASSERT_TRUE(sim.waitFor([](const auto& c) {
        return c.foreignSent >= 8 && c.malformedSent >= 20 && c.posesSent >= 20;
    }));

    const struct {
        const char* stream;
        const DatagramCollector& collector;
        bool (*wellFormed)(const Received&);
    } streams[] = {
        {"points", app.points,
         [](const Received& r) { return net::pointCountOf(r.bytes.size()) > 0; }},
        {"poses", app.poses,
         [](const Received& r) { return net::decodePoseDatagram(r.bytes).has_value(); }},
        {"heartbeats", app.beats,
         [](const Received& r) {
             const auto f = fieldsOf(r);
             // The first six fields must be digits and dots. The seventh is the save status, which
             // is text.
             return f.size() == 7 && std::all_of(f.begin(), f.begin() + 6, [](const auto& v) {
                        return v.find_first_not_of("0123456789.") == std::string::npos;
                    });
         }},
        {"GNSS", app.gnss, [](const Received& r) { return ggaQuality(r.text()).has_value(); }},
    };
    for (const auto& s : streams) {
        size_t malformed = 0, foreign = 0;
        for (const Received& r : s.collector.snapshot()) {
            if (r.sender.address == ForeignAddress) {
                ++foreign;
                // Foreign datagrams have to be well formed: the sender's address is then the one
                // thing by which an app can tell them apart. Malformed ones come from the
                // scanner's own address and show in their content.
                EXPECT_TRUE(s.wellFormed(r)) << s.stream << " from the foreign sender";
            } else {
                EXPECT_EQ(r.sender.address, SimAddress);
                malformed += !s.wellFormed(r);
            }
        }
        EXPECT_GT(malformed, 0u) << s.stream;
        EXPECT_GT(foreign, 0u) << s.stream;
    }
}

TEST(ScannerSimulator, HeartbeatStallsWhileTheRestGoesOn) {
    AppPorts app;
    SimulatorOptions options = app.options();
    options.stallHeartbeatAfter = 300ms;
    ScannerSimulator sim(options);
    ASSERT_EQ(sim.start(), std::nullopt);
    AppClient client(sim.commandPort());
    client.bind();
    // The GNSS sentences, every 100 ms, are the clock.
    const auto gnssAtLeast = [&](uint64_t n) {
        return sim.waitFor([n](const auto& c) { return c.gnssSent >= n; });
    };
    // Six sentences at 100 ms take the test past the 300 ms at which heartbeats stop, so the count
    // read next is final.
    ASSERT_TRUE(gnssAtLeast(6));
    const uint64_t beats = sim.counters().heartbeatsSent;
    EXPECT_GE(beats, 2u);
    // Five more sentences take about as long as five heartbeats would, yet the heartbeat count
    // must not move.
    ASSERT_TRUE(gnssAtLeast(sim.counters().gnssSent + 5));
    EXPECT_EQ(sim.counters().heartbeatsSent, beats);
    EXPECT_TRUE(sim.bound());
}

TEST(ScannerSimulator, AutostartStreamsUpToMaxPointsAndStaysInTheRun) {
    AppPorts app;
    SimulatorOptions options = app.options();
    options.autostart = true;
    options.maxPoints = 2500;
    ScannerSimulator sim(options);
    ASSERT_EQ(sim.start(), std::nullopt);
    AppClient client(sim.commandPort());
    client.bind();
    ASSERT_TRUE(app.points.waitFor(atLeast(3)));
    ASSERT_TRUE(app.beats.waitFor(saveStatusAfter(0, "PCDNOOK")));
    // Gives a fourth datagram time to show up. The limit ends the points but not the run, so
    // mapping stays true.
    app.waitBeats(3);
    std::vector<size_t> counts;
    for (const Received& d : app.points.snapshot())
        counts.push_back(net::pointCountOf(d.bytes.size()));
    EXPECT_EQ(counts, (std::vector<size_t>{1000, 1000, 500}));
    EXPECT_EQ(sim.pointsSent(), 2500u);
    EXPECT_TRUE(sim.mapping());
}

// On a clock that moves only when the test moves it: datagram k leaves k × 10 ms after the first
// (1000 points at 100 000 points a second), and a stream that falls more than a second behind
// starts a new schedule instead of sending what it missed in one burst.
TEST(ScannerSimulator, PacesDatagramsAtTheRate) {
    using namespace std::chrono_literals;
    AppPorts app;
    const auto clock = std::make_shared<test::ManualStreamClock>();
    SimulatorOptions options = app.options();
    options.rate = 100000;
    options.autostart = true;
    options.streamClock = clock;
    ScannerSimulator sim(options);
    ASSERT_EQ(sim.start(), std::nullopt);
    const auto sent = [&] { return sim.counters().pointDatagramsSent; };
    // The clock stands still until advance is called, so the first datagram leaves at exactly this
    // time.
    const auto start = clock->now();
    AppClient client(sim.commandPort());
    client.bind();

    // Waiting until the stream sleeps towards a known time also brings the two threads together:
    // everything due has been sent, and the exact count below cannot race.
    ASSERT_TRUE(clock->waitForStreamWaitingUntil(start + 10ms));
    EXPECT_EQ(sent(), 1u);
    // At 95 ms the datagrams due at 10, 20 and so on up to 90 ms go out: nine more, ten in all.
    // The next is due at 100 ms, which the further 5 ms reach.
    clock->advance(95ms);
    ASSERT_TRUE(clock->waitForStreamWaitingUntil(start + 100ms));
    EXPECT_EQ(sent(), 10u);
    clock->advance(5ms);
    ASSERT_TRUE(clock->waitForStreamWaitingUntil(start + 110ms));
    EXPECT_EQ(sent(), 11u);

    // Five seconds behind: the datagram due goes, then the next one starts a new schedule.
    clock->advance(5s);
    // The clock now reads start + 5.1 s. The late datagram is the 12th, and the 13th opens the new
    // schedule at that time, so the next is due 10 ms later. Keeping the old schedule would have
    // sent about 500 at once.
    ASSERT_TRUE(clock->waitForStreamWaitingUntil(start + 100ms + 5s + 10ms));
    EXPECT_EQ(sent(), 13u);
    ASSERT_TRUE(app.points.waitFor(atLeast(13)));
}

TEST(ScannerSimulator, NewConnectionReplacesTheBoundOne) {
    AppPorts app;
    ScannerSimulator sim(app.options());
    ASSERT_EQ(sim.start(), std::nullopt);
    AppClient first(sim.commandPort());
    first.bind();
    AppClient second(sim.commandPort());
    second.bind();
    EXPECT_TRUE(first.closedByScanner());
    // The heartbeats go on for the second client, counted from after the first was closed.
    EXPECT_TRUE(app.beats.waitFor(saveStatusAfter(app.beats.snapshot().size(), "PCDOK")));
    EXPECT_TRUE(sim.bound());
}

// An app whose ports the kernel picked names them in its ports file; each bind reads it again,
// and a port the file does not name stays as the options give it.
TEST(ScannerSimulator, EachBindSendsToThePortsTheAppsPortsFileNames) {
    const support::TempDir dir;
    AppPorts first, second;
    SimulatorOptions options = first.options();
    options.appPortsFile = (dir / "app.ports").string();
    options.autostart = true;
    const auto appWrites = [&](const AppPorts& app) {
        ASSERT_FALSE(net::writePortsFile(options.appPortsFile, {{"heartbeat", app.beats.port()},
                                                                {"point", app.points.port()},
                                                                {"pose", app.poses.port()}}));
    };
    ScannerSimulator sim(options);
    ASSERT_EQ(sim.start(), std::nullopt);
    // Written after start but before the bind, because the bind is what reads the file. GNSS is
    // not named in it, so that stream still goes to `first`, as the options say.
    appWrites(second);
    AppClient client(sim.commandPort());
    client.bind();
    for (DatagramCollector* stream : {&second.beats, &second.points, &second.poses, &first.gnss}) {
        EXPECT_TRUE(stream->waitFor(atLeast(1)));
    }
    // The running simulator takes up the new ports at the next bind, with no restart.
    appWrites(first);
    AppClient again(sim.commandPort());
    again.bind();
    EXPECT_TRUE(first.beats.waitFor(atLeast(1)));
    EXPECT_TRUE(first.points.waitFor(atLeast(1)));
}

TEST(ScannerSimulator, PlaysACloudFileToTheEnd) {
    const support::TempDir dir;
    std::string text;
    std::vector<std::tuple<float, float, float>> expected;
    for (int i = 0; i < 1500; ++i) {
        // A grid of 50 by 30: x runs from 0 to 49 and y from 0 to 29. Whole numbers and 0.5
        // survive the way through text exactly, so the floats can be compared with ==.
        const float x = static_cast<float>(i % 50), y = static_cast<float>(i / 50), z = 0.5f;
        text += std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + "\n";
        expected.emplace_back(x, y, z);
    }
    AppPorts app;
    SimulatorOptions options = app.options();
    options.cloudFile = dir.write("walk.xyz", text).string();
    options.autostart = true;
    ScannerSimulator sim(options);
    ASSERT_EQ(sim.start(), std::nullopt);
    AppClient client(sim.commandPort());
    client.bind();
    ASSERT_TRUE(app.points.waitFor(atLeast(2)));
    // 1500 points fill two datagrams, 1000 and 500. The extra heartbeats would let a second pass
    // over the file show up as surplus points.
    app.waitBeats(2);
    std::vector<std::tuple<float, float, float>> got;
    for (const net::ScannerPoint& p : pointsOf(app.points.snapshot()))
        got.emplace_back(p.x, p.y, p.z);
    ASSERT_EQ(got.size(), expected.size());
    // Revealed along the longer axis (x here), not in file order.
    EXPECT_LT(std::get<0>(got.front()), 5);
    EXPECT_GT(std::get<0>(got.back()), 44);
    // Sorted only now, as the checks above need the order of arrival. Sorting both sides then
    // compares the points regardless of order, duplicates included.
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    // The pose stands in the last band revealed.
    const auto pose = net::decodePoseDatagram(app.poses.snapshot().back().bytes);
    ASSERT_TRUE(pose);
    EXPECT_GT(pose->x, 30);
}

TEST(ScannerSimulator, StartRefusesBadOptionsFilesAndBusyPorts) {
    AppPorts app;
    // Keeps its command port taken for the whole test, for the last case to collide with.
    ScannerSimulator busy(app.options());
    ASSERT_EQ(busy.start(), std::nullopt);

    using FailureKind = StartFailure::Kind;
    const struct {
        const char* what;
        // A plain function pointer, which a lambda without captures converts to. That is why the
        // busy port comes in as a parameter.
        void (*change)(SimulatorOptions&, uint16_t busyPort);
        FailureKind kind;
    } cases[] = {
        {"non-loopback address", [](SimulatorOptions& o, uint16_t) { o.address = "10.1.2.3"; },
         FailureKind::BadOption},
        {"non-loopback app", [](SimulatorOptions& o, uint16_t) { o.appAddress = "8.8.8.8"; },
         FailureKind::BadOption},
        {"non-loopback foreign sender",
         [](SimulatorOptions& o, uint16_t) { o.foreignSender = "10.0.0.3"; },
         FailureKind::BadOption},
        {"missing cloud", [](SimulatorOptions& o, uint16_t) { o.cloudFile = "/nonexistent.ply"; },
         FailureKind::BadCloud},
        {"busy port", [](SimulatorOptions& o, uint16_t port) { o.commandPort = port; },
         FailureKind::Network},
    };
    for (const auto& c : cases) {
        // Each case starts from working options and changes one thing, so the failure kind can be
        // put down to that change.
        SimulatorOptions options = app.options();
        c.change(options, busy.commandPort());
        ScannerSimulator sim(options);
        const auto failure = sim.start();
        ASSERT_TRUE(failure.has_value()) << c.what;
        EXPECT_EQ(failure->kind, c.kind) << c.what << ": " << failure->message;
    }
}

}  // namespace
}  // namespace tervalo::sim
