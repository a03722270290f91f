#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "files/crop_save.hpp"
#include "files/crop_stack.hpp"
#include "files/polygon_crop.hpp"
#include "files/project_list.hpp"
#include "files/review_reader.hpp"
#include "files/screenshots.hpp"
#include "saved_run_fixture.hpp"

namespace tervalo::files {
namespace {

std::vector<CropVertex> polygonOf(std::initializer_list<std::pair<float, float>> xz) {
    std::vector<CropVertex> p;
    for (auto [x, z] : xz) p.push_back({x, CropVertexHeight, z});
    return p;
}

TEST(IsPointInPolygon, EvenOddHalfOpenTable) {
    const auto square = polygonOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // A U shape: the notch between x 4 and 6 above z 5 is outside.
    const auto u =
        polygonOf({{0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, 5}, {4, 5}, {4, 10}, {0, 10}});
    const auto segment = polygonOf({{0, 0}, {10, 10}});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        const std::vector<CropVertex>& polygon;
        float x, z;
        bool inside;
    };
    for (const Case& c : {
             Case{"centre", square, 5, 5, true},
             Case{"beyond x", square, 11, 5, false},
             Case{"beyond z", square, 5, -1, false},
             // Half-open in z: the lowest vertex height counts, the highest does not.
             Case{"on the low edge", square, 5, 0, true},
             Case{"on the high edge", square, 5, 10, false},
             // x* comparisons are strict: the left edge is in, the right edge is out.
             Case{"on the left edge", square, 0, 5, true},
             Case{"on the right edge", square, 10, 5, false},
             Case{"at a vertex height, inside", u, 2, 5, true},
             Case{"in the notch", u, 5, 7, false},
             Case{"in an arm", u, 5, 3, true},
             // The notch's sides span z [5, 10): its floor height already belongs to the notch.
             Case{"notch floor height", u, 5, 5, false},
             Case{"two vertices", segment, 5, 5, false},
             Case{"two vertices, beside", segment, 2, 5, false},
             Case{"NaN x", square, nan, 5, false},
             Case{"NaN z", square, 5, nan, false},
         }) {
        EXPECT_EQ(IsPointInPolygon(c.x, c.z, c.polygon), c.inside) << c.name;
        std::vector<uint8_t> mark(1);
        const LivePoint p{c.x, 3, c.z, 0, 0, 0, 0};
        markInsidePolygon(std::span(&p, 1), c.polygon, mark);
        EXPECT_EQ(mark[0], uint8_t(c.inside)) << c.name << " (blocked)";
    }
}

TEST(IsPointInPolygon, BlockedTestAgreesWithTheReferenceEverywhere) {
    // Points on a grid that hits the vertices' coordinates exactly, and random ones, against a
    // non-convex 16-vertex polygon: the blocked test must give the reference's answer for each.
    std::vector<CropVertex> star;
    for (int i = 0; i < 16; ++i) {
        const float r = i % 2 ? 2.0f : 5.0f;
        star.push_back({std::round(r * std::cos(i * 0.3927f) * 4) / 4, CropVertexHeight,
                        std::round(r * std::sin(i * 0.3927f) * 4) / 4});
    }
    std::vector<LivePoint> points;
    for (float x = -6; x <= 6; x += 0.25f) {
        for (float z = -6; z <= 6; z += 0.25f) points.push_back({x, 0, z, 0, 0, 0, 0});
    }
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> any(-6, 6);
    for (int i = 0; i < 5000; ++i) points.push_back({any(rng), 0, any(rng), 0, 0, 0, 0});
    std::vector<uint8_t> mark(points.size());
    markInsidePolygon(points, star, mark);
    size_t differ = 0, inside = 0;
    for (size_t k = 0; k < points.size(); ++k) {
        const bool ref = IsPointInPolygon(points[k], star);
        differ += mark[k] != uint8_t(ref);
        inside += ref;
    }
    EXPECT_EQ(differ, 0u);
    EXPECT_GT(inside, 0u);
    EXPECT_LT(inside, points.size());
}

TEST(CropPoints, KeepsOutsideOrWithInvertInsideInOrder) {
    const auto square = polygonOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    std::vector<LivePoint> points;
    for (int i = 0; i < 3000; ++i) points.push_back({float(i % 20 - 5), float(i), 5, 0, 0, 0, 0});
    const CropResult out = cropPoints(points, square, false);
    const CropResult in = cropPoints(points, square, true);
    EXPECT_EQ(out.kept.size() + in.kept.size(), points.size());
    for (const LivePoint& p : out.kept) EXPECT_FALSE(p.x >= 0 && p.x < 10);
    for (size_t k = 1; k < in.kept.size(); ++k) EXPECT_LT(in.kept[k - 1].y, in.kept[k].y);
    // Two vertices: nothing is inside, so nothing goes; inverted, everything goes.
    const auto segment = polygonOf({{0, 0}, {10, 10}});
    EXPECT_EQ(cropPoints(points, segment, false).kept.size(), points.size());
    EXPECT_EQ(cropPoints(points, segment, true).kept.size(), 0u);
}

// Points 0..9 along x at z 0.5; a crop removes an x range by drawing a thin rectangle over it.
class CropStackTest : public ::testing::Test {
protected:
    CropStack stack;
    void SetUp() override {
        PointBuffer b(10);
        for (int i = 0; i < 10; ++i) b.push_back({float(i), 0, 0.5f, 0, 0, 0, 0});
        stack.setShown(std::move(b));
    }
    void draw(float fromX, float toX) {
        for (auto [x, z] : {std::pair{fromX, 0.f}, {toX, 0.f}, {toX, 1.f}, {fromX, 1.f}}) {
            stack.ContinueDrawingPolygon(x, z);
        }
    }
    size_t shown() const { return stack.shown().size(); }
};

TEST_F(CropStackTest, UndoWalksBackThroughVerticesAndCrops) {
    EXPECT_FALSE(stack.StopDrawingPolygon());  // no vertex: nothing happens
    draw(-0.5f, 2.5f);                         // removes 0, 1, 2
    ASSERT_TRUE(stack.StopDrawingPolygon());
    draw(6.5f, 9.5f);  // removes 7, 8, 9
    ASSERT_TRUE(stack.StopDrawingPolygon());
    EXPECT_EQ(shown(), 4u);
    EXPECT_EQ(stack.polygonVertices().size(), 0u);

    // The first undo shows the points after the first crop and gives back the second polygon.
    EXPECT_EQ(stack.ReturnDrawingPolygon(), CropStack::Undo::RestoredCrop);
    EXPECT_EQ(shown(), 7u);
    EXPECT_EQ(stack.polygonVertices().size(), 4u);
    EXPECT_EQ(stack.polygonVertices()[0], (CropVertex{6.5f, CropVertexHeight, 0}));
    // Then its vertices one by one...
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(stack.ReturnDrawingPolygon(), CropStack::Undo::RemovedVertex);
    }
    EXPECT_EQ(shown(), 7u);
    // ...then the points from before the first crop, with the first polygon.
    EXPECT_EQ(stack.ReturnDrawingPolygon(), CropStack::Undo::RestoredCrop);
    EXPECT_EQ(shown(), 10u);
    EXPECT_EQ(stack.polygonVertices()[0], (CropVertex{-0.5f, CropVertexHeight, 0}));
    stack.deletePoint();
    EXPECT_EQ(stack.ReturnDrawingPolygon(), CropStack::Undo::Nothing);
}

