#include "link/point_stream.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "common/clock.hpp"
#include "file_size_limit.hpp"
#include "link/point_ingest.hpp"
#include "link/record_file.hpp"
#include "link/record_writer.hpp"
#include "net/point_datagram.hpp"
#include "temp_dir.hpp"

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

Processed process(thinning::NodeDicList& cells, std::span<const std::byte> datagram,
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
        thinning::NodeDicList cells(100000);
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
    thinning::NodeDicList cells(100);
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
    thinning::NodeDicList cells(100);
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
    thinning::NodeDicList cells(100);
    const Processed p = process(cells, bytes, 0.01f);
    EXPECT_EQ(p.result.rejected, 3u);
    ASSERT_EQ(p.points.size(), 1u);
    EXPECT_EQ(p.points[0].x, 1.0f);
    EXPECT_EQ(p.result.maxX, 1.0f);  // rejected points do not reach the extent
}

// The cell of every coordinate is trunc(c / r) of the float division, whether CellGrid takes the
// reciprocal's products or the division.
TEST(CellGrid, GivesTheCellsOfTheDivision) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const float r : {0.01f, 0.02f, 0.03f, 0.05f, 0.07f, 0.1f}) {
        std::vector<float> values = {0.0f,
                                     -0.0f,
                                     FLT_MIN,
                                     -FLT_MIN,
                                     1e-40f,
                                     -1e-40f,
                                     FLT_MAX,
                                     -FLT_MAX,
                                     inf,
                                     -inf,
                                     nan,
                                     1e30f,
                                     -1e30f,
                                     50000.0f,
                                     -49999.99f,
                                     50000.005f,
                                     0x1p22f * r,
                                     0x1p23f * r,
                                     2147483648.0f * r,
                                     -2147483648.0f * r};
        // Multiples of r, the floats just around them, and their negatives: where the product and
        // the division can land on either side of an integer.
        for (const double k :
             {1.0, 2.0, 3.0, 7.0, 10.0, 49.0, 100.0, 333.0, 1000.0, 4567.0, 12345.0, 99999.0,
              1048575.0, 4194303.0, 5000000.0, 8388607.0, 2147483520.0}) {
            for (const float m : {static_cast<float>(k * r), static_cast<float>(k) * r}) {
                float below = m, above = m;
                for (int step = 0; step < 3; ++step) {
                    below = std::nextafter(below, -inf), above = std::nextafter(above, inf);
                    values.insert(values.end(), {below, above});
                }
                values.push_back(m);
            }
        }
        const size_t n = values.size();
        for (size_t i = 0; i < n; ++i) values.push_back(-values[i]);
        // Every float within 64 of an exact multiple, over a spread of magnitudes.
        for (double k = 1; k < 3e7; k = k * 1.05 + 1) {
            float c = static_cast<float>(std::round(k) * r);
            for (int step = 0; step < 64; ++step) c = std::nextafter(c, -inf);
            for (int step = 0; step < 128; ++step, c = std::nextafter(c, inf)) {
                values.insert(values.end(), {c, -c});
            }
        }

        const CellGrid grid(r);
        size_t differ = 0;
        for (size_t i = 0; i < values.size(); ++i) {
            // Each value once as x, y and z, with neighbours of the table in the other places.
            const float xyz[3][3] = {{values[i], 1.5f, -2.25f},
                                     {0.37f, values[i], values[(i * 7) % values.size()]},
                                     {values[(i * 13) % values.size()], -0.5f, values[i]}};
            for (const auto& p : xyz) {
                std::byte record[PointRecordSize];
                std::memset(record, 0xff, sizeof record);  // colour bytes that are a NaN as a float
                std::memcpy(record, p, sizeof p);
                thinning::CellKey key;
                const bool has = grid.cellOf(record, key);
                const auto x = cellIndex(p[0], r), y = cellIndex(p[1], r), z = cellIndex(p[2], r);
                const bool expected = x && y && z;
                const thinning::CellKey expectedKey =
                    expected ? thinning::CellKey{*x, *y, *z} : thinning::CellKey{};
                if (has != expected || !(key == expectedKey)) {
                    if (++differ <= 5) {
                        ADD_FAILURE()
                            << "r " << r << ": (" << p[0] << ", " << p[1] << ", " << p[2]
                            << ") gives " << has << " " << key.x << " " << key.y << " " << key.z;
                    }
                }
            }
        }
        EXPECT_EQ(differ, 0u) << "r " << r << ", " << values.size() << " values";
    }
}

using support::FileSizeLimit;

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Whether this process holds a descriptor of the file.
bool isOpenHere(const std::filesystem::path& path) {
    struct stat wanted {};
    if (::stat(path.c_str(), &wanted) != 0) return false;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        struct stat st {};
        if (::stat(entry.path().c_str(), &st) == 0 && st.st_ino == wanted.st_ino &&
            st.st_dev == wanted.st_dev) {
            return true;
        }
    }
    return false;
}

