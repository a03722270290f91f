// Exports in a CRS: survey magnitudes kept to the millimetre (never through a float), the WKT
// and the fit's report in LAS 1.4, the CRS named in PLY, the span limit naming the CRS.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "files/run_export.hpp"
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

}  // namespace
}  // namespace tervalo::files