TEST_F(CropStackTest, InvertExitConfirmAndAStaleCommit) {
    stack.invert();
    draw(-0.5f, 2.5f);  // inverted: keeps 0, 1, 2
    const CropStack::CropRequest request = stack.cropRequest();
    ASSERT_TRUE(stack.StopDrawingPolygon());
    EXPECT_EQ(shown(), 3u);
    // A crop computed for points no longer shown is refused.
    EXPECT_FALSE(stack.commitCrop(request, PointBuffer()));
    draw(0.5f, 1.5f);
    ASSERT_TRUE(stack.StopDrawingPolygon());
    EXPECT_EQ(shown(), 1u);
    // The separate crop undo brings back the points but leaves the polygon applied.
    EXPECT_TRUE(stack.returnCropMesh());
    EXPECT_EQ(shown(), 3u);
    EXPECT_EQ(stack.historyPolygonVertices().size(), 2u);
    // What a save applies to the file is the crop still shown, with its side.
    ASSERT_EQ(stack.appliedCrops().size(), 1u);
    EXPECT_TRUE(stack.appliedCrops()[0].invert);
    EXPECT_EQ(stack.appliedCrops()[0].polygon[0], (CropVertex{-0.5f, CropVertexHeight, 0}));
    stack.cropExit();  // back to the points from before the first crop
    EXPECT_EQ(shown(), 10u);
    EXPECT_EQ(stack.cropMeshCount(), 0u);
    EXPECT_FALSE(stack.returnCropMesh());

    draw(-0.5f, 2.5f);
    ASSERT_TRUE(stack.StopDrawingPolygon());
    stack.cropConfirm();  // the crop stays on screen
    EXPECT_EQ(shown(), 3u);
    EXPECT_EQ(stack.cropMeshCount(), 0u);
    EXPECT_TRUE(stack.appliedCrops().empty());
    EXPECT_TRUE(stack.historyPolygonVertices().empty());
}

