#include "cloud_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <tuple>

#include "cloud_player.hpp"
#include "random.hpp"
#include "sim_test_support.hpp"
#include "temp_dir.hpp"

namespace tervalo::sim {
namespace {

using net::ScannerPoint;

// Builds file contents: header text and little-endian binary values.
struct Bytes {
    std::string data;
    Bytes& text(std::string_view s) {
        data += s;
        return *this;
    }
    template <typename T>
    Bytes& put(T value) {
        // The type of the argument decides how many bytes are added: 0.5 adds eight, 0.5f four and
        // a uint8_t one. A literal of the wrong type would shift everything after it.
        char raw[sizeof value];
        std::memcpy(raw, &value, sizeof value);
        data.append(raw, sizeof value);
        return *this;
    }
};

// A packed PCD rgb as the float text writers put in ascii files.
std::string packedRgbText(uint8_t r, uint8_t g, uint8_t b) {
    const uint32_t packed = (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
    char buf[32];
    // Nine significant digits bring a float back bit for bit, which is needed because the bits are
    // the colour. For 0, 128, 255 they are 0x000080ff, a subnormal float that must not be rounded
    // to zero.
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(std::bit_cast<float>(packed)));
    return buf;
}

// The middle record has nan coordinates and must be dropped, so three records give two points.
// Intensity ends up in alpha: 0.5 * 255 = 127.5 becomes 128, and 1.0 becomes 255.
std::string pcdAscii() {
    return "# .PCD v0.7\nVERSION 0.7\nFIELDS x y z rgb intensity\nSIZE 4 4 4 4 4\n"
           "TYPE F F F F F\nCOUNT 1 1 1 1 1\nWIDTH 3\nHEIGHT 1\nVIEWPOINT 0 0 0 1 0 0 0\n"
           "POINTS 3\nDATA ascii\n1 2 3 " +
           packedRgbText(255, 0, 0) + " 0.5\nnan nan nan " + packedRgbText(1, 2, 3) +
           " 0.2\n4 5 6 " + packedRgbText(0, 128, 255) + " 1.0\n";
}

// A three-float normal to skip and a packed rgba as uint; no POINTS, so WIDTH x HEIGHT counts.
std::string pcdBinary(int records = 2, std::string_view points = "") {
    // The records argument sets how many records really follow, while points can add a POINTS line
    // that claims another number. One record under "POINTS 2" makes the truncated case.
    Bytes b;
    b.text(
         "VERSION .7\nFIELDS x y z normal rgba\nSIZE 4 4 4 4 4\nTYPE F F F F U\n"
         "COUNT 1 1 1 3 1\nWIDTH 2\nHEIGHT 1\n")
        .text(points)
        .text("DATA binary\n");
    const float xyz[2][3] = {{1.5f, -2, 0.25f}, {10, 20, 30}};
    // Alpha sits in the top byte, then red, green and blue: 0x80102030 reads as 16, 32, 48 with
    // alpha 128. The second value is white with alpha 0, which must stay 0.
    const uint32_t rgba[2] = {0x80102030u, 0x00ffffffu};
    for (int i = 0; i < records; ++i) {
        // The order and widths must follow the header: three coordinates, three floats for the
        // normal, then the colour, 28 bytes a record.
        b.put(xyz[i][0]).put(xyz[i][1]).put(xyz[i][2]).put(0.0f).put(0.0f).put(1.0f).put(rgba[i]);
    }
    return b.data;
}

// Two vertex lines are written whatever the header claims. With three claimed, the face line is
// left out too, so the file really ends after the second vertex.
std::string plyAscii(int vertices = 2) {
    return "ply\nformat ascii 1.0\ncomment made by hand\nelement vertex " +
           std::to_string(vertices) +
           "\nproperty float x\nproperty float y\nproperty float z\nproperty uchar red\n"
           "property uchar green\nproperty uchar blue\nproperty float intensity\n"
           "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
           "0 0 0 10 20 30 100\n1 1 1 40 50 60 200\n" +
           (vertices == 2 ? "3 0 1 1\n" : "");
}

// Double coordinates, alpha, and a list element before the vertices that must be skipped.
std::string plyBinary(std::string_view format = "binary_little_endian") {
    Bytes b;
    b.text("ply\nformat ")
        .text(format)
        .text(
            " 1.0\nelement info 1\n"
            "property list uchar float values\nelement vertex 2\nproperty double x\n"
            "property double y\nproperty double z\nproperty uchar red\nproperty uchar green\n"
            "property uchar blue\nproperty uchar alpha\nend_header\n");
    // The list has its length in front: a byte holding 2, then two floats. A reader has to use
    // that length to skip these nine bytes and find the first vertex.
    b.put(uint8_t{2}).put(7.0f).put(8.0f);
    b.put(0.5).put(1.5).put(2.5).put(uint8_t{1}).put(uint8_t{2}).put(uint8_t{3}).put(uint8_t{4});
    b.put(-1.0).put(-2.0).put(-3.0);
    // The loop variable is a uint8_t so that put() adds one byte for each colour value, not four.
    for (const uint8_t c : {250, 251, 252, 253}) b.put(c);
    return b.data;
}

// An ascii PCD of one point: x y z and one more field of a type, its value as written; x
// written as given.
std::string pcdOneValue(std::string_view field, std::string_view type, std::string_view value,
                        std::string_view x = "1") {
    return "FIELDS x y z " + std::string(field) + "\nSIZE 4 4 4 4\nTYPE F F F " +
           std::string(type) + "\nPOINTS 1\nDATA ascii\n" + std::string(x) + " 2 3 " +
           std::string(value) + "\n";
}

// An ascii PLY whose face element, before the vertices, is one line as written; the vertex's
// red value as written.
std::string plyWithList(std::string_view countType, std::string_view face,
                        std::string_view red = "7") {
    return "ply\nformat ascii 1.0\nelement face 1\nproperty list " + std::string(countType) +
           " int vertex_indices\nelement vertex 1\nproperty float x\nproperty float y\n"
           "property float z\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n"
           "end_header\n" +
           std::string(face) + "\n1 2 3 " + std::string(red) + " 0 0\n";
}

// A binary PLY of one vertex with double coordinates, x as given.
std::string plyBinaryDouble(double x) {
    Bytes b;
    b.text(
        "ply\nformat binary_little_endian 1.0\nelement vertex 1\nproperty double x\n"
        "property double y\nproperty double z\nend_header\n");
    b.put(x).put(2.0).put(3.0);
    return b.data;
}

struct LoadCase {
    const char* name;
    std::string file;
    std::string contents;
    std::vector<ScannerPoint> expected;  // empty: the load must fail
    std::string error = {};              // part of the message when it fails
};

// Test listings name the case, not its bytes.
void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.name; }

std::vector<LoadCase> loadCases() {
    return {
        {"PcdAscii", "a.pcd", pcdAscii(), {{1, 2, 3, 255, 0, 0, 128}, {4, 5, 6, 0, 128, 255, 255}}},
        {"PcdBinary",
         "b.pcd",
         pcdBinary(),
         {{1.5f, -2, 0.25f, 16, 32, 48, 128}, {10, 20, 30, 255, 255, 255, 0}}},
        {"PcdBinarySignedByteRgbKeepsItsBits",
         "s.pcd",
         Bytes{}
             .text("FIELDS x y z rgb\nSIZE 4 4 4 1\nTYPE F F F I\nPOINTS 1\nDATA binary\n")
             .put(1.0f)
             .put(2.0f)
             .put(3.0f)
             .put(int8_t{-1})
             .data,
         {{1, 2, 3, 0, 0, 255, 255}}},
        {"PlyAscii", "a.ply", plyAscii(), {{0, 0, 0, 10, 20, 30, 100}, {1, 1, 1, 40, 50, 60, 200}}},
        {"PlyBinary",
         "b.ply",
         plyBinary(),
         {{0.5f, 1.5f, 2.5f, 1, 2, 3, 4}, {-1, -2, -3, 250, 251, 252, 253}}},
        {"XyzUnitColours",
         "a.xyz",
         "# exported\n// comment\n\n2\n0 0 0 1 0.5 0\n1.5 2.5 3.5 0 0 1\n",
         {{0, 0, 0, 255, 128, 0, 255}, {1.5f, 2.5f, 3.5f, 0, 0, 255, 255}}},
        {"XyzByteColoursCommasCrlf",
         "b.txt",
         "1,2,3,10,20,30\r\n4;5;6;40;50;60\r\n",
         {{1, 2, 3, 10, 20, 30, 255}, {4, 5, 6, 40, 50, 60, 255}}},
        {"XyzWideIntensityIsScaled",
         "c.xyz",
         "1 2 3 1000\n4 5 6 2000\n",
         {{1, 2, 3, 128, 128, 128, 128}, {4, 5, 6, 255, 255, 255, 255}}},
        {"UnknownExtensionSniffed",
         "scan.dat",
         plyAscii(),
         {{0, 0, 0, 10, 20, 30, 100}, {1, 1, 1, 40, 50, 60, 200}}},
        {"PcdTruncated", "t.pcd", pcdBinary(1, "POINTS 2\n"), {}, "holds 1 of 2"},
        {"PcdHugeCount", "h.pcd", pcdBinary(1, "POINTS 1000000000000\n"), {}, "holds 1 of"},
        {"PcdNoZ",
         "z.pcd",
         "FIELDS x y\nSIZE 4 4\nTYPE F F\nPOINTS 1\nDATA ascii\n1 2\n",
         {},
         "x, y and z"},
        {"PcdCompressed",
         "c.pcd",
         "FIELDS x y z\nSIZE 4 4 4\nTYPE F F F\nPOINTS 1\nDATA binary_compressed\n",
         {},
         "not supported"},
        {"PlyBigEndian", "e.ply", plyBinary("binary_big_endian"), {}, "not supported"},
        {"PlyShort", "s.ply", plyAscii(3), {}, "ends after 2 of 3"},
        {"XyzNotANumber", "n.xyz", "1 2 3\n1 2 x\n", {}, "line 2: 'x' is not a number"},
        {"XyzColumnsChange", "m.xyz", "1 2 3\n1 2 3 4 5 6\n", {}, "line 2"},
        {"Empty", "e.xyz", "", {}, "no points"},
        {"Garbage", "g.pcd", std::string("\x01\x02\xff\x00\x7f", 5), {}, "unexpected header"},

        // Numbers out of range for what holds them are refused, not converted.
        {"PcdIntegerRgbBeyond32Bits", "r.pcd", pcdOneValue("rgb", "U", "4298190000"), {}, "range"},
        {"PcdNegativeUnsignedRgb", "n.pcd", pcdOneValue("rgb", "U", "-1"), {}, "range"},
        {"PcdFractionalIntegerRgb", "f.pcd", pcdOneValue("rgb", "U", "2.5"), {}, "range"},
        {"PcdCoordinateBeyondFloat", "x.pcd", pcdOneValue("w", "F", "0", "1e39"), {}, "range"},
        {"PcdFieldCountsOverflow",
         "o.pcd",
         "FIELDS x y z\nSIZE 1 1 1\nTYPE U U U\nCOUNT 18446744073709551615 1 1\nPOINTS 1\n"
         "DATA ascii\n1 2 3\n",
         {},
         "too large"},
        {"PcdWidthTimesHeightOverflows",
         "w.pcd",
         "FIELDS x y z\nSIZE 4 4 4\nTYPE F F F\nWIDTH 4294967297\nHEIGHT 4294967296\n"
         "DATA ascii\n1 2 3\n",
         {},
         "too large"},
        {"PlyListCountBeyond64Bits", "l.ply", plyWithList("uint", "1e21 0 0"), {}, "range"},
        {"PlyListCountNotANumberValue", "m.ply", plyWithList("uint", "nan 0 0"), {}, "range"},
        {"PlyNegativeListCount", "k.ply", plyWithList("int", "-2 0 0"), {}, "negative"},
        {"PlyByteBeyondRange", "u.ply", plyWithList("uchar", "2 0 0", "300"), {}, "range"},
        {"PlyDoubleBeyondFloat", "d.ply", plyBinaryDouble(1e300), {}, "range"},
        {"XyzBeyondFloat", "b.xyz", "1 2 3\n1e39 2 3\n", {}, "line 2: '1e39' is out of range"},
        {"XyzIntensityBeyondFloat", "i.xyz", "1 2 3 -1e39\n", {}, "range"},
    };
}

class SimCloudFile : public ::testing::TestWithParam<LoadCase> {};

TEST_P(SimCloudFile, ReadsPointsOrSaysWhatIsWrong) {
    const LoadCase& c = GetParam();
    const support::TempDir dir;
    const auto path = dir.write(c.file, c.contents);
    const CloudFile cloud = loadCloudFile(path);
    if (c.expected.empty()) {
        EXPECT_FALSE(cloud.ok());
        EXPECT_NE(cloud.error.find(c.error), std::string::npos) << cloud.error;
        EXPECT_NE(cloud.error.find(path.filename().string()), std::string::npos) << cloud.error;
        return;
    }
    ASSERT_TRUE(cloud.ok()) << cloud.error;
    ASSERT_EQ(cloud.points.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
        const ScannerPoint& got = cloud.points[i];
        const ScannerPoint& want = c.expected[i];
        EXPECT_FLOAT_EQ(got.x, want.x);
        EXPECT_FLOAT_EQ(got.y, want.y);
        EXPECT_FLOAT_EQ(got.z, want.z);
        EXPECT_EQ((std::array{got.r, got.g, got.b, got.a}),
                  (std::array{want.r, want.g, want.b, want.a}))
            << "point " << i;
    }
}

// GoogleTest builds the test names from these, so each case name must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Files, SimCloudFile, ::testing::ValuesIn(loadCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimCloudFile, MissingFileIsAnError) {
    const CloudFile cloud = loadCloudFile("/nonexistent/tervalo/scan.pcd");
    EXPECT_FALSE(cloud.ok());
    EXPECT_NE(cloud.error.find("scan.pcd"), std::string::npos);
}

