/*
 * Checks how a saved run is read back and shown: thinning to a point budget, bounds on
 * coordinates, decoding of point and path records, shader settings, and work done off the main
 * thread. Most read tests write record bytes below the app folder and compare what a reader
 * returns; the thinning test hands its bytes straight to the decoder. The record readers report
 * failure through an error text in their result, the native reader through a null pointer. The job
 * tests must call queue.drain() themselves, since that is where the job's callbacks are delivered.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>

#include "files/background_job.hpp"
#include "files/file_reader_abi.h"
#include "files/review_display.hpp"
#include "files/review_reader.hpp"
#include "saved_run_fixture.hpp"

namespace tervalo::files {
namespace {

// The step is the record count divided by the budget in points, rounded up and at least 1. With a
// budget of one million, 1,000,001 records give 2, because a step of 1 would keep one point too
// many.
TEST(ReviewStep, BudgetInMillions) {
    struct Case {
        uint64_t records;
        int budget;
        uint64_t step;
    };
    for (const Case& c : {
             Case{1000000, 1, 1},
             Case{1000001, 1, 2},
             Case{2500000, 1, 3},
             Case{40000000, 10, 4},
             Case{1, 1, 1},
             Case{0, 1, 1},
             // A stored budget of 0 or below counts as one million rather than dividing by it.
             Case{2500000, 0, 3},
             Case{2500000, -5, 3},
             // A budget whose million overflows 32 bits still thins by the budget asked for.
             Case{107374182, 5000, 1},
         }) {
        EXPECT_EQ(reviewStep(c.records, c.budget), c.step) << c.records << " / " << c.budget;
    }
}

TEST(ReviewBounds, OneMillionEachWay) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The limit itself is still inside, on both signs.
    EXPECT_TRUE(inReviewBounds(1000000.0f, -1000000.0f, 0));
    EXPECT_FALSE(inReviewBounds(1000000.1f, 0, 0));  // the float above 1e6
    EXPECT_FALSE(inReviewBounds(0, -1000000.1f, 0));
    // NaN compares false with every number, so a check that only rejects values greater than the
    // limit would let it through.
    EXPECT_FALSE(inReviewBounds(0, 0, nan));
    EXPECT_FALSE(inReviewBounds(nan, 0, 0));
    EXPECT_FALSE(inReviewBounds(0, inf, 0));
}

class ReviewReadTest : public SavedRunTest {};

TEST_F(ReviewReadTest, DecodesEveryStepthRecordSkipsOutOfBoundsAndIgnoresTheTail) {
    const unsigned char grey[4] = {0, 51, 255, 128};
    std::string bytes;
    bytes += pointRecord(1, 2, 3, grey);
    // Only x is out of range here, and that drops the whole record. Its y of 5 would otherwise
    // become the maximum height, where 2 is expected below.
    bytes += pointRecord(1000000.1f, 5, 0, grey);  // out of bounds
    bytes += pointRecord(-4, -6.5f, 1000000, grey);
    bytes += "abc";  // a record cut short
    write("/record/run", bytes);

    const ReviewPoints r = readPointRecordFile(app + "/record/run", 1);
    EXPECT_EQ(r.records, 3u);
    EXPECT_EQ(r.skipped, 1u);
    ASSERT_EQ(r.points.size(), 2u);
    const LivePoint& p = r.points[1];
    EXPECT_EQ(p.x, -4);
    EXPECT_EQ(p.y, -6.5f);
    EXPECT_EQ(p.z, 1000000);
    // Each colour byte is divided by 255, so 0 gives 0.0 and 255 gives exactly 1.0.
    EXPECT_EQ(p.r, 0.0f);
    EXPECT_EQ(p.g, 51 / 255.0f);
    EXPECT_EQ(p.b, 1.0f);
    EXPECT_EQ(p.a, 128 / 255.0f);
    // The height range of the points shown, not of the file.
    EXPECT_EQ(r.readPoint_Max, 2);
    EXPECT_EQ(r.readPoint_Min, -6.5f);
    EXPECT_TRUE(r.hasHeightRange());
}

TEST_F(ReviewReadTest, SmallFilesAndTheirLabels) {
    const unsigned char c[4] = {1, 2, 3, 4};
    std::string ten;
    for (int i = 0; i < 10; ++i) ten += pointRecord(float(i), float(i), 0, c);
    write("/record/ten", ten);
    // One byte less than a record. Like the empty file, it is a run without points and not an
    // error.
    write("/record/short", std::string(19, 'x'));
    write("/record/empty", "");

    const ReviewPoints t = readPointRecordFile(app + "/record/ten", 1);
    EXPECT_EQ(t.points.size(), 10u);
    EXPECT_EQ(pointCountLabel(t.fileBytes), "10 Pt.");
    for (const char* name : {"short", "empty"}) {
        const ReviewPoints s = readPointRecordFile(app + "/record/" + name, 1);
        EXPECT_TRUE(s.error.empty()) << name;
        EXPECT_EQ(s.points.size(), 0u) << name;
        EXPECT_FALSE(s.hasHeightRange()) << name;  // the slider keeps its range
        // With no point read, the maximum lies below the minimum, an order that no real height can
        // produce.
        EXPECT_EQ(s.readPoint_Max, -99999) << name;
        EXPECT_EQ(s.readPoint_Min, 99999) << name;
        EXPECT_EQ(pointCountLabel(s.fileBytes), "0 Pt.") << name;
    }
    // Only a file that cannot be opened sets the error, so callers can tell it from an empty run.
    const ReviewPoints missing = readPointRecordFile(app + "/record/none", 1);
    EXPECT_FALSE(missing.error.empty());
    EXPECT_EQ(missing.points.size(), 0u);
}

TEST_F(ReviewReadTest, ThinsToTheBudgetInParallelSlicesInFileOrder) {
    // 2,500,001 records, budget 1: step 3, 833,334 points, record 3k at slot k.
    const uint64_t records = 2500001;
    std::string bytes(records * 20, '\0');
    for (uint64_t i = 0; i < records; ++i) {
        const float x = float(i) / 4;  // exact, and within the bounds
        // In a 20-byte record, x lies at bytes 4 to 7 and y at bytes 8 to 11.
        std::memcpy(bytes.data() + i * 20 + 4, &x, 4);
    }
    // One out-of-bounds record taken by the step, one not taken.
    const float far = 2e6f;
    // Record 300,000 is 3 x 100,000, so the step reads and rejects it. Record 300,001 is passed
    // over unread and must not count as skipped.
    std::memcpy(bytes.data() + 300000 * 20 + 8, &far, 4);
    std::memcpy(bytes.data() + 300001 * 20 + 8, &far, 4);
    // These are plain variables without a lock, so the test relies on the progress callback not
    // running on two threads at once.
    int reports = 0;
    double last = 0;
    const ReviewPoints r =
        decodePointRecords(std::as_bytes(std::span(bytes)), 1, [&](double share) {
            ++reports;
            last = share;
        });
    EXPECT_EQ(r.step, 3u);
    EXPECT_EQ(r.skipped, 1u);
    ASSERT_EQ(r.points.size(), 833334u - 1);
    bool ordered = true;
    for (size_t k = 0; k < r.points.size(); ++k) {
        // The slices must close the gap left by the rejected record. Point 100,000 therefore comes
        // from slot 100,001, which is record 300,003 with x = 75000.75.
        const uint64_t slot = k < 100000 ? k : k + 1;  // slot 100000 was skipped
        ordered = ordered && r.points[k].x == float(slot * 3) / 4;
    }
    EXPECT_TRUE(ordered);
    EXPECT_GT(reports, 0);
    EXPECT_EQ(last, 1.0);
}

TEST_F(ReviewReadTest, PathPositionsInFileOrder) {
    // The x of 4e7 is far outside the bounds for points, yet it is expected back: path positions
    // are not filtered. The four bytes of the tail are less than a record and are dropped.
    write("/pathRecord/run", pathRecord(1, 2, 3) + pathRecord(4e7f, 5, 6) + "tail");
    const ReviewPath p = readPathRecordFile(app + "/pathRecord/run");
    ASSERT_TRUE(p.error.empty());
    EXPECT_EQ(p.positions, (std::vector<PathPosition>{{1, 2, 3}, {4e7f, 5, 6}}));
    EXPECT_FALSE(readPathRecordFile(app + "/pathRecord/none").error.empty());
}

TEST_F(ReviewReadTest, ASavedRunWithoutAPathOpensWithItsPoints) {
    const unsigned char c[4] = {1, 2, 3, 4};
    write("/record/run", pointRecord(1, 2, 3, c));
    const SavedRun run = readSavedRun(app, "run", 1);
    EXPECT_EQ(run.points.points.size(), 1u);
    // The path carries its own error, so a missing path file does not spoil the points.
    EXPECT_FALSE(run.path.error.empty());
    EXPECT_TRUE(run.path.positions.empty());
    EXPECT_FALSE(readSavedRun(app, "../run", 1).points.error.empty());
}

TEST_F(ReviewReadTest, NativeReaderMapsTheFileAndFreesOnlyItsOwn) {
    write("/record/run", "0123456789");
    void* buffer = ReadFileTest((app + "/record/run").c_str());
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(ReadFileLength(buffer), 10);
    EXPECT_EQ(std::string(static_cast<const char*>(buffer), 10), "0123456789");
    freeMen(buffer);
    // Once freed, the address is unknown to the reader and its length is -1, which differs from
    // the 0 of an empty file.
    EXPECT_EQ(ReadFileLength(buffer), -1);
    freeMen(buffer);  // twice, or an address not its own: ignored

    write("/record/empty", "");
    void* empty = ReadFileTest((app + "/record/empty").c_str());
    // An empty file still gets a buffer of its own, because null means that the file could not be
    // read.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(ReadFileLength(empty), 0);
    freeMen(empty);
    EXPECT_EQ(ReadFileTest((app + "/record/none").c_str()), nullptr);
    EXPECT_EQ(ReadFileTest((app + "/record").c_str()), nullptr);  // a folder
}

TEST(ReviewLook, ModesShadersAndTheBand) {
    EXPECT_EQ(nextRenderMode(0), 1);
    // The modes run from 0 to 3 and then start again.
    EXPECT_EQ(nextRenderMode(3), 0);
    EXPECT_EQ(reviewShader(3), "Custom/PointCloudAxis");
    EXPECT_EQ(renderModeIcon(2, "zh"), "icon/mono8_zh");
    EXPECT_EQ(renderModeIcon(2, "fr"), std::nullopt);

    ReviewLook look;
    look.maxAxis = 12;
    look.minAxis = -3;
    EXPECT_EQ(look.shaderFloats().size(), 4u);  // no axis bounds outside mode 3
    EXPECT_TRUE(look.displayModeChangeBin(3));
    const auto floats = look.shaderFloats();
    ASSERT_EQ(floats.size(), 6u);
    EXPECT_EQ(floats[4], (std::pair<std::string, float>{"_MaxAxis", 12}));
    // An unknown mode is reported as false but stored all the same, so displayModeValue can hold a
    // number outside 0 to 3.
    EXPECT_FALSE(look.displayModeChangeBin(7));
    EXPECT_EQ(look.displayModeValue, 7);

    EXPECT_EQ(parseFileAlbumPlaneRange("50"), 50);
    EXPECT_EQ(parseFileAlbumPlaneRange(" 2.5 "), 2.5f);
    EXPECT_EQ(parseFileAlbumPlaneRange("abc"), 0);
    // The whole text has to be a number. A decimal comma gives 0, not the 5 in front of it.
    EXPECT_EQ(parseFileAlbumPlaneRange("5,5"), 0);
    heightBandOn(look, parseFileAlbumPlaneRange("50"), 1.5f);
    // The typed number is divided by 100: 50 becomes a range of 0.5.
    EXPECT_FLOAT_EQ(look.zPlatRange, 0.5f);
    EXPECT_EQ(look.zPlat, 1.5f);
    heightBandOff(look);
    EXPECT_FLOAT_EQ(look.zPlatRange, 1000);
    EXPECT_EQ(look.zPlat, 0);
}

TEST(BackgroundJob, PostsProgressThenTheResultToTheMainThread) {
    // Declared before the job, the queue is destroyed after it, so the job has a queue to post to
    // for as long as it exists.
    MainThreadQueue queue;
    BackgroundJob<PointBuffer> job(queue);
    std::vector<double> shares;
    std::optional<size_t> done;
    std::atomic<bool> finished{false};
    // The callbacks run inside drain() on this thread, which is why shares, done and onMain need
    // no lock.
    const std::thread::id main = std::this_thread::get_id();
    bool onMain = true;
    job.start(
        [&](const Progress& progress, std::stop_token) {
            progress(0.5);
            progress(0.505);  // the same percent: not posted
            PointBuffer b(3);
            b.setSize(3);
            progress(1.0);
            finished = true;
            return b;
        },
        [&](double share) {
            onMain = onMain && std::this_thread::get_id() == main;
            shares.push_back(share);
        },
        [&](PointBuffer b) {
            onMain = onMain && std::this_thread::get_id() == main;
            done = b.size();
        });
    while (!done) queue.drain();  // the result is the last thing the work posts
    EXPECT_TRUE(onMain);
    EXPECT_EQ(shares, (std::vector<double>{0.5, 1.0}));
    EXPECT_EQ(done, 3u);
    EXPECT_FALSE(job.running());
}

TEST(BackgroundJob, CancelStopsTheWorkAndDropsItsResult) {
    MainThreadQueue queue;
    bool delivered = false;
    {
        BackgroundJob<int> job(queue);
        job.start(
            [](const Progress&, std::stop_token stop) {
                while (!stop.stop_requested()) std::this_thread::yield();
                return 1;
            },
            {}, [&](int) { delivered = true; });
        // The work still returns 1 after the stop request, so it is the job that has to discard
        // the value.
        job.cancel();  // returns once the work has given up
    }
    // Anything the job had left in the queue would run now and set delivered.
    queue.drain();
    EXPECT_FALSE(delivered);
}

}  // namespace
}  // namespace tervalo::files
