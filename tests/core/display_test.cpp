/*
 * Follows live points from the bounded hand-over list into what a view shows. UpdateMesh takes the
 * waiting points into a growing chunk node and a thinned overview, drops full chunks beyond the
 * point budget and halves the overview when it grows too long. Other tests cover the cell index,
 * the display parameters that become materials, the eye-dome pass, the change stamp and the model
 * templates. They inspect scene nodes, meshes and materials directly, without drawing.
 */
#include <gtest/gtest.h>

#include <functional>

#include "display/display_parameters.hpp"
#include "display/edl_camera.hpp"
#include "display/live_mesh.hpp"
#include "display/models.hpp"
#include "link/point_stream.hpp"
#include "logging/logger.hpp"
#include "scene/change_stamp.hpp"
#include "thinning/cell_key.hpp"

namespace tervalo::display {
namespace {

// Dereferences the results unchecked, so it is meant for coordinates whose index fits; the
// rejected ones are tested through cellIndex itself.
thinning::CellKey cellOf(float x, float y, float z, float r) {
    return {*link::cellIndex(x, r), *link::cellIndex(y, r), *link::cellIndex(z, r)};
}

// At 0.05, both 0.04 and -0.04 divide to a fraction below one and truncate to cell 0, which
// therefore spans -0.05 to 0.05. 0.06 falls in cell 1 and -0.06 in cell -1.
TEST(CellIndex, TruncatesTowardZeroSoCellsAtZeroAreTwiceAsWide) {
    EXPECT_EQ(cellOf(0.01f, 0, 0, 0.05f), cellOf(0.04f, 0, 0, 0.05f));
    EXPECT_EQ(cellOf(-0.04f, 0, 0, 0.05f), cellOf(0.04f, 0, 0, 0.05f));
    EXPECT_NE(cellOf(0.04f, 0, 0, 0.05f), cellOf(0.06f, 0, 0, 0.05f));
    EXPECT_NE(cellOf(-0.04f, 0, 0, 0.05f), cellOf(-0.06f, 0, 0, 0.05f));
}

// 3e7 / 0.01 is 3e9, beyond the 2147483647 of a 32-bit integer. Converting such a value, or a NaN
// or infinity, would be undefined, so it has to be rejected before the conversion.
TEST(CellIndex, RejectsWhatDoesNotFitAnInteger) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const float c : {nan, inf, -inf, 3e7f, -3e7f})
        EXPECT_FALSE(link::cellIndex(c, 0.01f)) << c;
    // The quotient is about -2.147e9, at the very edge of the integer range, and must still be
    // accepted. A rejection would become 0 here, which is not below 0, and fail.
    EXPECT_EQ(link::cellIndex(-21474836.0f, 0.01f).value_or(0) < 0, true);
}

// A full hand-over drops its oldest points, at least half of those waiting, and counts them; a
// batch larger than the whole bound keeps its newest points only.
TEST(HandOverList, DropsTheOldestWhenFull) {
    HandOverList handOver(10);
    // Each point carries its serial number in x, so the lists below show exactly which points
    // survived.
    auto hand = [&](int from, int n) {
        std::vector<LivePoint> batch(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) batch[static_cast<size_t>(i)].x = static_cast<float>(from + i);
        handOver.append(batch.data(), batch.size());
    };
    auto waiting = [&] {
        std::vector<float> xs;
        for (const LivePoint& p : handOver.waiting()) xs.push_back(p.x);
        return xs;
    };
    hand(0, 6);
    hand(6, 6);  // 12 > 10: drops max(2, 6 / 2) = 3
    EXPECT_EQ(handOver.dropped(), 3u);
    EXPECT_EQ(waiting(), (std::vector<float>{3, 4, 5, 6, 7, 8, 9, 10, 11}));
    hand(100, 12);  // the 9 waiting and the batch's first 2
    // 9 waiting and 12 new are 21, 11 over the bound; max(11, 9 / 2) = 11 go, on top of the 3
    // dropped before.
    EXPECT_EQ(handOver.dropped(), 14u);
    EXPECT_EQ(waiting(), (std::vector<float>{102, 103, 104, 105, 106, 107, 108, 109, 110, 111}));
    std::vector<LivePoint> taken;
    // Takes the whole list once it holds more than the given number, and leaves it empty.
    EXPECT_TRUE(handOver.takeIfMoreThan(0, taken));
    EXPECT_EQ(taken.size(), 10u);
    EXPECT_TRUE(waiting().empty());
}

