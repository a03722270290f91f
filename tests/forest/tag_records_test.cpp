/*
 * Checks tags from their text form to their markers in the scene. Records become a file or a
 * one-line payload, names that would break that format are refused, and the panel's state decides
 * what a press on the map means. The marker tests share one parent node between markers and
 * reference circles, so picking, removing and clearing must leave the circles alone. Rays are cast
 * through the whole tree and their hits handed to the marks, which find the marker they belong to.
 */
#include "forest/tag_records.hpp"

#include <gtest/gtest.h>

#include "forest/tag_panel.hpp"
#include "scene/ray_cast.hpp"

namespace tervalo::forest {
namespace {

TEST(TagFile, TwoTagsGiveTheFileAndThePayload) {
    const std::vector<ForestScanData> tags = {
        {tagTimestamp({2024, 1, 31, 15, 45, 12}), "Pine", {1.5f, 1.3f, -2.25f}},
        {tagTimestamp({2024, 1, 31, 15, 45, 30}), "Oak", {3.0f, 1.3f, 4.0f}},
    };
    // The file ends each record with a line break, while the payload ends it with a comma and so
    // runs all records together on one line. The date fields become one number: 2024-01-31
    // 15:45:12 gives 20240131154512.
    EXPECT_EQ(tagFileText(tags), "20240131154512,Pine,1.5,1.3,-2.25\n20240131154530,Oak,3,1.3,4\n");
    EXPECT_EQ(tagPayload("", tags),
              "20240131154512,Pine,1.5,1.3,-2.25,20240131154530,Oak,3,1.3,4,");
    // 17 characters are the prefix "P," (2), the timestamp (14) and the comma after it.
    EXPECT_EQ(tagPayload("P,", tags).substr(0, 17), "P,20240131154512,");
    EXPECT_EQ(tagPayload("P,", {}), "P,");
    EXPECT_EQ(tagFileText({}), "");
}

TEST(TagFile, NumbersHaveAtMostSevenSignificantDigits) {
    // 12.345671 loses its eighth digit, and negative zero is written without its sign.
    const std::vector<std::pair<float, const char*>> cases = {
        {12.345671f, "12.34567"},
        {-3.5f, "-3.5"},
        {0.0f, "0"},
        {-0.0f, "0"},
        {1234567.0f, "1234567"},
        {0.1f, "0.1"},
        {-250.125f, "-250.125"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(tagNumber(value), text) << text;
}

TEST(TagName, NamesThatWouldSplitOrBlankARecordAreRefused) {
    using R = TagNameRefusal;
    // A comma separates fields and a line break separates records, so neither may occur in a name.
    // A leading blank is kept as part of the name, but a name of blanks alone counts as empty.
    const std::vector<std::pair<std::string, std::optional<R>>> cases = {
        {"Pine", std::nullopt}, {" Oak", std::nullopt},      {"松树 12", std::nullopt},
        {"", R::Empty},         {"   ", R::Empty},           {"Pine,Oak", R::Comma},
        {",", R::Comma},        {"Pine\nOak", R::LineBreak}, {"Pine\r", R::LineBreak},
    };
    for (const auto& [name, refusal] : cases) EXPECT_EQ(refuseTagName(name), refusal) << name;
}

TEST(TagPanel, PressesOpenCancelAndClose) {
    using S = TagPanel::State;
    using P = TagPanel::Press;
    TagPanel panel;
    EXPECT_EQ(panel.state(), S::ClosedReady);
    EXPECT_EQ(panel.press(), P::Pick);
    // The flag passed to open() is what editing() reports until the panel is left.
    panel.open(false);
    EXPECT_EQ(panel.state(), S::Open);
    EXPECT_FALSE(panel.editing());
    EXPECT_EQ(panel.press(), P::Ignore);  // presses go to the panel, not to the map
    // close() makes the panel ready at once, whereas cancel() below costs one extra press before
    // the map picks again.
    panel.close();
    EXPECT_EQ(panel.state(), S::ClosedReady);
    panel.open(true);
    EXPECT_TRUE(panel.shown());
    EXPECT_TRUE(panel.editing());
    panel.cancel();
    EXPECT_EQ(panel.state(), S::ClosedAfterCancel);
    EXPECT_FALSE(panel.editing());
    // After a cancel the first press only re-arms; the second picks.
    EXPECT_EQ(panel.press(), P::Rearm);
    EXPECT_EQ(panel.state(), S::ClosedReady);
    EXPECT_EQ(panel.press(), P::Pick);
}

struct MarksFixture : ::testing::Test {
    scene::Node root{"root"};
    // Refers to a child of root and is itself handed to marks. Members are initialised in the
    // order of declaration, so these three must stay in this order.
    scene::Node& tagMark = root.addChild("tagMark");
    TagMarks marks{tagMark};

    // Straight down onto the map point (x, z).
    static scene::Ray down(float x, float z) { return {{x, 500.0f, z}, {0.0f, -1.0f, 0.0f}}; }
};

TEST_F(MarksFixture, RayPicksAMarkerMissesTheGroundAndTakesTheLastOfTwo) {
    addReferenceCircles(tagMark);
    // At scale 10 a marker's collider reaches 0.4 m.
    scene::Node& pine = marks.create({1, "Pine", {0, 1.3f, 0}}, {0, 400, 0}, 10.0f, 0);
    // The ray passes 0.28 m from the marker's centre (0.2 m along each axis), within the 0.4 m
    // reach; the next one, 3 m away, is not.
    EXPECT_EQ(marks.pick(scene::raycastAll(root, down(0.2f, 0.2f))), &pine);
    EXPECT_EQ(marks.pick(scene::raycastAll(root, down(3.0f, 0.0f))), nullptr);
    // A bigger marker reaches further: the collider scales with the node.
    marks.setMarkerScale(80.0f);
    // Eight times the scale gives eight times the reach, 0.4 m to 3.2 m, so the ray that missed at
    // 3 m now hits.
    EXPECT_EQ(marks.pick(scene::raycastAll(root, down(3.0f, 0.0f))), &pine);
    marks.setMarkerScale(10.0f);
    scene::Node& oak = marks.create({2, "Oak", {0.5f, 1.3f, 0}}, {0.5f, 400, 0}, 10.0f, 0);
    // At x = 0.3 the ray is 0.3 m from Pine and 0.2 m from Oak, so it meets both colliders; the
    // pick goes to Oak, created last.
    const auto hits = scene::raycastAll(root, down(0.3f, 0.0f));
    EXPECT_EQ(hits.size(), 2u);
    EXPECT_EQ(marks.pick(hits), &oak);
    // An inactive marker (forest mode off) is not hit.
    oak.active = false;
    EXPECT_EQ(marks.pick(scene::raycastAll(root, down(0.3f, 0.0f))), &pine);
}

TEST_F(MarksFixture, RenameKeepsPlaceAndDataDeleteAndClearKeepTheCircles) {
    addReferenceCircles(tagMark);
    // The three circles are the base for the later counts: with two markers left there are 5
    // children, and after removeAll() 3 again.
    ASSERT_EQ(tagMark.children().size(), 3u);
    scene::Node& pine = marks.create({1, "Pine", {1, 1.3f, 2}}, {1, 400, 2}, 1.0f, 0);
    scene::Node& oak = marks.create({2, "Oak", {3, 1.3f, 4}}, {3, 400, 4}, 1.0f, 0);
    marks.create({3, "Birch", {5, 1.3f, 6}}, {5, 400, 6}, 1.0f, 0);
    marks.rename(pine, "Spruce");
    EXPECT_EQ(pine.find("tagName")->label->text, "Spruce");
    // Records come in the order of creation, and a rename changes neither that order nor the
    // timestamp and position.
    auto records = marks.records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].name, "Spruce");
    EXPECT_EQ(records[0].timestamp, 1);
    EXPECT_EQ(records[0].position, glm::vec3(1, 1.3f, 2));
    marks.remove(oak);
    records = marks.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].name, "Birch");
    EXPECT_EQ(tagMark.children().size(), 5u);
    marks.removeAll();
    EXPECT_EQ(marks.size(), 0u);
    ASSERT_EQ(tagMark.children().size(), 3u);
    EXPECT_EQ(tagMark.children()[0]->name, "Circle_10");
}

TEST(ReferenceCircles, ClosedLinesOfSixtyOnePointsTwoDashed) {
    scene::Node tagMark("tagMark");
    addReferenceCircles(tagMark);
    for (const auto& [name, radius, dashed] : {std::tuple{"Circle_10", 10.0f, true},
                                               {"Circle_20", 20.0f, true},
                                               {"Circle_25", 25.0f, false}}) {
        // Only the first tuple in the loop's list names its type; the braced ones after it take
        // theirs from it.
        const scene::Node* circle = tagMark.find(name);
        ASSERT_TRUE(circle && circle->lineRenderer) << name;
        const auto& points = circle->lineRenderer->line->points();
        // 60 steps of 6 degrees, plus the first point repeated to close the line. Point 15 is
        // therefore at 90 degrees, where z equals the radius.
        ASSERT_EQ(points.size(), 61u);
        EXPECT_EQ(points.front(), points.back());
        EXPECT_NEAR(points[15].z, radius, 1e-4);
        EXPECT_EQ(circle->lineRenderer->dashPeriod > 0, dashed) << name;
    }
}

}  // namespace
}  // namespace tervalo::forest