TEST(RecordFile, AFailedWriteKeepsOnlyWholeRecords) {
    const support::TempDir dir;
    const auto path = dir / "record";
    const std::vector<std::byte> records(3 * PointFileRecordSize, std::byte{7});
    {
        RecordFile file;
        ASSERT_FALSE(file.open(path.string(), PointFileRecordSize));
        EXPECT_TRUE(file.created());
        ASSERT_FALSE(file.write(records));
        ASSERT_FALSE(file.close());
    }
    std::optional<std::string> error;
    size_t kept = 0;
    {
        // Room for 5.5 records: the next write of 3 stops half-way into the third.
        FileSizeLimit limit(110);
        RecordFile file;
        ASSERT_FALSE(file.open(path.string(), PointFileRecordSize));
        EXPECT_FALSE(file.created());
        error = file.write(records, &kept);
        EXPECT_TRUE(isStorageFull(file.lastError()));
    }
    EXPECT_TRUE(error.has_value());
    EXPECT_EQ(kept, 2 * PointFileRecordSize);
    EXPECT_EQ(std::filesystem::file_size(path), 5 * PointFileRecordSize);
}

// Records numbered in order, `count` of them from `first`.
std::vector<std::byte> numbered(uint32_t first, uint32_t count) {
    std::vector<std::byte> out(count * PointFileRecordSize, std::byte{0x5a});
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t v = first + i;
        std::memcpy(out.data() + i * PointFileRecordSize, &v, 4);
    }
    return out;
}

TEST(RecordWriter, RecordsReachTheFileWholeAndInOrderBeforeTheyAreCounted) {
    const support::TempDir dir;
    const auto path = dir / "writer";
    RecordCounters counters;
    std::atomic<bool> full{false};
    uint32_t next = 0;
    {
        // Small chunks, so that records are gathered across chunks and appends.
        RecordWriter writer("Test", PointFileRecordSize, counters, full,
                            {.chunkBytes = 7 * PointFileRecordSize, .queueBytes = 1 << 20});
        ASSERT_FALSE(writer.open(path.string()));
        std::atomic<uint32_t> checked{0}, early{0};
        for (uint32_t batch = 0; batch < 2000; ++batch) {
            const uint32_t count = batch % 9;  // 0 .. 8 records, an empty batch now and then
            writer.append(numbered(next, count), [&, upTo = next + count] {
                // Everything appended up to here is in the file when this runs.
                if (std::filesystem::file_size(path) < upTo * PointFileRecordSize) ++early;
                ++checked;
            });
            next += count;
        }
        writer.flush();
        EXPECT_EQ(checked, 2000u);
        EXPECT_EQ(early, 0u);
    }
    const std::string bytes = readFile(path);
    ASSERT_EQ(bytes.size(), next * PointFileRecordSize);
    EXPECT_EQ(bytes, [&] {
        const auto all = numbered(0, next);
        return std::string(reinterpret_cast<const char*>(all.data()), all.size());
    }());
    EXPECT_EQ(counters.recordsWritten, next);
    EXPECT_EQ(counters.recordsLost, 0u);
    EXPECT_FALSE(full);
}

TEST(RecordWriter, AFullStorageSetsTheFlagAndKeepsWholeRecords) {
    const support::TempDir dir;
    const auto path = dir / "writer-full";
    RecordCounters counters;
    std::atomic<bool> full{false};
    {
        RecordWriter writer("Test", PointFileRecordSize, counters, full);
        ASSERT_FALSE(writer.open(path.string()));
        FileSizeLimit limit(110);
        writer.append(numbered(0, 3));
        writer.flush();
        writer.append(numbered(3, 3));
        writer.flush();
    }
    EXPECT_TRUE(full);
    EXPECT_EQ(std::filesystem::file_size(path), 5 * PointFileRecordSize);
    EXPECT_EQ(counters.recordsWritten, 5u);
    EXPECT_EQ(counters.recordsLost, 1u);
}