// Every cut of every good file loads or fails cleanly, and what loads is finite.
TEST(SimCloudFile, TruncatedFilesNeverCrash) {
    const support::TempDir dir;
    for (const LoadCase& c : loadCases()) {
        for (size_t length = 0; length < c.contents.size(); ++length) {
            const CloudFile cloud = loadCloudFile(dir.write(c.file, c.contents.substr(0, length)));
            for (const ScannerPoint& p : cloud.points) {
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
                    << c.name << " cut at " << length;
            }
        }
    }
}

// The reveal order sweeps the longer horizontal axis, with a front blurred by at most 5% of it,
// and plays every point exactly once.
TEST(SimCloudPlayer, RevealsEveryPointOnceAlongTheLongerAxis) {
    // A fixed seed gives the same points on every run. They span about 2 in x and 10 in y, so y is
    // the longer axis and 5% of it is 0.5.
    Random random(3);
    std::vector<ScannerPoint> points(2000);
    for (ScannerPoint& p : points)
        p = {random.range(0, 2), random.range(-5, 5), random.range(0, 3)};
    // The ordering works on a copy; the untouched points are needed for the comparison at the end.
    std::vector<ScannerPoint> ordered = points;
    orderAlongWalk(ordered, 9);

    float furthest = -1e9f;
    for (const ScannerPoint& p : ordered) {
        // This holds the largest y revealed so far. A later point may lie behind it by at most
        // 0.5, with 1e-4 allowed for float rounding.
        furthest = std::max(furthest, p.y);
        EXPECT_LE(furthest - p.y, 0.5f + 1e-4f);
    }
    CloudPlayer player(std::make_shared<const std::vector<ScannerPoint>>(ordered));
    std::vector<ScannerPoint> played;
    // 700 does not divide 2000, so at least one call fills only part of the chunk. Only the first
    // n points are copied, as the rest may be left over from an earlier call.
    std::vector<ScannerPoint> chunk(700);
    for (size_t n; (n = player.next(chunk)) > 0;)
        played.insert(played.end(), chunk.begin(), chunk.begin() + n);
    // Playing order no longer matters here, so both lists are sorted the same way to line up equal
    // points.
    const auto byPosition = [](const ScannerPoint& a, const ScannerPoint& b) {
        return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
    };
    std::sort(played.begin(), played.end(), byPosition);
    std::sort(points.begin(), points.end(), byPosition);
    ASSERT_EQ(played.size(), points.size());
    // Comparing raw bytes covers colours as well as positions, and shows up a point lost and
    // another played twice even when the totals agree. The size check above keeps it inside both
    // arrays.
    EXPECT_EQ(std::memcmp(played.data(), points.data(), points.size() * sizeof(ScannerPoint)), 0);
}

}  // namespace
}  // namespace tervalo::sim
