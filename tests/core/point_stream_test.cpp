#include "link/point_stream.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>

#include "link/record_file.hpp"
#include "net/point_datagram.hpp"

namespace tervalo::link {
namespace {
using namespace net;

std::vector<std::byte> datagramOfLength(size_t length) {
    std::vector<std::byte> bytes(length);
    // Every record a distinct point 10 cm apart, so none share a cell at 5 cm.
    for (size_t k = 0; k * PointRecordSize + PointRecordSize <= length; ++k) {
        const ScannerPoint p{0.1f * static_cast<float>(k), 0, 0, 1, 2, 3, 4};
        std::memcpy(bytes.data() + k * PointRecordSize, &p, sizeof p);
    }
    return bytes;
}

struct Processed {
    std::optional<std::string> error;
    PointDatagramResult result;
    std::vector<LivePoint> points;
    std::vector<std::byte> records;
};

Processed process(display::NodeDicList& cells, std::span<const std::byte> datagram,
                  float resolution = 0.05f) {
    Processed p;
    PointDatagramProcessor processor(cells);
    p.error = processor.process(datagram, resolution, true, p.result, p.points, p.records);
    return p;
}

TEST(PointDatagram, PointCountFollowsTheLength) {
    struct Case {
        size_t length;
        size_t points;
        bool fails;
    };
    for (const Case c :
         {Case{10, 0, true}, Case{16, 0, false}, Case{47, 0, false}, Case{48, 1, false},
          Case{63, 1, false}, Case{1600, 98, false}, Case{65472, 4090, false}}) {
        display::NodeDicList cells(100000);
        const auto bytes = datagramOfLength(c.length);
        const Processed p = process(cells, bytes);
        EXPECT_EQ(p.error.has_value(), c.fails) << c.length;
        EXPECT_EQ(p.result.points, c.points) << c.length;
        EXPECT_EQ(p.points.size(), c.points) << c.length;
        EXPECT_EQ(p.records.size(), c.points * PointFileRecordSize) << c.length;
    }
}

TEST(PointDatagram, SwapsAxesIntoTheSceneFrameAndWritesTheRecord) {
    const ScannerPoint in[] = {{1, 2, 3, 10, 20, 30, 40}, {5, 6, 7, 255, 0, 128, 1}};
    const auto bytes = encodePointDatagram(in);
    display::NodeDicList cells(100);
    const Processed p = process(cells, bytes);
    ASSERT_EQ(p.points.size(), 2u);
    const LivePoint& a = p.points[0];
    EXPECT_EQ(std::make_tuple(a.x, a.y, a.z), std::make_tuple(1.0f, 3.0f, 2.0f));
    EXPECT_FLOAT_EQ(a.r, 10 / 255.0f);
    EXPECT_FLOAT_EQ(a.a, 40 / 255.0f);
    EXPECT_EQ(p.result.maxY, 7.0f);  // scene y is the scanner's z
    EXPECT_EQ(p.result.minZ, 2.0f);

    // Label (the first point's colour bytes), scene x, y, z, then the colour bytes as received.
    ASSERT_EQ(p.records.size(), 40u);
    const uint8_t expected[20] = {10,   20,   30, 40, 0x00, 0x00, 0x80, 0x3f, 0x00, 0x00,
                                  0x40, 0x40, 0,  0,  0x00, 0x40, 10,   20,   30,   40};
    EXPECT_EQ(std::memcmp(p.records.data(), expected, 20), 0);
    // Every record of the datagram carries its label.
    EXPECT_EQ(std::memcmp(p.records.data() + 20, expected, 4), 0);
    EXPECT_EQ(std::to_integer<uint8_t>(p.records[36]), 255);
}

TEST(PointDatagram, AnOccupiedCellWidensTheExtentButIsNotAdmitted) {
    const ScannerPoint in[] = {{0.01f, 0, 0}, {0.04f, 0, 0}, {-0.04f, 0, 9}, {0.06f, 0, 0}};
    const auto bytes = encodePointDatagram(in);
    display::NodeDicList cells(100);
    const Processed p = process(cells, bytes);
    ASSERT_EQ(p.points.size(), 3u);  // 0.04 shares the cell of 0.01; -0.04 is in another z cell
    EXPECT_EQ(p.points[0].x, 0.01f);
    EXPECT_EQ(p.points[1].x, -0.04f);
    EXPECT_EQ(p.points[2].x, 0.06f);
    EXPECT_EQ(p.result.maxX, 0.06f);
    EXPECT_EQ(p.result.minX, -0.04f);
    // A second datagram with the same points admits nothing.
    EXPECT_TRUE(process(cells, bytes).points.empty());
}

TEST(PointDatagram, NonFinitePointsAreRejectedAndCounted) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const ScannerPoint in[] = {
        {nan, 0, 0}, {0, std::numeric_limits<float>::infinity(), 0}, {1e30f, 0, 0}, {1, 1, 1}};
    const auto bytes = encodePointDatagram(in);
    display::NodeDicList cells(100);
    const Processed p = process(cells, bytes, 0.01f);
    EXPECT_EQ(p.result.rejected, 3u);
    ASSERT_EQ(p.points.size(), 1u);
    EXPECT_EQ(p.points[0].x, 1.0f);
    EXPECT_EQ(p.result.maxX, 1.0f);  // rejected points do not reach the extent
}

// A file size limit makes writes fail part-way, as a full disk does.
TEST(RecordFile, AFailedWriteLeavesOnlyWholeRecords) {
    const auto path =
        std::filesystem::temp_directory_path() / ("tervalo-record-" + std::to_string(::getpid()));
    std::filesystem::remove(path);
    const std::vector<std::byte> records(3 * PointFileRecordSize, std::byte{7});
    {
        RecordFile file;
        ASSERT_FALSE(file.open(path.string(), PointFileRecordSize));
        EXPECT_TRUE(file.created());
        ASSERT_FALSE(file.write(records));
        ASSERT_FALSE(file.close());
    }
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 100;  // room for 5 records, so the next write of 3 stops after 2 of them
    setrlimit(RLIMIT_FSIZE, &small);
    std::optional<std::string> error;
    {
        RecordFile file;
        ASSERT_FALSE(file.open(path.string(), PointFileRecordSize));
        EXPECT_FALSE(file.created());
        error = file.write(records);
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(error.has_value());
    EXPECT_EQ(std::filesystem::file_size(path), 3 * PointFileRecordSize);
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace tervalo::link