TEST(DisplayParameters, SetInTheirFixedOrderWithTheHeightRangeInModeThree) {
    DisplayParameters d;
    d.displayModeValue = 0;
    const scene::Material rgb = d.materialForCurrentMode();
    std::vector<std::string> names;
    for (const auto& [name, value] : rgb.floats()) names.push_back(name);
    const std::vector<std::string> ten = {
        "_PointSize",   "_zPlat",       "_zPlatRange",  "_Alpha",       "_displayMaxX",
        "_displayMinX", "_displayMaxY", "_displayMinY", "_displayMaxZ", "_displayMinZ"};
    EXPECT_EQ(names, ten);
    EXPECT_EQ(d.materialForCurrentMode().shader(), "Custom/PointCloudShader");
    EXPECT_EQ(d.materialForCurrentMode().getFloat("_zPlatRange"), 100000.0f);

    // In mode three the height range takes positions 4 and 5, where mode zero has _displayMaxX and
    // _displayMinX. The order matters because the shader tables are matched by position.
    d.displayModeValue = 3;
    d.maxAxisValue = 4, d.minAxisValue = -1;
    const scene::Material axis = d.materialForCurrentMode();
    EXPECT_EQ(axis.shader(), "Custom/PointCloudAxis");
    EXPECT_EQ(axis.floats()[4].first, "_MaxAxis");
    EXPECT_EQ(axis.floats()[5].first, "_MinAxis");
    EXPECT_EQ(axis.getFloat("_MaxAxis"), 4.0f);
}

TEST(DisplayParameters, EveryShaderReadsTheTableInTheOrderMaterialsAreSet) {
    for (const std::string_view shader : ModeShaders) {
        DisplayParameters d;
        // The shader of mode three needs a material with the height range; the others are compared
        // with the material of mode zero.
        d.displayModeValue = shader == ModeShaders[3] ? 3 : 0;
        const scene::Material m = d.materialForCurrentMode();
        const auto table = pointShaderParameters(shader);
        // Fatal, because the loop indexes both lists with the same i.
        ASSERT_EQ(table.size(), m.floats().size()) << shader;
        for (size_t i = 0; i < table.size(); ++i) {
            // The initial display state and the shaders' defaults agree.
            EXPECT_EQ(table[i].name, m.floats()[i].first);
            EXPECT_EQ(table[i].defaultValue, m.floats()[i].second) << table[i].name;
        }
    }
}

// The declaration order matters: members are initialised from top to bottom, and mesh, the last
// one, receives references to those above it.
class LiveMeshTest : public ::testing::Test {
protected:
    scene::Node root{"root"};
    scene::Node& chunks = root.addChild("pointcloudrender");
    scene::Node& overview = root.addChild("overview");
    // The default bound takes the 2000000 points of the largest batch here without dropping one.
    HandOverList handOver;
    DisplayParameters display;
    int pointLimit = 1;
    // The budget is passed as a function, so a test can still change pointLimit after the mesh has
    // been built.
    LiveMesh mesh{chunks, overview, handOver, display, [this] { return pointLimit; }};

    void SetUp() override { mesh.Start(); }
    // x is the position within the batch and starts at 0 again for each one, which lets tests
    // recognise the points that thinning kept.
    void hand(size_t n) {
        std::vector<LivePoint> points(n);
        for (size_t i = 0; i < n; ++i) points[i].x = static_cast<float>(i);
        handOver.append(points.data(), n);
    }
    // i is the place among the current children, not the number in the node's name: once chunk 0
    // is dropped, place 0 holds "Mesh Object1".
    size_t chunkSize(size_t i) const { return chunks.children()[i]->pointRenderer->mesh->size(); }
};

TEST_F(LiveMeshTest, WaitsForMoreThanFiveThousandPoints) {
    // The threshold is strict: 5000 points stay in the hand-over list, and one more lets all 5001
    // through in a single batch.
    hand(5000);
    mesh.UpdateMesh();
    EXPECT_TRUE(mesh.IsFirst());
    EXPECT_TRUE(chunks.children().empty());
    hand(1);
    mesh.UpdateMesh();
    ASSERT_EQ(chunks.children().size(), 1u);
    EXPECT_EQ(chunks.children()[0]->name, "Mesh Object0");
    EXPECT_EQ(chunkSize(0), 5001u);
    // Positions 0, 2, ..., 5000 go to the overview: the first point of a batch always does.
    EXPECT_EQ(mesh.overviewListSize(), 2501u);
    // The count covers the chunks and the overview together, so points present in both count
    // twice.
    EXPECT_EQ(mesh.PointCount(), 5001 + 2501);
    EXPECT_EQ(handOver.size(), 0u);
}

