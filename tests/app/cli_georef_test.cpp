// Georeferenced runs end to end: tervalo-cli records a run of the simulated scanner, whose
// scene lies on the earth and whose receiver sends RTK fixes of its walk; the run is fitted and
// exported in the run's UTM zone and its points compared with where the simulator put them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "cli_run.hpp"
#include "georef/projection.hpp"
#include "scanner_simulator.hpp"
#include "temp_dir.hpp"
#include "types/nmea_record.hpp"

namespace tervalo {
namespace {

using cli_test::jsonOf;
using cli_test::readFile;
using cli_test::runCli;

// Copies the bytes out with memcpy because fields in a LAS file need not be aligned for their
// type. It checks no bounds, so offset + sizeof(T) must lie within the string, and it reads in the
// host's byte order, which has to be little-endian to match LAS.
template <class T>
T at(const std::string& bytes, size_t offset) {
    T v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

// Holds the simulator's options and the data folder that the CLI's commands share: record writes a
// run there, and georef and export then work from that folder by run name, without a scanner. A
// test changes the options before it builds its ScannerSimulator from them.
class CliGeorefTest : public ::testing::Test {
protected:
    support::TempDir dir{"tervalo-georef"};
    std::filesystem::path appPorts = dir / "app.ports";
    sim::SimulatorOptions options;

    void SetUp() override {
        options.commandPort = 0;
        options.appPortsFile = appPorts.string();
        options.quiet = true;
        options.savingTime = std::chrono::milliseconds(200);
        options.rate = 20000;
        options.pointsPerDatagram = 200;  // the walk moves on with each datagram: 100 Hz
        options.georef.enabled = true;
        options.georef.heading = 63;  // not along a grid axis
        // 20 fixes a second; the first test's bounds on used fixes rest on this rate.
        options.gnssInterval = std::chrono::milliseconds(50);
    }
    // Call it only after the scanner has started: commandPort is 0 in the options, so the real
    // port is known only from the running simulator.
    std::string common(const sim::ScannerSimulator& scanner) const {
        return "--data-dir " + dir.string() + " " +
               cli_test::scannerOptions(scanner.commandPort(), appPorts) + " --wait-bind 10";
    }
};

// Ten seconds at 20 fixes a second: 200 fixes of 2 cm noise, with one 12 m off or none.
TEST_F(CliGeorefTest, ExportedPointsLieWhereTheSimulatorPutThemOnTheEarth) {
    // -1 leaves every fix good, while 90 throws off one fix near the middle of the roughly 200.
    // Both passes must meet the same accuracy limits, so the bad fix has to be rejected and not
    // averaged in.
    for (const int64_t outlier : {int64_t{-1}, int64_t{90}}) {
        SCOPED_TRACE(outlier);
        options.georef.outlierAt = outlier;
        sim::ScannerSimulator scanner(options);
        ASSERT_FALSE(scanner.start());
        const auto recorded = runCli("record --duration 10 --resolution 5 " + common(scanner));
        scanner.stop();
        ASSERT_EQ(recorded.status, 0) << recorded.out;
        const std::string run = jsonOf(recorded.out)["run"].get<std::string>();

        const auto fitted = runCli("georef " + run + " --data-dir " + dir.string());
        ASSERT_EQ(fitted.status, 0) << fitted.out;
        const auto report = jsonOf(fitted.out)["report"];
        EXPECT_EQ(report["crs"]["epsg"], 32632);
        // 180 of the nominal 200 leaves room for fixes lost around the start and stop of the run.
        EXPECT_GE(report["fixes_used"].get<int>(), 180) << report;
        EXPECT_EQ(report["fixes_rejected"].get<int>(), outlier < 0 ? 0 : 1) << report;
        // Three axes of 2 cm noise give residuals of about 3.5 cm.
        EXPECT_GT(report["rms_residual_m"].get<double>(), 0.02) << report;
        EXPECT_LT(report["rms_residual_m"].get<double>(), 0.05) << report;

        const std::string las = (dir / (run + ".las")).string();
        const auto exported =
            runCli("export " + run + " --format las --crs auto --path geojson --out " + las +
                   " --data-dir " + dir.string());
        ASSERT_EQ(exported.status, 0) << exported.out;
        EXPECT_EQ(jsonOf(exported.out)["frame"], "WGS 84 / UTM zone 32N (EPSG:32632)");

        // The points in record order against the scene's points placed on the earth.
        const std::string records = readFile(dir / "record" / run);
        const std::string bytes = readFile(las);
        // Byte 104 of the LAS header is the point format. Format 7 has records of 36 bytes, the
        // stride used below; another format would make every later offset wrong.
        ASSERT_EQ(at<uint8_t>(bytes, 104), 7);
        // Byte 96 holds where the point data begins, past the header and its variable-length
        // records.
        const uint32_t offset = at<uint32_t>(bytes, 96);
        // Counts everything after the offset as points, so the equality below also shows that
        // nothing as long as a point record follows them. A record file's entry is 20 bytes.
        const size_t count = (bytes.size() - offset) / 36;
        ASSERT_EQ(count, records.size() / 20);
        ASSERT_GT(count, 1000u);
        const auto utm = georef::Projection::fromEpsg(32632, nullptr);
        double squares = 0;
        // Every seventh point is compared. Index i names the same point in both files, which holds
        // only because the export keeps the record's order.
        for (size_t i = 0; i < count; i += 7) {
            float v[3];
            // The three coordinates are floats that start 4 bytes into the 20-byte record. The
            // second and third change places below to give the scene's axes.
            std::memcpy(v, records.data() + i * 20 + 4, 12);
            const sim::Geodetic truth =
                sim::sceneToGeodetic(options.georef, glm::dvec3(v[0], v[2], v[1]));
            const auto xy = utm->forward(truth.latitude, truth.longitude);
            double d2 = 0;
            const double expected[3] = {xy->easting, xy->northing, truth.altitude};
            for (int k = 0; k < 3; ++k) {
                // LAS stores a coordinate as an integer times a scale plus an offset. The scale is
                // taken as 0.001, and the offsets are doubles from byte 155 on. For k = 1 this
                // reads the integer 4 bytes into the point and the offset at byte 163; a stored
                // 1500 with an offset of 500000 gives 500001.5.
                const double got = at<int32_t>(bytes, offset + i * 36 + 4 * k) * 0.001 +
                                   at<double>(bytes, 155 + 8 * k);
                d2 += (got - expected[k]) * (got - expected[k]);
            }
            squares += d2;
        }
        // (count + 6) / 7 rounds up to the number of points visited: 1002 points are sampled at 0,
        // 7, ..., 1001, which is 144, and 1008 / 7 = 144.
        const double rms = std::sqrt(squares / double((count + 6) / 7));
        EXPECT_LT(rms, 0.05);
        std::printf("outlier %lld: fit RMS %.4f m over %d fixes (%d rejected), points RMS %.4f m\n",
                    static_cast<long long>(outlier), report["rms_residual_m"].get<double>(),
                    report["fixes_used"].get<int>(), report["fixes_rejected"].get<int>(), rms);
        // The path file takes its name from the --out file, with "-path.geojson" in place of the
        // extension.
        const std::string geojson = readFile(dir / (run + "-path.geojson"));
        EXPECT_EQ(geojson.rfind("{\"type\":\"FeatureCollection\"", 0), 0u) << geojson.substr(0, 80);
    }
}

TEST_F(CliGeorefTest, ARunWithoutFixesIsRefusedWithTheReasonAndExportsAsBefore) {
    options.gnss = false;
    sim::ScannerSimulator scanner(options);
    ASSERT_FALSE(scanner.start());
    const auto recorded = runCli("record --duration 1 " + common(scanner));
    scanner.stop();
    ASSERT_EQ(recorded.status, 0) << recorded.out;
    const std::string run = jsonOf(recorded.out)["run"].get<std::string>();
    const std::string errors = (dir / "errors.txt").string();
    const auto fitted = runCli("georef " + run + " --data-dir " + dir.string(), errors);
    EXPECT_EQ(fitted.status, 12);
    EXPECT_NE(readFile(errors).find("cannot be georeferenced: no GNSS record"), std::string::npos)
        << readFile(errors);
    const auto refused = runCli("export " + run + " --format las --crs EPSG:2056 --out " +
                                    (dir / "a.las").string() + " --data-dir " + dir.string(),
                                errors);
    EXPECT_EQ(refused.status, 12);
    // The refusal must leave no output file that a script could take for a finished export.
    EXPECT_FALSE(std::filesystem::exists(dir / "a.las"));
    // Without --crs the export needs no fixes and stays in the scanner's own frame.
    const auto plain = runCli("export " + run + " --format las --out " + (dir / "b.las").string() +
                              " --data-dir " + dir.string());
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(jsonOf(plain.out)["frame"], "scanner, right-handed, z up");
}

TEST_F(CliGeorefTest, BadGeoreferenceOptionsAreUsageErrorsThatSayWhy) {
    const std::string errors = (dir / "usage.txt").string();
    const std::string data = " --data-dir " + dir.string();
    // No scanner runs and no run is recorded here, so these must be refused on the arguments
    // alone, with status 2.
    const struct {
        std::string arguments, reason;
    } cases[] = {
        {"georef run --crs EPSG:abc", "--crs takes auto or EPSG:N, got EPSG:abc"},
        {"georef run --crs 32632", "--crs takes auto or EPSG:N, got 32632"},
        {"georef run --antenna-offset 1,2", "--antenna-offset takes X,Y,Z"},
        {"georef run --max-rms -1", "--max-rms takes metres"},
        {"georef", "georef takes one run name"},
        {"georef ../Json", "bad run name"},
        {"record --crs auto", "--crs and the fit's options go with export and georef"},
        {"export run --format las --path geojson", "--path geojson goes with --crs"},
        {"export run --format las --las-version 1.2 --crs auto", "--crs goes with LAS 1.4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(runCli(c.arguments + data, errors).status, 2) << c.arguments;
        EXPECT_NE(readFile(errors).find(c.reason), std::string::npos)
            << c.arguments << ": " << readFile(errors);
    }
    // A CRS that is not projected in metres, with PROJ's word for it; an empty GNSS record.
    EXPECT_EQ(runCli("georef run --crs EPSG:4326" + data, errors).status, 2);
    EXPECT_NE(readFile(errors).find("EPSG:4326: not a projected CRS"), std::string::npos)
        << readFile(errors);
    // Empty records let the command get past its arguments to the fit: the CRS is now a valid one,
    // and the status changes from 2 to 12.
    std::filesystem::create_directories(dir / "nmeaRecord");
    std::filesystem::create_directories(dir / "pathRecord");
    std::ofstream(dir / "nmeaRecord" / "run") << "";
    std::ofstream(dir / "pathRecord" / "run") << "";
    EXPECT_EQ(runCli("georef run --crs EPSG:2056" + data, errors).status, 12);
    EXPECT_NE(readFile(errors).find("too few RTK fixes: 0"), std::string::npos) << readFile(errors);
}

// A kill while the run records leaves its NMEA record in whole lines, each with its prefix.
TEST_F(CliGeorefTest, NmeaRecordHoldsWholeLinesAfterAKill) {
    // About 200 sentences a second, so that the kill is likely to come while the record is being
    // written.
    options.gnssInterval = std::chrono::milliseconds(5);
    sim::ScannerSimulator scanner(options);
    ASSERT_FALSE(scanner.start());
    const std::string command =
        std::string(TERVALO_CLI) + " record --duration 60 " + common(scanner);
    // Forked here and not run through runCli, because the test needs the process id. The shell's
    // exec replaces it with the CLI, so SIGKILL hits the CLI itself and not a shell in front of
    // it. If exec fails, _exit ends the child without running the test program's exit handlers.
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl("/bin/sh", "sh", "-c", ("exec " + command + " >/dev/null 2>&1").c_str(), nullptr);
        ::_exit(127);
    }
    ASSERT_GT(child, 0);
    // Well into the run: a few hundred sentences since mapping began.
    const bool mapped = scanner.waitFor(
        [](const sim::SimulatorCounters& c) { return c.posesSent > 20; }, std::chrono::seconds(20));
    // Counted from here because sentences sent before mapping say nothing about the run's record.
    const uint64_t before = scanner.counters().gnssSent;
    EXPECT_TRUE(
        scanner.waitFor([&](const sim::SimulatorCounters& c) { return c.gnssSent > before + 300; },
                        std::chrono::seconds(20)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    scanner.stop();
    // Checked only now: an assertion that returned earlier would leave the child recording,
    // neither killed nor reaped.
    ASSERT_TRUE(mapped);

    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir / "nmeaRecord")) {
        files.push_back(e.path());
    }
    ASSERT_EQ(files.size(), 1u);
    const std::string text = readFile(files[0]);
    ASSERT_FALSE(text.empty());
    // A final newline shows that the last line was not cut short.
    EXPECT_EQ(text.back(), '\n');
    size_t unreadable = 0;
    const auto lines = parseNmeaRecord(text, &unreadable);
    EXPECT_EQ(unreadable, 0u);
    // Well below the 300 sentences waited for, since those still on their way at the kill may be
    // missing.
    EXPECT_GT(lines.size(), 100u);
    for (const auto& l : lines) {
        EXPECT_EQ(l.sentence.rfind("$GPGGA,", 0), 0u) << l.sentence;
    }
}

}  // namespace
}  // namespace tervalo
