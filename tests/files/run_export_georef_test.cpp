// Exports in a CRS: survey magnitudes kept to the millimetre (never through a float), the WKT
// and the fit's report in LAS 1.4, the CRS named in PLY, the span limit naming the CRS.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>

#include "files/run_export.hpp"
#include "files/run_track.hpp"
#include "temp_dir.hpp"

namespace tervalo::files {
namespace {

namespace fs = std::filesystem;

template <class T>
T at(const std::string& bytes, size_t offset) {
    T v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class GeorefExportTest : public ::testing::Test {
protected:
    support::TempDir dir{"tervalo-georef-export"};
    ExportRequest r;

    // Two points of the viewer's frame (x, up, depth) and a fit a quarter turn into UTM.
    void SetUp() override {
        fs::create_directories(dir / "record");
        std::string records;
        for (const std::array<float, 3> xyz : {std::array<float, 3>{1.2345f, 0.5f, -2.25f},
                                               std::array<float, 3>{-3.5f, 1.75f, 10.125f}}) {
            const uint32_t label = 0;
            const uint8_t colour[4] = {1, 2, 3, 4};
            records.append(reinterpret_cast<const char*>(&label), 4);
            records.append(reinterpret_cast<const char*>(xyz.data()), 12);
            records.append(reinterpret_cast<const char*>(colour), 4);
        }
        std::ofstream(dir / "record" / "run", std::ios::binary) << records;
        r.runName = "run";
        r.pointFile = (dir / "record" / "run").string();
        r.pathFile = (dir / "none").string();
        r.dataDir = dir.string();
        r.appVersion = "0.1";
        r.syncToStorage = false;
        ExportGeoreference g;
        g.rotation = {0, -1, 0, 1, 0, 0, 0, 0, 1};  // x to north, y to west
        g.translation = {612345.678, 5234567.891, 512.25};
        g.epsg = 32632;
        g.crsName = "WGS 84 / UTM zone 32N";
        g.wkt = "PROJCS[\"WGS 84 / UTM zone 32N\"]";
        g.report = "{\"georeferenced\":true}";
        g.summary = "fitted";
        r.georeference = g;
    }
    // The two points in the CRS: scanner (x, depth, up) turned and moved.
    static constexpr double Expected[2][3] = {{612345.678 + 2.25, 5234567.891 + 1.2345, 512.75},
                                              {612345.678 - 10.125, 5234567.891 - 3.5, 514.0}};
};

TEST_F(GeorefExportTest, LasHoldsTheMillimetresTheWktAndTheReport) {
    r.format = ExportFormat::Las;
    r.lasMinorVersion = 4;
    r.outFile = (dir / "run.las").string();
    const ExportResult result = exportRun(r);
    ASSERT_EQ(result.error, std::nullopt) << *result.error;
    const std::string b = readFile(r.outFile);
    EXPECT_EQ(at<uint16_t>(b, 6), 16);  // WKT
    ASSERT_EQ(at<uint32_t>(b, 100), 2u);
    EXPECT_EQ(b.substr(377, 15), "LASF_Projection");
    const uint16_t wktSize = at<uint16_t>(b, 395);
    EXPECT_EQ(b.substr(429, wktSize), r.georeference->wkt + std::string(1, '\0'));
    const size_t second = 429 + wktSize;
    EXPECT_EQ(b.substr(second + 2, 7), "tervalo");
    EXPECT_EQ(b.substr(second + 54, at<uint16_t>(b, second + 20)), r.georeference->report);
    const uint32_t offset = at<uint32_t>(b, 96);
    EXPECT_EQ(offset, second + 54 + r.georeference->report.size());
    // The offset at the projected minimum corner, on a whole millimetre.
    EXPECT_DOUBLE_EQ(at<double>(b, 155), std::floor((612345.678 - 10.125) * 1000) / 1000);
    for (int p = 0; p < 2; ++p) {
        for (int k = 0; k < 3; ++k) {
            const double got =
                at<int32_t>(b, offset + p * 36 + 4 * k) * 0.001 + at<double>(b, 155 + 8 * k);
            // The float of each record is what it is; the rest is exact to half a millimetre.
            EXPECT_NEAR(got, Expected[p][k], 0.0005 + 1e-6) << p << " " << k;
        }
    }
    EXPECT_NEAR(result.bounds.maxY, Expected[0][1], 0.0006);

    r.lasMinorVersion = 2;
    EXPECT_NE(exportRun(r).error->find("LAS 1.4"), std::string::npos);
}

TEST_F(GeorefExportTest, PlyHoldsDoublesAndNamesTheCrs) {
    r.format = ExportFormat::Ply;
    r.outFile = (dir / "run.ply").string();
    ASSERT_EQ(exportRun(r).error, std::nullopt);
    const std::string b = readFile(r.outFile);
    const size_t body = b.find("end_header\n") + 11;
    const std::string header = b.substr(0, body);
    EXPECT_NE(header.find("comment crs: WGS 84 / UTM zone 32N (EPSG:32632); fitted;"),
              std::string::npos)
        << header;
    EXPECT_NE(header.find("property double x\nproperty double y\nproperty double z\n"),
              std::string::npos);
    ASSERT_EQ(b.size(), body + 2 * 28);
    for (int p = 0; p < 2; ++p) {
        for (int k = 0; k < 3; ++k) {
            // The record's float went straight into double: exact to its own rounding.
            EXPECT_NEAR(at<double>(b, body + p * 28 + 8 * k), Expected[p][k], 1e-6);
        }
    }
}

TEST_F(GeorefExportTest, TheSpanLimitNamesTheCrs) {
    r.georeference->rotation = {1e6, 0, 0, 0, 1, 0, 0, 0, 1};  // stretched past LAS's span
    r.format = ExportFormat::Las;
    r.lasMinorVersion = 4;
    r.outFile = (dir / "far.las").string();
    const auto error = exportRun(r).error;
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("along x in WGS 84 / UTM zone 32N, more than LAS holds"),
              std::string::npos)
        << *error;
    EXPECT_FALSE(fs::exists(r.outFile));
}

// The map's trajectory of a run is the GeoJSON export's, position for position: the same path
// records (a lost pose left out of both), the same fit, the same way back to WGS-84.
TEST_F(GeorefExportTest, TheMapsTrajectoryIsTheGeoJsonPath) {
    fs::create_directories(dir / "pathRecord");
    std::string records;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float poses[4][3] = {{0, 0, 0}, {12.5f, 1.25f, -3.75f}, {nan, 0, 0}, {-40, 2, 95.5f}};
    for (uint32_t label = 0; label < 4; ++label) {
        const float rotation[4] = {0, 0, 0, 1};
        records.append(reinterpret_cast<const char*>(&label), 4);
        records.append(reinterpret_cast<const char*>(poses[label]), 12);
        records.append(reinterpret_cast<const char*>(rotation), 16);
    }
    std::ofstream(dir / "pathRecord" / "run", std::ios::binary) << records;
    r.pathFile = (dir / "pathRecord" / "run").string();
    r.pathExport = PathExport::GeoJson;
    r.outFile = (dir / "run.ply").string();
    r.pathOutFile = (dir / "run-path.geojson").string();
    ASSERT_EQ(exportRun(r).error, std::nullopt);
    const std::string geojson = readFile(r.pathOutFile);

    georef::FitReport fit;
    fit.georeferenced = true;
    fit.epsg = r.georeference->epsg;
    for (int i = 0; i < 9; ++i) fit.rotation(i / 3, i % 3) = r.georeference->rotation[size_t(i)];
    for (int i = 0; i < 3; ++i) fit.translation(i) = r.georeference->translation[size_t(i)];
    std::string error;
    const auto track = runTrack(dir.string(), "run", fit, &error);
    ASSERT_EQ(error, "");

    const std::regex position(R"(\[(-?[0-9.]+),(-?[0-9.]+),(-?[0-9.]+)\])");
    std::vector<std::array<double, 3>> written;
    for (auto m = std::sregex_iterator(geojson.begin(), geojson.end(), position);
         m != std::sregex_iterator(); ++m) {
        written.push_back({std::stod((*m)[1]), std::stod((*m)[2]), std::stod((*m)[3])});
    }
    ASSERT_EQ(written.size(), 3u) << geojson;
    ASSERT_EQ(track.size(), written.size());
    for (size_t i = 0; i < track.size(); ++i) {
        EXPECT_NEAR(track[i].longitude, written[i][0], 5e-10) << i;  // its nine decimals
        EXPECT_NEAR(track[i].latitude, written[i][1], 5e-10) << i;
        EXPECT_NEAR(track[i].height, written[i][2], 5e-4) << i;
    }
    // The first pose is the fit's origin: cs2cs EPSG:32632 EPSG:4326 puts it here.
    EXPECT_NEAR(track[0].latitude, 47.254971, 1e-6);
    EXPECT_NEAR(track[0].longitude, 10.484827, 1e-6);

    // A run the fit refused has no trajectory, and says so.
    fit.georeferenced = false;
    EXPECT_TRUE(runTrack(dir.string(), "run", fit, &error).empty());
    EXPECT_EQ(error, "not georeferenced");
}

}  // namespace
}  // namespace tervalo::files