TEST_F(LiveMeshTest, ChunkMaterialCarriesTheDisplayParameters) {
    display.displayModeValue = 0;
    display.pointSize = 3;
    hand(6000);
    mesh.UpdateMesh();
    const scene::Material& m = chunks.children()[0]->pointRenderer->material;
    EXPECT_EQ(m.shader(), "Custom/PointCloudShader");
    EXPECT_EQ(m.getFloat("_PointSize"), 3.0f);
    EXPECT_EQ(m.floats().size(), 10u);
}

TEST_F(LiveMeshTest, BudgetOneDropsTheFullChunkAndShowsTheOverview) {
    hand(600000);
    // 600000 points do not fill the chunk, so nothing is dropped yet: the overview list already
    // collects, but its mesh stays empty.
    mesh.UpdateMesh();
    EXPECT_EQ(mesh.downSampleMesh()->size(), 0u);  // not shown before the first drop
    hand(400001);
    mesh.UpdateMesh();
    // Chunk 0 passed a million points: chunk 1 starts, chunk 0 goes, the overview appears.
    ASSERT_EQ(chunks.children().size(), 1u);
    EXPECT_EQ(chunks.children()[0]->name, "Mesh Object1");
    EXPECT_EQ(chunkSize(0), 0u);
    EXPECT_EQ(mesh.meshArrayCount(), 0);
    // Every second point of each batch, counted from the batch's own start: 600000 gives 300000
    // and 400001 gives 200001. The new chunk is empty, so the total below is the overview alone.
    EXPECT_EQ(mesh.downSampleMesh()->size(), 300000u + 200001u);
    EXPECT_EQ(mesh.PointCount(), 500001);
}

// The growing chunk uses up one unit of the budget. Taken literally, a budget of 0 would leave no
// room even for that one.
TEST_F(LiveMeshTest, ABudgetBelowOneActsAsOne) {
    pointLimit = 0;
    hand(6000);
    mesh.UpdateMesh();
    ASSERT_EQ(chunks.children().size(), 1u);  // the growing chunk stays
    EXPECT_EQ(chunkSize(0), 6000u);
}

