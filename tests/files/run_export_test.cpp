/*
 * Exports small made-up runs as PLY, LAS 1.2 and LAS 1.4 and decodes the bytes with readers
 * written here, so the exporter is not checked by its own code. A test turns Records into the
 * bytes of a point file, lets exportRequestFor name the files, writes the inputs under those names
 * and calls exportRun. Positions are recorded with the height second and must come out with it
 * third, which runs through the checks of points, paths and bounds. The later tests cover
 * refusals, failures and cancelling, where the folder must look as it did before.
 */
#include "files/run_export.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "files/run_files.hpp"
#include "files/screenshots.hpp"
#include "georef/projection.hpp"
#include "temp_dir.hpp"

namespace tervalo::files {
namespace {

namespace fs = std::filesystem;

// A point record as the recorder writes it: the viewer's frame (y up) and four colour bytes.
struct Record {
    // The order matters: height comes second here, as in the file, and third in an export.
    float x, up, depth;
    // The fourth byte comes back as the intensity in the readers below.
    uint8_t r, g, b, a;
};

// The same point in the scanner's frame, as an export must hold it.
struct Scanner {
    float x, y, z;
};
// Swaps the last two coordinates and changes no sign: recorded (1, 2, 3) becomes (1, 3, 2).
Scanner scannerOf(const Record& p) { return {p.x, p.depth, p.up}; }

// Each record takes 20 bytes: a 4-byte label, three floats and four colour bytes. They are
// appended piece by piece, so the layout does not depend on how the compiler lays out Record,
// which has no label.
std::string recordBytes(const std::vector<Record>& records) {
    std::string out;
    for (const Record& p : records) {
        // Not zero, so a label copied into an export by mistake would disturb the positions or the
        // sizes. A PLY point is the other 16 bytes.
        const uint32_t label = 0xABCD;
        const float xyz[3] = {p.x, p.up, p.depth};
        const uint8_t colour[4] = {p.r, p.g, p.b, p.a};
        out.append(reinterpret_cast<const char*>(&label), 4);
        out.append(reinterpret_cast<const char*>(xyz), 12);
        out.append(reinterpret_cast<const char*>(colour), 4);
    }
    return out;
}

// Creates the folders on the way, since exportRequestFor gives names such as record/NAME inside a
// folder that starts out empty.
void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Gives an empty string for a file that cannot be opened, so a missing export fails in the checks
// of its content.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Copies with memcpy because header fields lie at odd offsets such as 105 and 131, where a cast
// pointer would be misaligned. The caller must keep offset + sizeof(T) within the bytes.
template <class T>
T at(const std::string& bytes, size_t offset) {
    T v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

// What a reader gets back from an export: positions and colours (8-bit, intensity last).
struct ReadPoint {
    // Doubles hold both a PLY float exactly and a LAS position, which is an integer times a scale
    // plus an offset.
    double x, y, z;
    uint8_t colour[4];
};

// Splits the file after "end_header\n", 11 characters, and hands the text back through header for
// the caller to check. What follows is read as 16-byte points: three floats and four bytes.
std::vector<ReadPoint> readPly(const std::string& bytes, std::string& header) {
    const size_t end = bytes.find("end_header\n");
    EXPECT_NE(end, std::string::npos);
    header = bytes.substr(0, end + 11);
    std::vector<ReadPoint> points;
    for (size_t at = header.size(); at + 16 <= bytes.size(); at += 16) {
        float xyz[3];
        std::memcpy(xyz, bytes.data() + at, 12);
        ReadPoint p{xyz[0], xyz[1], xyz[2], {}};
        std::memcpy(p.colour, bytes.data() + at + 12, 4);
        points.push_back(p);
    }
    // The loop stops before an incomplete point, so a cut or overlong body shows up here.
    EXPECT_EQ((bytes.size() - header.size()) % 16, 0u);
    return points;
}

// Reads the points as a LAS reader does, with 16-bit colours that must be v x 257.
std::vector<ReadPoint> readLas(const std::string& bytes) {
    // Start and length of the points come from the file's own header, so the same loop serves both
    // versions, whatever lies between header and points.
    const auto offset = at<uint32_t>(bytes, 96);
    const auto length = at<uint16_t>(bytes, 105);
    // Told by the point format, 7 against 2, which also decides where the colours lie.
    const bool v14 = at<uint8_t>(bytes, 104) == 7;
    const size_t rgb = v14 ? 30 : 20;
    std::vector<ReadPoint> points;
    for (size_t p = offset; p + length <= bytes.size(); p += length) {
        ReadPoint point{};
        double* xyz[3] = {&point.x, &point.y, &point.z};
        // Turns each stored integer into metres by its axis's own scale and offset: with a scale
        // of 0.001 and an offset of 0, the integer 1250 reads as 1.25.
        for (int i = 0; i < 3; ++i) {
            *xyz[i] = at<int32_t>(bytes, p + 4 * i) * at<double>(bytes, 131 + 8 * i) +
                      at<double>(bytes, 155 + 8 * i);
        }
        // Red, green and blue follow one another, while the intensity lies at byte 12 in both
        // formats. It goes last, to match the order of Record.
        uint16_t wide[4] = {at<uint16_t>(bytes, p + rgb), at<uint16_t>(bytes, p + rgb + 2),
                            at<uint16_t>(bytes, p + rgb + 4), at<uint16_t>(bytes, p + 12)};
        for (int i = 0; i < 4; ++i) {
            // Multiplying by 257 spreads 0 to 255 over the full 16 bits: 10 becomes 2570 and 255
            // becomes 65535. A remainder means that the value was scaled in another way.
            EXPECT_EQ(wide[i] % 257, 0) << "colour " << i << " of the point at " << p;
            point.colour[i] = static_cast<uint8_t>(wide[i] / 257);
        }
        // Return number and number of returns, both 1, share a byte. Format 7 gives the first four
        // bits, so 1 + 16 = 0x11; format 2 gives it three, so 1 + 8 = 0x09.
        EXPECT_EQ(at<uint8_t>(bytes, p + 14), v14 ? 0x11 : 0x09) << "return 1 of 1";
        EXPECT_EQ(at<uint8_t>(bytes, p + (v14 ? 16 : 15)), 0) << "class 0: never classified";
        points.push_back(point);
    }
    EXPECT_EQ((bytes.size() - offset) % length, 0u);
    return points;
}

// Gives each test its own data folder, in which the record files lie in subfolders and the exports
// directly at the top.
class RunExportTest : public ::testing::Test {
protected:
    support::TempDir temp{"tervalo-export"};
    fs::path folder = temp.path();

    // Lets exportRequestFor choose the names, then writes the records where the request says the
    // points are. No path is exported; tests that want one call exportRequestFor again or build
    // the request themselves.
    ExportRequest request(const std::vector<Record>& records, ExportFormat format, int minor,
                          const std::string& out) {
        ExportRequest r;
        if (auto error = exportRequestFor(folder.string(), "site_MT20240315-142501", format, minor,
                                          (folder / out).string(), PathExport::None, r)) {
            ADD_FAILURE() << *error;
        }
        writeFile(r.pointFile, recordBytes(records));
        r.appVersion = "0.2.4";
        // A fixed time makes the header's date predictable: 31 + 29 + 15 = 75, as 2024 is a leap
        // year.
        r.createdUnixMs = 1710512701000;  // 15 March 2024: day 75
        return r;
    }
    // Files in the export folder other than the record folders.
    std::vector<std::string> exports() const {
        // Does not go into subfolders, so the record files are left out while a temporary file
        // beside the export is seen. Sorted because the iterator gives no fixed order.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) {
            if (e.is_regular_file()) names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// Each point can be told from its neighbours: red, green and blue hold the low, middle and high
// byte of the index, and the fourth byte counts down. Point 300 gets 44, 1, 0 and 211. A lost,
// doubled or swapped point therefore shows in the comparison.
std::vector<Record> manyPoints(size_t n) {
    std::vector<Record> out;
    for (size_t i = 0; i < n; ++i) {
        const float f = static_cast<float>(i);
        out.push_back({f * 0.001f, -f * 0.002f, 3.0f + f * 1e-4f, uint8_t(i), uint8_t(i >> 8),
                       uint8_t(i >> 16), uint8_t(255 - i % 256)});
    }
    return out;
}

TEST_F(RunExportTest, EveryFormatGivesBackThePointsTheirColoursAndExactHeaders) {
    struct Case {
        const char* name;
        std::vector<Record> records;
        size_t skipped = 0;
        unsigned threads = 0;
    };
    // The cases go from no points at all to 200,000 points, 4,000,000 bytes of records. With three
    // threads the order must still be that of the records, because the points are compared by
    // index.
    const std::vector<Case> cases = {
        {"empty run", {}},
        {"one point", {{1.25f, -0.5f, 2.0f, 10, 20, 30, 40}}},
        {"colours 0 and 255",
         {{0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 255, 255, 255, 255}, {2, 2, 2, 0, 255, 0, 255}}},
        // At 5 km a float steps by 0.49 mm; LAS must keep every point within half a millimetre.
        {"5 km from the origin",
         {{5000.123f, 12.345f, -4999.877f, 1, 2, 3, 4},
          {5000.124f, 12.346f, -4999.876f, 5, 6, 7, 8},
          {5003.5f, 10.0f, -4990.25f, 9, 10, 11, 12}}},
        {"coordinates that are not finite are left out",
         {{1, 2, 3, 1, 1, 1, 1},
          {NaN, 0, 0, 2, 2, 2, 2},
          {0, Inf, 0, 3, 3, 3, 3},
          {4, 5, 6, 4, 4, 4, 4}},
         2},
        {"several chunks on three threads", manyPoints(200'000), 0, 3},
    };
    for (const Case& c : cases) {
        // The expected points, worked out apart from the exporter: a record with any coordinate
        // that is not finite drops out, and the others keep their order.
        std::vector<Record> kept;
        for (const Record& p : c.records) {
            if (std::isfinite(p.x) && std::isfinite(p.up) && std::isfinite(p.depth)) {
                kept.push_back(p);
            }
        }
        for (const auto& [format, minor, file] : {std::tuple{ExportFormat::Ply, 2, "run.ply"},
                                                  std::tuple{ExportFormat::Las, 2, "run12.las"},
                                                  std::tuple{ExportFormat::Las, 4, "run14.las"}}) {
            SCOPED_TRACE(std::string(c.name) + " as " + file);
            ExportRequest r = request(c.records, format, minor, file);
            r.threads = c.threads;
            // Progress must grow with every call and end at the number of records. For the empty
            // run this means no call at all, as one with 0 done would already fail.
            uint64_t lastProgress = 0;
            const ExportResult result = exportRun(r, [&](const ExportProgress& p) {
                EXPECT_GT(p.recordsDone, lastProgress);
                EXPECT_EQ(p.recordsTotal, c.records.size());
                lastProgress = p.recordsDone;
                return true;
            });
            ASSERT_EQ(result.error, std::nullopt) << *result.error;
            EXPECT_EQ(lastProgress, c.records.size());
            EXPECT_EQ(result.records, c.records.size());
            // Records are either exported or skipped: in the case with NaN and infinity, 4 records
            // give 2 points and 2 skipped.
            EXPECT_EQ(result.points, kept.size());
            EXPECT_EQ(result.skipped, c.skipped);
            const std::string bytes = readFile(folder / file);

            std::vector<ReadPoint> points;
            if (format == ExportFormat::Ply) {
                std::string header;
                points = readPly(bytes, header);
                EXPECT_NE(header.find("format binary_little_endian 1.0\n"), std::string::npos);
                EXPECT_NE(header.find("comment run site_MT20240315-142501\n"), std::string::npos);
                EXPECT_NE(header.find("comment exported by tervalo 0.2.4\n"), std::string::npos);
                EXPECT_NE(header.find("element vertex " + std::to_string(kept.size()) + "\n"),
                          std::string::npos);
                EXPECT_NE(header.find("property uchar blue\nproperty uchar intensity\n"),
                          std::string::npos);
            } else {
                points = readLas(bytes);
                const bool v14 = minor == 4;
                EXPECT_EQ(bytes.substr(0, 4), "LASF");
                EXPECT_EQ(at<uint8_t>(bytes, 24), 1);
                EXPECT_EQ(at<uint8_t>(bytes, 25), minor);
                EXPECT_EQ(at<uint16_t>(bytes, 90), 75);  // day of the year
                EXPECT_EQ(at<uint16_t>(bytes, 92), 2024);
                EXPECT_EQ(at<uint16_t>(bytes, 94), v14 ? 375 : 227);
                // LAS 1.4 says (global encoding bit 4) that its CRS is WKT, so it carries one:
                // the scanner's own frame as a local engineering CRS.
                const std::string wkt = georef::localFrameWkt() + std::string(1, '\0');
                // The size in bytes of what stands between header and points: a record header of
                // 54 bytes plus the WKT with its closing zero byte. LAS 1.2 has nothing there, so
                // its points start right at 227.
                const size_t records = v14 ? 54 + wkt.size() : 0;
                EXPECT_EQ(at<uint16_t>(bytes, 6), v14 ? 16 : 0);
                EXPECT_EQ(at<uint32_t>(bytes, 96), (v14 ? 375u : 227u) + records);
                EXPECT_EQ(at<uint32_t>(bytes, 100), v14 ? 1u : 0u);
                if (v14) {
                    // The length is given because the name fills 16 bytes including its zero byte,
                    // at which a plain literal would end.
                    EXPECT_EQ(bytes.substr(377, 16), std::string("LASF_Projection\0", 16));
                    EXPECT_EQ(at<uint16_t>(bytes, 393), 2112);
                    EXPECT_EQ(at<uint16_t>(bytes, 395), wkt.size());
                    EXPECT_EQ(bytes.substr(375 + 54, wkt.size()), wkt);
                }
                EXPECT_EQ(at<uint8_t>(bytes, 104), v14 ? 7 : 2);
                EXPECT_EQ(at<uint16_t>(bytes, 105), v14 ? 36 : 26);
                // Point formats 6 and up keep the legacy counts at zero.
                const uint32_t legacy = v14 ? 0 : static_cast<uint32_t>(kept.size());
                EXPECT_EQ(at<uint32_t>(bytes, 107), legacy);
                // Both counts are equal because every point is the only return of its pulse, so
                // the number of first returns is the number of points.
                EXPECT_EQ(at<uint32_t>(bytes, 111), legacy);
                if (v14) {
                    EXPECT_EQ(at<uint64_t>(bytes, 247), kept.size());
                    EXPECT_EQ(at<uint64_t>(bytes, 255), kept.size());
                }
                // Leaves no room for anything after the last point. One point in LAS 1.2 gives 227
                // + 26 = 253 bytes.
                EXPECT_EQ(bytes.size(),
                          (v14 ? 375 : 227) + records + kept.size() * (v14 ? 36 : 26));
                for (int i = 0; i < 3; ++i) EXPECT_EQ(at<double>(bytes, 131 + 8 * i), LasScale);
                // The header's bounds are the extremes of the points as read, exactly.
                if (!points.empty()) {
                    // Taken from the decoded points, not from the input floats, which may lie up
                    // to half a millimetre away. Header and reader can then agree to the last bit.
                    double lo[3], hi[3];
                    for (int i = 0; i < 3; ++i) lo[i] = INFINITY, hi[i] = -INFINITY;
                    for (const ReadPoint& p : points) {
                        const double v[3] = {p.x, p.y, p.z};
                        for (int i = 0; i < 3; ++i) {
                            lo[i] = std::min(lo[i], v[i]), hi[i] = std::max(hi[i], v[i]);
                        }
                    }
                    // For each axis the header stores the maximum before the minimum, so both step
                    // by 16 bytes.
                    for (int i = 0; i < 3; ++i) {
                        EXPECT_EQ(at<double>(bytes, 179 + 16 * i), hi[i]) << "max of axis " << i;
                        EXPECT_EQ(at<double>(bytes, 187 + 16 * i), lo[i]) << "min of axis " << i;
                        // The offset sits at the minimum corner, on a whole millimetre.
                        const double offset = at<double>(bytes, 155 + 8 * i);
                        // The offset lies at the minimum or less than a millimetre below it. The
                        // 1e-9 allows for the rounding of the doubles.
                        EXPECT_LE(offset, lo[i] + 1e-9);
                        EXPECT_GE(offset, lo[i] - 0.001 - 1e-9);
                    }
                    EXPECT_EQ(result.bounds.minX, lo[0]);
                    EXPECT_EQ(result.bounds.maxZ, hi[2]);
                }
            }
            // Must hold before the loop, which uses one index for both lists.
            ASSERT_EQ(points.size(), kept.size());
            // Millimetres: half a step of the 1 mm grid, plus the doubles' rounding.
            const double tolerance = format == ExportFormat::Ply ? 0.0 : 0.0005 + 1e-9;
            // Stops at the first point that differs, since one shift would otherwise report up to
            // 200,000 points.
            for (size_t i = 0; i < kept.size(); ++i) {
                const Scanner s = scannerOf(kept[i]);
                const ReadPoint& p = points[i];
                if (std::abs(p.x - s.x) > tolerance || std::abs(p.y - s.y) > tolerance ||
                    std::abs(p.z - s.z) > tolerance) {
                    ADD_FAILURE() << "point " << i << " reads (" << p.x << ", " << p.y << ", "
                                  << p.z << ") for (" << s.x << ", " << s.y << ", " << s.z << ")";
                    break;
                }
                const uint8_t colour[4] = {kept[i].r, kept[i].g, kept[i].b, kept[i].a};
                if (std::memcmp(p.colour, colour, 4) != 0) {
                    ADD_FAILURE() << "point " << i << " has other colour bytes";
                    break;
                }
            }
            EXPECT_EQ(exports(), std::vector<std::string>{file}) << "no temporary file is left";
            // The next format starts with no export in the folder; the listing above expects
            // exactly one file.
            fs::remove(folder / file);
        }
    }
}

TEST_F(RunExportTest, ThePathGoesBesideInTheScannersFrame) {
    // The pose (1, 2, 3) with rotation (0.1, 0.2, 0.3, 0.9) and label 42 is recorded in the
    // viewer's frame as 1, 3, 2 and -0.1, -0.2, -0.3, 0.9 (rotation stored x, z, y, w).
    auto pathRecord = [](uint32_t label, std::vector<float> values) {
        // A path record has 32 bytes: the label and seven floats. The vector must hold exactly
        // seven, as 28 bytes are copied whatever its size.
        std::string out(reinterpret_cast<const char*>(&label), 4);
        out.append(reinterpret_cast<const char*>(values.data()), 28);
        return out;
    };
    // Of this, two poses must come out. The third has a NaN coordinate, and the four bytes at the
    // end are too short for a record.
    const std::string path = pathRecord(42, {1, 3, 2, -0.1f, -0.2f, -0.3f, 0.9f}) +
                             pathRecord(43, {1.5f, 3, 2.25f, 0, 0, 0, 1}) +
                             pathRecord(44, {NaN, 0, 0, 0, 0, 0, 1}) + "tail";
    for (const auto& [kind, file, pathFile] :
         {std::tuple{PathExport::Csv, "run.las", "run-path.csv"},
          std::tuple{PathExport::PlyPolyline, "run.ply", "run-path.ply"}}) {
        SCOPED_TRACE(pathFile);
        const ExportFormat format = kind == PathExport::Csv ? ExportFormat::Las : ExportFormat::Ply;
        ExportRequest r = request({{1, 2, 3, 4, 5, 6, 7}}, format, 2, file);
        // Fills the request a second time, now without a path kind, so that the default for the
        // format is chosen. The first call asked for no path but has put the point file in place.
        ASSERT_EQ(exportRequestFor(folder.string(), r.runName, format, 2, (folder / file).string(),
                                   std::nullopt, r),
                  std::nullopt);
        EXPECT_EQ(r.pathExport, kind) << "the default for the format";
        EXPECT_EQ(r.pathOutFile, (folder / pathFile).string());
        writeFile(r.pathFile, path);
        const ExportResult result = exportRun(r);
        ASSERT_EQ(result.error, std::nullopt) << *result.error;
        EXPECT_TRUE(result.pathWritten);
        EXPECT_EQ(result.poses, 2u);
        const std::string bytes = readFile(r.pathOutFile);
        if (kind == PathExport::Csv) {
            // The second and third coordinates have changed places, and the first three rotation
            // values have changed sign. The zeros of the second pose must print as 0, not -0, in
            // spite of that change.
            EXPECT_EQ(bytes,
                      "label,x,y,z,qx,qy,qz,qw\n"
                      "42,1,2,3,0.1,0.2,0.3,0.9\n"
                      "43,1.5,2.25,3,0,0,0,1\n");
        } else {
            const size_t end = bytes.find("end_header\n") + 11;
            const std::string header = bytes.substr(0, end);
            EXPECT_NE(header.find("element vertex 2\n"), std::string::npos);
            EXPECT_NE(header.find("element edge 1\nproperty int vertex1\nproperty int vertex2\n"),
                      std::string::npos);
            // Two vertices of 12 bytes and one edge of 8. A polyline has one edge fewer than it
            // has poses.
            ASSERT_EQ(bytes.size(), end + 2 * 12 + 8);
            const float second[3] = {at<float>(bytes, end + 12), at<float>(bytes, end + 16),
                                     at<float>(bytes, end + 20)};
            EXPECT_EQ(second[0], 1.5f);
            EXPECT_EQ(second[1], 2.25f);
            EXPECT_EQ(second[2], 3.0f);
            // The edge names its vertices by index from 0, so it joins the first pose to the
            // second.
            EXPECT_EQ(at<int32_t>(bytes, end + 24), 0);
            EXPECT_EQ(at<int32_t>(bytes, end + 28), 1);
        }
        fs::remove(folder / file);
        fs::remove(r.pathOutFile);
    }
}

TEST_F(RunExportTest, APlyHeaderIsAsciiWithTheRunNameEscapedAndThePointsRightAfterIt) {
    // Readers that count the header in characters would start the points inside it.
    const std::string run = "\xE6\xB5\x8B\xE9\x87\x8F\xF0\x9F\x98\x80_MT20240315-142501";
    // Characters are written as UTF-16 units: the three-byte ones as one escape each, the
    // four-byte one as the pair d83d and de00.
    const std::string escaped = "\\u6d4b\\u91cf\\ud83d\\ude00_MT20240315-142501";
    ExportRequest r;
    ASSERT_EQ(exportRequestFor(folder.string(), run, ExportFormat::Ply, 2,
                               (folder / "run.ply").string(), std::nullopt, r),
              std::nullopt);
    writeFile(r.pointFile, recordBytes({{1.5f, 2.5f, 3.5f, 1, 2, 3, 4}}));
    // The label can be given as a float here because 0 has the same bits as a float and as an
    // integer.
    const float pose[8] = {0, 4.5f, 5.5f, 6.5f, 0, 0, 0, 1};  // label 0, then x, up, depth
    writeFile(r.pathFile, std::string(reinterpret_cast<const char*>(pose), sizeof pose));
    r.appVersion = "0.2.4";
    const ExportResult result = exportRun(r);
    ASSERT_EQ(result.error, std::nullopt) << *result.error;
    for (const auto& [file, comment, first] :
         {std::tuple{r.outFile, "comment run " + escaped + "\n", Scanner{1.5f, 3.5f, 2.5f}},
          std::tuple{r.pathOutFile, "comment path of run " + escaped + "\n",
                     Scanner{4.5f, 6.5f, 5.5f}}}) {
        SCOPED_TRACE(file);
        const std::string bytes = readFile(file);
        const size_t end = bytes.find("end_header\n") + 11;
        // The 11 has already been added, so a missing end_header shows as npos + 11, which wraps
        // round to 10.
        ASSERT_NE(end, std::string::npos + 11);
        const std::string header = bytes.substr(0, end);
        // The cast is needed where char is signed: there a byte of 0x80 or more would be negative,
        // and so pass as less than 0x80.
        EXPECT_TRUE(std::all_of(header.begin(), header.end(), [](char c) {
            return static_cast<uint8_t>(c) < 0x80;
        })) << header;
        EXPECT_NE(header.find(comment), std::string::npos) << header;
        ASSERT_GE(bytes.size(), end + 12);
        // The first coordinate must sit right at the end of the header, in scanner order: the
        // recorded pose (4.5, 5.5, 6.5) reads as (4.5, 6.5, 5.5).
        EXPECT_EQ(at<float>(bytes, end), first.x);
        EXPECT_EQ(at<float>(bytes, end + 4), first.y);
        EXPECT_EQ(at<float>(bytes, end + 8), first.z);
    }
}

TEST_F(RunExportTest, EveryFormatStatesTheSameBoundsAndCountsThePosesLeftOut) {
    // Coordinates of -0 and just below 0: PLY's bounds are these floats, LAS's the millimetres.
    const std::vector<Record> points = {{-0.0001f, -0.0f, 0.0002f, 1, 2, 3, 4},
                                        {0.25f, 1.0f, -0.0f, 5, 6, 7, 8}};
    // Just x varies, so a value that is not finite there is what leaves the pose out.
    const auto pose = [](float x) {
        const float values[8] = {0, x, 1, 2, 0, 0, 0, 1};  // label 0, then x, up, depth, rotation
        return std::string(reinterpret_cast<const char*>(values), sizeof values);
    };
    for (const auto& [format, minor, file] : {std::tuple{ExportFormat::Ply, 2, "run.ply"},
                                              std::tuple{ExportFormat::Las, 2, "run12.las"},
                                              std::tuple{ExportFormat::Las, 4, "run14.las"}}) {
        SCOPED_TRACE(file);
        ExportRequest r;
        ASSERT_EQ(exportRequestFor(folder.string(), "site_MT20240315-142501", format, minor,
                                   (folder / file).string(), std::nullopt, r),
                  std::nullopt);
        writeFile(r.pointFile, recordBytes(points));
        // Good and bad poses alternate, so an export that stopped at the first bad one would count
        // 1 instead of 2.
        writeFile(r.pathFile, pose(1) + pose(NaN) + pose(2) + pose(Inf));
        const ExportResult result = exportRun(r);
        ASSERT_EQ(result.error, std::nullopt) << *result.error;
        EXPECT_EQ(result.poses, 2u);
        EXPECT_EQ(result.posesSkipped, 2u);
        // In the scanner's frame the points are (-0.0001, 0.0002, -0) and (0.25, -0, 1). Rounded
        // to millimetres, the minimum of x is a negative zero, and it must print as 0.000 without
        // a sign in all three formats.
        EXPECT_EQ(boundsJson(result.bounds),
                  R"({"min":[0.000,0.000,0.000],"max":[0.250,0.000,1.000]})");
    }
}

TEST_F(RunExportTest, AFailedExportLeavesNoFileUnderTheFinalNameAndSaysWhy) {
    // Kept so that the limit can be put back right after the export, before the checks and the
    // next case write files of their own.
    rlimit unlimited{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    // As PLY these make 70,000 x 16 = 1,120,000 bytes, far past the limit of 100,000 set below, so
    // the write fails midway.
    const std::vector<Record> points = manyPoints(70'000);
    struct Case {
        const char* name;
        std::string out;  // relative to the folder
        // Gets the request because some cases change or remove the run's own point file, whose
        // name is known just from there.
        std::function<void(ExportRequest&)> arrange;
        std::string errorStart;
    };
    const std::vector<Case> cases = {
        {"full disk", "run.ply",
         [](ExportRequest&) {
             // Without this the signal for too large a file would end the test program instead of
             // making the write fail. The limit is set after request() has written the 1,400,000
             // bytes of records, which would not fit either.
             std::signal(SIGXFSZ, SIG_IGN);
             const rlimit limit{100'000, RLIM_INFINITY};
             ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
         },
         "cannot write " + (folder / "run.ply").string() + ": File too large"},
        {"folder that is a file", "not-a-folder/run.ply",
         [&](ExportRequest&) { writeFile(folder / "not-a-folder", "x"); },
         "cannot create " + (folder / "not-a-folder/run.ply").string() + ": Not a directory"},
        {"missing folder", "missing/run.las", [](ExportRequest&) {},
         "cannot create " + (folder / "missing/run.las").string() + ": No such file or directory"},
        {"no point file", "run.ply", [](ExportRequest& r) { fs::remove(r.pointFile); },
         "cannot read the points of run site_MT20240315-142501"},
        {"over the record file itself", "record/site_MT20240315-142501", [](ExportRequest&) {},
         "the export would replace the run's own record file"},
        {"LAS cannot hold the run's span", "run.las",
         [](ExportRequest& r) {
             // With the offset at the minimum, the far point needs 3,000,000,000 steps of a
             // millimetre, while a signed 32-bit integer ends at 2,147,483,647.
             writeFile(r.pointFile,
                       recordBytes({{-1.5e6f, 0, 0, 0, 0, 0, 0}, {1.5e6f, 0, 0, 0, 0, 0, 0}}));
         },
         "the run spans 3000000.000000 m along x in the scanner's frame, more than LAS holds in "
         "millimetres"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool las = c.out.ends_with(".las");
        ExportRequest r = request(points, las ? ExportFormat::Las : ExportFormat::Ply, 4, c.out);
        // What was there under the final name stays as it was.
        const bool previous = fs::is_directory(fs::path(r.outFile).parent_path());
        // Puts an older export in the way wherever the folder exists. In the record file's case
        // the file is already there and must keep its records.
        if (previous && !fs::exists(r.outFile)) writeFile(r.outFile, "the previous export");
        const std::string before = previous ? readFile(r.outFile) : "";
        // Goes into subfolders too, so a temporary file is noticed wherever it was made.
        const auto listing = [&] {
            std::vector<std::string> names;
            for (const auto& e : fs::recursive_directory_iterator(folder)) {
                names.push_back(e.path().string());
            }
            std::sort(names.begin(), names.end());
            return names;
        };
        c.arrange(r);
        // Taken after arrange, which itself adds or removes files in some cases.
        const auto filesBefore = listing();
        const ExportResult result = exportRun(r);
        ::setrlimit(RLIMIT_FSIZE, &unlimited);
        ASSERT_TRUE(result.error.has_value());
        // Tests for a prefix; a case may give just the start of its message.
        EXPECT_EQ(result.error->rfind(c.errorStart, 0), 0u) << *result.error;
        EXPECT_EQ(listing(), filesBefore) << "no temporary file stays";
        if (previous) {
            EXPECT_EQ(readFile(r.outFile), before);
        }
        std::error_code ignored;
        // The error code keeps this from throwing when the parent is missing or is a file.
        fs::remove(r.outFile, ignored);
        fs::remove(folder / "not-a-folder");
    }
}

TEST_F(RunExportTest, NoExportGoesIntoTheDataFoldersOwnFoldersOrOverWhatIsNotARegularFile) {
    // The data folder is `folder`; the run's path goes beside the points as NAME-path.ply.
    struct Case {
        const char* name;
        std::string out;  // relative to the folder
        std::function<void()> arrange;
        std::string error;         // after the target's path; empty: the export is written
        std::string written = {};  // the points' file, relative to the folder, when written
    };
    const std::string run = "site_MT20240315-142501";
    // The endings that several of the messages share; the cases put the reason in front.
    const std::string own = ", which the app writes: export elsewhere";
    const std::string notRegular = ": an export takes a new name or replaces a regular file";
    // The cases with an error come first, then three that are written. A link to Log must count as
    // Log itself, so the folder has to be judged after following links. The target is judged
    // without following them: even a link that leads nowhere is refused, also when it bears the
    // path's name and the points' name is free.
    const std::vector<Case> cases = {
        {"another run's record file", "record/other_MT20240315-142502",
         [&] { writeFile(folder / "record/other_MT20240315-142502", "another run"); },
         " is inside the app data folder's own folder record" + own},
        {"the project list", "Json/data.json", [&] { writeFile(folder / "Json/data.json", "[]"); },
         " is inside the app data folder's own folder Json" + own},
        {"a new name among the thumbnails", "sceenshot/scan.ply",
         [&] { fs::create_directories(folder / "sceenshot"); },
         " is inside the app data folder's own folder sceenshot" + own},
        {"a link to the logs' folder", "logs/scan.ply",
         [&] {
             fs::create_directories(folder / "Log");
             fs::create_directory_symlink(folder / "Log", folder / "logs");
         },
         " is inside the app data folder's own folder Log" + own},
        {"the settings", "settings.ini", [&] { writeFile(folder / "settings.ini", "[a]"); },
         " is the app data folder's own settings.ini" + own},
        {"a symbolic link", "link.ply",
         [&] {
             writeFile(folder / "elsewhere.ply", "kept");
             fs::create_symlink(folder / "elsewhere.ply", folder / "link.ply");
         },
         " is a symbolic link" + notRegular},
        {"a FIFO", "fifo.ply", [&] { ASSERT_EQ(::mkfifo((folder / "fifo.ply").c_str(), 0600), 0); },
         " is a FIFO" + notRegular},
        {"the path's name is a symbolic link", "run.ply",
         [&] { fs::create_symlink(folder / "nowhere", folder / "run-path.ply"); },
         " is a symbolic link" + notRegular},
        {"a folder", "exports", [&] { fs::create_directories(folder / "exports"); }, "",
         "exports/" + run + ".ply"},
        {"a new name", "new.ply", [] {}, "", "new.ply"},
        {"an existing regular file", "old.ply", [&] { writeFile(folder / "old.ply", "old"); }, "",
         "old.ply"},
    };
    // One line for each entry, with its path, its type and the bytes of a regular file, so an
    // overwritten file or a link replaced by a file is noticed.
    const auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(folder)) {
            // Other kinds are not opened: reading the FIFO would wait for a writer that does not
            // come.
            const std::string bytes = e.is_regular_file() ? readFile(e.path()) : "";
            names.push_back(e.path().string() + " " +
                            std::to_string(int(e.symlink_status().type())) + " " + bytes);
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases use names that would get in each other's way, such as run-path.ply, so each
        // starts from an empty folder.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Comes before the request is built, because a target that is an existing folder gets the
        // run's name added, as in the case "a folder".
        c.arrange();
        ExportRequest r;
        ASSERT_EQ(exportRequestFor(folder.string(), run, ExportFormat::Ply, 2,
                                   (folder / c.out).string(), std::nullopt, r),
                  std::nullopt);
        writeFile(r.pointFile, recordBytes({{1, 2, 3, 4, 5, 6, 7}}));
        // One path record: label 0 and seven floats of 0. It makes the export write a path file as
        // well, so both targets are put to the test.
        writeFile(r.pathFile, std::string(32, '\0'));
        const auto before = listing();
        const ExportResult result = exportRun(r);
        if (c.error.empty()) {
            ASSERT_EQ(result.error, std::nullopt) << *result.error;
            EXPECT_EQ(r.outFile, (folder / c.written).string());
            // symlink_status looks at the entry itself, where status would follow a link and
            // report what it points to.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(r.outFile)));
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(r.pathOutFile)));
            EXPECT_EQ(readFile(r.outFile).substr(0, 4), "ply\n");
            continue;
        }
        // A plain branch instead of ASSERT lets the remaining cases run after one that wrongly
        // succeeds.
        if (!result.error) {
            ADD_FAILURE() << "exported to " << r.outFile;
            continue;
        }
        // Just the case with run.ply is refused for its path file, so the message there must name
        // that file.
        const std::string target =
            fs::path(c.out).filename() == "run.ply" ? r.pathOutFile : r.outFile;
        EXPECT_EQ(*result.error, target + c.error);
        EXPECT_EQ(listing(), before) << "nothing is written or replaced";
    }
    // The guarded names hold the folders that the files' own paths name.
    const RunPaths paths = runPaths(run);
    for (const std::string& path :
         {paths.mobileSavePath, paths.mobilePathSavePath, paths.mobileCSVPath,
          std::string(ProjectListPath), thumbnailPath("", run)}) {
        // relative_path drops a leading slash, which would otherwise be the first component. A new
        // folder for the app's own files has to be added to DataFolderOwnNames, or exports could
        // go into it; this loop checks the paths listed above.
        const std::string first = fs::path(path).relative_path().begin()->string();
        EXPECT_NE(std::find(std::begin(DataFolderOwnNames), std::end(DataFolderOwnNames), first),
                  std::end(DataFolderOwnNames))
            << path;
    }
}

TEST_F(RunExportTest, ACancelledExportLeavesNothing) {
    ExportRequest r = request(manyPoints(300'000), ExportFormat::Las, 2, "run.las");
    int calls = 0;
    // Says yes to the first call and no to the second. The count of 2 below shows that the run was
    // long enough for a second call and that none came after the refusal.
    const ExportResult result = exportRun(r, [&](const ExportProgress&) { return ++calls < 2; });
    EXPECT_EQ(result.error, "the export was cancelled");
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(exports(), std::vector<std::string>{});
}

TEST(RunExportRequest, NamesTheFilesAfterTheRun) {
    ExportRequest r;
    ASSERT_EQ(exportRequestFor("/data", "MT1", ExportFormat::Las, 4, "", std::nullopt, r),
              std::nullopt);
    EXPECT_EQ(r.pointFile, "/data/record/MT1");
    EXPECT_EQ(r.pathFile, "/data/pathRecord/MT1");
    // With no target the name has no folder, so the export goes to the current one.
    EXPECT_EQ(r.outFile, "MT1.las");
    EXPECT_EQ(r.pathOutFile, "MT1-path.csv");
    ASSERT_EQ(exportRequestFor("/data", "MT1", ExportFormat::Ply, 2, "out/scan.v2.ply",
                               PathExport::None, r),
              std::nullopt);
    EXPECT_EQ(r.outFile, "out/scan.v2.ply");
    // The same request is used again, so this also shows that the path name left by the call
    // before is cleared. The points' name above keeps both of its dots.
    EXPECT_EQ(r.pathOutFile, "");
    // A folder gets the run's own name inside it.
    const std::string folder = fs::temp_directory_path().string();
    // One is a folder that exists on disk; the other is told to be one by its closing slash.
    for (const std::string& out : {folder, std::string("exports/")}) {
        ASSERT_EQ(exportRequestFor("/data", "MT1", ExportFormat::Ply, 2, out, std::nullopt, r),
                  std::nullopt);
        EXPECT_EQ(r.outFile, (fs::path(out) / "MT1.ply").string());
        EXPECT_EQ(r.pathOutFile, (fs::path(out) / "MT1-path.ply").string());
    }
    // The run name becomes part of the input paths, so a separator in it could lead out of the
    // record folder. It is refused before any file is touched.
    EXPECT_EQ(exportRequestFor("/data", "../etc", ExportFormat::Ply, 2, "", std::nullopt, r),
              "bad run name: the name holds a / or \\");
}

}  // namespace
}  // namespace tervalo::files