// A storage that stops: a pipe that nobody reads. The writer blocks once the pipe is full, the
// queue fills up, and an append waits for room, then drops its records and counts them.
TEST(RecordWriter, AQueueThatStaysFullDropsAndCounts) {
    const support::TempDir dir;
    const auto path = dir / "writer-pipe";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    RecordCounters counters;
    std::atomic<bool> full{false};
    {
        RecordWriter writer("Test", PointFileRecordSize, counters, full,
                            {.chunkBytes = 1000 * PointFileRecordSize,
                             .queueBytes = 4000 * PointFileRecordSize,
                             .gatherFor = std::chrono::milliseconds(1),
                             .waitForRoom = std::chrono::milliseconds(10)});
        ASSERT_FALSE(writer.open(path.string()));
        // The pipe takes 64 KiB (3277 records), the queue 4000 records; the rest cannot fit.
        for (uint32_t i = 0; i < 12; ++i) writer.append(numbered(i * 1000, 1000));
        EXPECT_GT(counters.stalls, 0u);
        EXPECT_GE(counters.recordsLost, 1000u);
        EXPECT_EQ(counters.recordsLost % 1000, 0u);  // whole appends are dropped
        // Reading the pipe lets the writer finish.
        std::thread drain([&] {
            std::byte buffer[65536];
            while (true) {
                const ssize_t n = ::read(reader, buffer, sizeof buffer);
                if (n == 0) break;
                if (n < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        writer.close();
        writer.flush();
        drain.join();
    }
    EXPECT_EQ(counters.recordsWritten + counters.recordsLost, 12000u);
    ::close(reader);
}

struct IngestFixture {
    thinning::NodeDicList cells{100000};
    display::HandOverList handOver;
    SharedValue<CloudExtent> extent;
    std::atomic<bool> receiving{false};
    ManualClock clock;
    PointIngest ingest{cells, handOver, extent, receiving, clock};
};

// Recording follows the switches datagram by datagram: the first datagram with recording on
// creates the run's file, even without a point; a changed path closes the old file after its
// records, and so does recording going off.
TEST(RecordWriter, APointRunsFileFollowsTheSwitches) {
    const support::TempDir dir;
    const std::string a = (dir / "a").string(), b = (dir / "b").string();
    IngestFixture f;
    auto send = [&](float x, bool record, const std::string& path) {
        const ScannerPoint p[] = {{x, 0, 0, 1, 2, 3, 4}};
        f.ingest.handle(encodePointDatagram(p), {.record = record, .recordPath = path});
    };
    f.ingest.handle(std::vector<std::byte>(47), {.record = true, .recordPath = a});
    f.ingest.flushRecords();
    EXPECT_TRUE(std::filesystem::exists(a));
    EXPECT_EQ(std::filesystem::file_size(a), 0u);
    send(1, true, a);
    send(2, true, a);
    EXPECT_TRUE(isOpenHere(a));
    send(3, true, b);
    // The open of b waited for a's records and closed it.
    EXPECT_EQ(std::filesystem::file_size(a), 2 * PointFileRecordSize);
    EXPECT_FALSE(isOpenHere(a));
    send(4, false, b);  // not recorded
    f.ingest.flushRecords();
    EXPECT_FALSE(isOpenHere(b));
    send(5, true, b);
    f.ingest.flushRecords();
    const std::string records = readFile(b);
    ASSERT_EQ(records.size(), 2 * PointFileRecordSize);
    float x[2];
    std::memcpy(&x[0], records.data() + 4, 4);
    std::memcpy(&x[1], records.data() + PointFileRecordSize + 4, 4);
    EXPECT_EQ(x[0], 3.0f);
    EXPECT_EQ(x[1], 5.0f);
    EXPECT_EQ(f.ingest.counters.pointsAdmitted, 5u);
    EXPECT_EQ(f.ingest.counters.records.recordsWritten, 4u);
}

// With recording on, a datagram that cannot be recorded (no run name yet, or a file that cannot
// be opened) is dropped: none of its cells is taken, nothing is shown, so the same points in the
// next datagram that can be recorded are admitted and recorded.
TEST(RecordWriter, ADatagramThatCannotBeRecordedTakesNoCell) {
    const support::TempDir dir;
    const std::string run = (dir / "run").string();
    const struct {
        const char* why;
        std::string path;
    } cases[] = {{"no run name", ""}, {"no such folder", (dir / "none" / "run").string()}};
    const ScannerPoint points[] = {{1, 2, 3, 9, 8, 7, 6}, {4, 5, 6, 1, 1, 1, 1}};
    const std::vector<std::byte> datagram = encodePointDatagram(points);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::filesystem::remove(run);
        IngestFixture f;
        EXPECT_FALSE(f.ingest.handle(datagram, {.record = true, .recordPath = c.path}));
        EXPECT_EQ(f.cells.count(), 0);
        EXPECT_EQ(f.handOver.size(), 0u);
        EXPECT_FALSE(f.receiving);
        EXPECT_TRUE(f.ingest.handle(datagram, {.record = true, .recordPath = run}));
        f.ingest.flushRecords();
        EXPECT_EQ(std::filesystem::file_size(run), 2 * PointFileRecordSize);
        EXPECT_EQ(f.handOver.size(), 2u);
        EXPECT_EQ(f.ingest.counters.pointDatagramFailures, 1u);
    }
}

}  // namespace
}  // namespace tervalo::link