TEST_F(LiveMeshTest, BudgetFiveKeepsFourFullChunksAndTheGrowingOne) {
    pointLimit = 5;
    for (int i = 0; i < 6; ++i) {
        // One point over a million fills a chunk with each batch. After six batches two full
        // chunks have gone, four remain, and the empty one just started is the fifth child.
        hand(1000001);
        mesh.UpdateMesh();
    }
    ASSERT_EQ(chunks.children().size(), 5u);
    EXPECT_EQ(chunkSize(4), 0u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(chunkSize(i), 1000001u);
    // Six batches went into the overview, halved once on the way.
    EXPECT_GT(mesh.downSampleCount(), 1);
}

TEST_F(LiveMeshTest, HalvesTheOverviewToItsEvenPositions) {
    // With a budget of ten no chunk is dropped here, so it is the halving alone that fills the
    // shown overview mesh.
    pointLimit = 10;
    hand(2000000);  // 1 000 000 overview entries: not yet more than a million
    mesh.UpdateMesh();
    EXPECT_EQ(mesh.overviewListSize(), 1000000u);
    EXPECT_EQ(mesh.downSampleCount(), 1);
    hand(5001);  // 2 501 more: 1 002 501, halved to 501 251
    mesh.UpdateMesh();
    EXPECT_EQ(mesh.downSampleCount(), 2);
    EXPECT_EQ(mesh.overviewListSize(), 501251u);
    EXPECT_EQ(mesh.downSampleMesh()->size(), 501251u);
    // The list held x = 0, 2, 4, 6 and so on; keeping positions 0, 2, 4 leaves 0, 4, 8, so the
    // second point is 4.
    EXPECT_EQ(mesh.downSampleMesh()->points()[1].x, 4.0f);
    const int before = mesh.PointCount();
    hand(8000);  // now every 4th point: 2 000
    mesh.UpdateMesh();
    EXPECT_EQ(mesh.PointCount(), before + 8000 + 2000);
}

// Between halvings a drop appends the overview points added since the last one to the shown
// mesh (same content, so the renderer sends only them); a halving replaces it whole.
TEST_F(LiveMeshTest, DropsAppendToTheOverviewAndOnlyHalvingsReplaceIt) {
    // One reference serves the whole test, since appending and replacing both change this same
    // mesh object. The content id is what tells the two apart.
    const auto& shown = *mesh.downSampleMesh();
    hand(1000001);
    mesh.UpdateMesh();  // chunk 0 full, dropped: the overview appears
    const uint64_t content = shown.contentId();
    EXPECT_EQ(shown.size(), 500001u);
    hand(1000001);
    mesh.UpdateMesh();  // 1 000 002 overview entries: dropped, then halved
    EXPECT_NE(shown.contentId(), content);
    EXPECT_EQ(shown.size(), 500001u);
    const uint64_t halved = shown.contentId();
    hand(1000001);
    mesh.UpdateMesh();  // dropped again: 250 001 more overview entries, appended
    EXPECT_EQ(shown.contentId(), halved);
    // The halving left 500001 of 1000002, and every 4th of 1000001 points adds 250001.
    EXPECT_EQ(shown.size(), 750002u);
    EXPECT_EQ(mesh.overviewListSize(), 750002u);
    // What is shown is exactly the overview lists: every 4th point of each batch by now.
    EXPECT_EQ(shown.points().back().x, 1000000.0f);
    // x runs from 0 to 1000000 in the batch. 1000000 is a multiple of 4, so it is taken last, with
    // 999996 just before it.
    EXPECT_EQ(shown.points()[shown.size() - 2].x, 999996.0f);
}

TEST_F(LiveMeshTest, ClearReturnsToEmpty) {
    hand(6000);
    mesh.UpdateMesh();
    // These points are still waiting when clear is called, and it must discard them along with the
    // chunks. Afterwards the node numbers start from 0 again.
    hand(100);
    mesh.clear();
    EXPECT_TRUE(mesh.IsFirst());
    EXPECT_TRUE(chunks.children().empty());
    EXPECT_EQ(mesh.PointCount(), 0);
    EXPECT_EQ(handOver.size(), 0u);
    hand(6000);
    mesh.UpdateMesh();
    EXPECT_EQ(chunks.children()[0]->name, "Mesh Object0");
}

struct CapturedLines : logging::LogSink {
    std::vector<std::string> lines;
    void write(logging::Level, std::string_view line, std::string_view) override {
        // Copies the text, as a string_view does not own what it points to.
        lines.emplace_back(line);
    }
};

TEST(EdlCamera, MakesItsMaterialsOnceAndScalesTheEffectByTheFarPlane) {
    auto log = std::make_shared<CapturedLines>();
    // The logger is shared by the whole process, so the sink is taken out again once the passes
    // have run.
    logging::Logger::instance().addSink(log);
    scene::Camera camera;
    camera.farPlane = 500;
    Edl::EdlCamera edl(&camera, &camera);

    const auto on = edl.postProcess();
    ASSERT_TRUE(on);
    EXPECT_EQ(on->shader(), Edl::EdlShader);
    EXPECT_EQ(on->getFloat("_Radius"), 2.0f);
    EXPECT_EQ(on->getFloat("_ExpScale"), 1.5f);
    EXPECT_EQ(on->getFloat("_EdlScale"), 0.5f);
    // Eight directions in steps of 45 degrees: index 2 is 90 degrees, (0, 1), and index 5 is 225
    // degrees, with x = -0.7071.
    const auto* directions = on->getVectorArray("_NeighbourAddress");
    ASSERT_NE(directions, nullptr);
    ASSERT_EQ(directions->size(), 8u);
    EXPECT_NEAR((*directions)[2].x, 0.0f, 1e-6f);  // a quarter turn
    EXPECT_NEAR((*directions)[2].y, 1.0f, 1e-6f);
    EXPECT_NEAR((*directions)[5].x, -0.70710678f, 1e-6f);

    // Off: the pass-through, without the effect's parameters.
    edl._edlOn = false;
    const auto off = edl.postProcess();
    ASSERT_TRUE(off);
    EXPECT_EQ(off->shader(), Edl::EdlOffShader);
    EXPECT_TRUE(off->floats().empty());
    edl._edlOn = true;
    edl.postProcess();
    logging::Logger::instance().removeSink(log.get());
    // The first pass already returned the effect's material, yet the pass-through is logged before
    // it, so both are made on that first call. Two lines after three passes show that later ones
    // reuse them.
    EXPECT_EQ(log->lines, (std::vector<std::string>{
                              "[Display] eye-dome lighting: the pass-through material is made",
                              "[Display] eye-dome lighting: the effect's material is made"}));

    // Disabled (the platform cannot run it), or without a camera: no pass at all.
    edl.enabled = false;
    EXPECT_FALSE(edl.postProcess());
    EXPECT_FALSE(Edl::EdlCamera().postProcess());
}

TEST(EdlCamera, SourceCameraTakesTheClipPlanesAndFieldOfView) {
    scene::Camera view, source;
    view.nearPlane = 0.3f, view.farPlane = 70, view.fieldOfViewDeg = 45;
    Edl::EdlCamera edl(&view, &source);
    edl._migrateSettings = false;
    edl.Update();
    // With the switch off, Update leaves the source camera at its defaults.
    EXPECT_EQ(source.farPlane, scene::Camera{}.farPlane);
    edl._migrateSettings = true;
    edl.Update();
    EXPECT_EQ(source.nearPlane, 0.3f);
    EXPECT_EQ(source.farPlane, 70.0f);
    EXPECT_EQ(source.fieldOfViewDeg, 45.0f);
}

// The stamp moves with every change a view would show and stays put otherwise.
TEST(ChangeStamp, MovesWithEveryVisibleChangeOnly) {
    scene::Node root("root");
    scene::Node& cloud = root.addChild("cloud");
    cloud.pointRenderer = scene::PointRenderer{std::make_shared<scene::PointMesh>(),
                                               scene::Material("Custom/PointCloudShader")};
    scene::Node& path = root.addChild("line");
    path.lineRenderer = scene::LineRenderer{std::make_shared<scene::LineStrip>()};
    addDeviceFigures(root);
    scene::Camera camera;
    // Built anew from the scene on each call, so two equal stamps come from the state itself and
    // not from something remembered.
    const auto stamp = [&] { return scene::ChangeStamp().add(root).add(camera).value(); };

    // The changes add up on one scene, each compared with the stamp after the one before.
    // Replacing puts three points where three equal ones were, so neither the size nor the values
    // can reveal it. Marking the camera as changed alters no visible field either.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"points appended", [&] { cloud.pointRenderer->mesh->append(std::vector<LivePoint>(3)); }},
        {"points replaced", [&] { cloud.pointRenderer->mesh->assign(std::vector<LivePoint>(3)); }},
        {"a parameter", [&] { cloud.pointRenderer->material.setFloat("_Alpha", 0.5f); }},
        {"the material",
         [&] { cloud.pointRenderer->material = scene::Material("Custom/PointCloudMono"); }},
        {"a node moved", [&] { cloud.position.y = 2; }},
        {"a node hidden", [&] { cloud.active = false; }},
        {"a figure shown", [&] { root.find("Orbisk")->active = true; }},
        {"a node added", [&] { root.addChild("marker"); }},
        {"a line vertex",
         [&] {
             path.lineRenderer->line->append({1, 2, 3});
         }},
        {"the line width", [&] { path.lineRenderer->width = 0.1f; }},
        {"the camera moved", [&] { camera.position.x += 1; }},
        {"the camera's field of view", [&] { camera.fieldOfViewDeg = 40; }},
        {"the camera marked changed", [&] { camera.touch(); }},
    };
    uint64_t before = stamp();
    EXPECT_EQ(stamp(), before);
    for (const auto& [what, change] : changes) {
        change();
        const uint64_t after = stamp();
        EXPECT_NE(after, before) << what;
        // Asking again without a change must give the same value, or a view would redraw for
        // nothing.
        EXPECT_EQ(stamp(), after) << what;
        before = after;
    }
}

TEST(Models, FiguresAndMarkerTemplatesByName) {
    scene::Node root("root");
    addDeviceFigures(root);
    for (const char* name : {"Orbisk", "kestra"}) {
        const scene::Node* figure = root.find(name);
        ASSERT_NE(figure, nullptr) << name;
        ASSERT_TRUE(figure->modelRenderer) << name;
        EXPECT_FALSE(figure->modelRenderer->mesh->triangles().empty());
    }
    // This figure exists as a node but has no model, so code that walks the figures must check
    // modelRenderer before using it.
    ASSERT_NE(root.find("nullObject"), nullptr);
    EXPECT_FALSE(root.find("nullObject")->modelRenderer);
    for (const char* key : {"instaView", "hiResCamView", "sphereView"}) {
        scene::Node* marker = instantiateTemplate(root, key, std::string("m-") + key);
        ASSERT_NE(marker, nullptr) << key;
        EXPECT_TRUE(marker->modelRenderer);
    }
    EXPECT_EQ(instantiateTemplate(root, "noSuchView", "x"), nullptr);
}

}  // namespace
}  // namespace tervalo::display