class CropSaveTest : public SavedRunTest {
protected:
    std::vector<std::string> thumbnails;
    CropThumbnail thumbnail = [this](const std::string& name) { thumbnails.push_back(name); };
};

TEST_F(CropSaveTest, ColourBytesSurviveTheRoundTrip) {
    for (int k = 0; k < 256; ++k) {
        EXPECT_EQ(colourByte(float(k) / 255.0f), k);
    }
    EXPECT_EQ(colourByte(std::numeric_limits<float>::quiet_NaN()), 0);
    const float packed = rgbi2float(1, 2, 300, 4);  // an int's low 8 bits: 300 is 44
    unsigned char bytes[4];
    std::memcpy(bytes, &packed, 4);
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 4),
              (std::vector<unsigned char>{1, 2, 44, 4}));
}

TEST_F(CropSaveTest, SaveOverKeepsTheRecordsTheCropsAndTheBandKeepByteForByte) {
    // Records at x = i, y = i, z = 0, each with a label and colour of its own; the polygon
    // encloses x 1 and 2.
    std::vector<std::string> records;
    for (int i = 0; i < 5; ++i) {
        const unsigned char c[4] = {uint8_t(i * 50), uint8_t(255 - i), uint8_t(i), uint8_t(128)};
        records.push_back(pointRecord(float(i), float(i), 0, c, 90 + uint32_t(i)));
    }
    const RecordCrop around{polygonOf({{0.5f, -1}, {2.5f, -1}, {2.5f, 1}, {0.5f, 1}}), false};
    const RecordCrop aroundInverted{around.polygon, true};
    struct Case {
        const char* name;
        std::vector<RecordCrop> crops;
        HeightBandFilter band;
        std::vector<int> kept;
    };
    for (const Case& c : {
             Case{"nothing removed", {}, {}, {0, 1, 2, 3, 4}},
             Case{"the inside removed", {around}, {}, {0, 3, 4}},
             Case{"the outside removed", {aroundInverted}, {}, {1, 2}},
             Case{"the band", {}, {true, 3, 1}, {2, 3, 4}},
             Case{"a crop and the band", {around}, {true, 3, 1}, {3, 4}},
             Case{"both sides removed", {around, aroundInverted}, {}, {}},
         }) {
        SCOPED_TRACE(c.name);
        std::string file, expected;
        for (const std::string& r : records) file += r;
        file += "part";  // a trailing part record is no record
        for (int i : c.kept) expected += records[size_t(i)];
        write("/record/A", file);
        write("/pathRecord/A", pathRecord(1, 2, 3));
        thumbnails.clear();
        const SaveOutcome saved = fileAlbumViewerSaveCropFile(app, "A", c.crops, c.band, thumbnail);
        EXPECT_TRUE(saved.success) << saved.error;
        EXPECT_EQ(read("/record/A"), expected);
        EXPECT_EQ(read("/pathRecord/A"), pathRecord(1, 2, 3));  // untouched
        EXPECT_EQ(thumbnails, (std::vector<std::string>{"A"}));
        EXPECT_FALSE(exists("/record-save.tmp"));
    }

    // A run whose point record file is gone is not recreated, and that is a failure.
    const SaveOutcome gone = fileAlbumViewerSaveCropFile(app, "B", {}, {}, thumbnail);
    EXPECT_FALSE(gone.success);
    EXPECT_FALSE(exists("/record/B"));
}

// A stopped save leaves the run's file as it was.
TEST_F(CropSaveTest, AStoppedSaveLeavesTheFileAsItWas) {
    const unsigned char c[4] = {1, 2, 3, 4};
    const std::string file = pointRecord(1, 2, 3, c) + pointRecord(4, 5, 6, c);
    write("/record/A", file);
    std::stop_source stop;
    stop.request_stop();
    const RecordCrop all{polygonOf({{-9, -9}, {9, -9}, {9, 9}, {-9, 9}}), false};
    const SaveOutcome out = writeCropOver(app, "A", std::span(&all, 1), {}, {}, stop.get_token());
    EXPECT_FALSE(out.success);
    EXPECT_EQ(read("/record/A"), file);
    EXPECT_FALSE(exists("/record-save.tmp"));
}

TEST_F(CropSaveTest, SaveAsNewTakesTheFirstFreeNumber) {
    ProjectList list(app);
    const CameraPose pose{{1, 40, 2}, {0.7071068f, 0, 0, 0.7071068f}};
    ASSERT_EQ(list.AddFile("A", "00:12:07", {}).status, ChangeStatus::Saved);
    const unsigned char c[4] = {1, 2, 3, 4};
    const std::string record = pointRecord(1, 2, 3, c, 42);
    write("/record/A", record);
    for (const char* name : {"A_1", "A_2"}) write(std::string("/record/") + name, "x");
    write("/pathRecord/A", pathRecord(5, 6, 7));
    write("/nmeaRecord/A", "1,2,3,$GPGGA\n");

    const SaveOutcome third = fileAlbumViewerSaveNewFile(app, "A", {}, {}, list, pose, thumbnail);
    ASSERT_TRUE(third.success) << third.error;
    EXPECT_EQ(third.runName, "A_3");
    EXPECT_EQ(read("/record/A_3"), record);
    EXPECT_EQ(read("/pathRecord/A_3"), pathRecord(5, 6, 7));
    EXPECT_EQ(read("/nmeaRecord/A_3"), "1,2,3,$GPGGA\n");
    EXPECT_EQ(list.GetDuration("A_3"), "00:12:07");
    EXPECT_EQ(list.fileDataList().back().fileCameraPos, pose.position);
    EXPECT_EQ(thumbnails, (std::vector<std::string>{"A_3"}));

    // A source without a path record or a project-list entry still saves its points; a stale
    // path record under the new name goes.
    write("/record/B", "x");
    write("/pathRecord/B_1", pathRecord(9, 9, 9));
    write("/nmeaRecord/B_1", "stale");
    const SaveOutcome noPath = fileAlbumViewerSaveNewFile(app, "B", {}, {}, list, pose, {});
    ASSERT_TRUE(noPath.success) << noPath.error;
    EXPECT_EQ(noPath.runName, "B_1");
    EXPECT_TRUE(exists("/record/B_1"));
    EXPECT_FALSE(exists("/pathRecord/B_1") || exists("/nmeaRecord/B_1"));
    EXPECT_EQ(list.GetDuration("B_1"), "00:00");

    // All 31 taken: nothing is written.
    for (int q = 4; q <= 31; ++q) write("/record/A_" + std::to_string(q), "x");
    const SaveOutcome full = fileAlbumViewerSaveNewFile(app, "A", {}, {}, list, pose, {});
    EXPECT_FALSE(full.success);
    EXPECT_FALSE(exists("/record/A_32"));
    EXPECT_EQ(read("/record/A_31"), "x");
}

TEST(Screenshots, CameraDistanceAndTheEndOfRunCapture) {
    EXPECT_NEAR(CalculateCameraDistance(30, 40, 60), 50 / 1.1547005f, 1e-3);
    EXPECT_NEAR(CalculateCameraDistance(3, 4, 90), 2.5f, 1e-5);
    const CaptureView v = endOfRunCapture(-10, 20, 0, 40);
    EXPECT_EQ(v.position.x, 5);
    EXPECT_NEAR(v.position.y, 50 / 1.1547005f, 1e-3);
    EXPECT_EQ(v.position.z, 20);
    EXPECT_FALSE(v.rotation);
    EXPECT_EQ(thumbnailSide(1080), 270);
}

}  // namespace
}  // namespace tervalo::files
