// Off-screen GL rendering of small point clouds, checked pixel by pixel. Runs on an X server
// (Xvfb with Mesa llvmpipe in CI); every case runs on a desktop GL 3.3 core context and on an
// OpenGL ES 3 context, so the shaders are compiled both ways.

#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <glm/vec2.hpp>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "display/display_parameters.hpp"
#include "display/edl_camera.hpp"
#include "display/hand_over_list.hpp"
#include "display/live_mesh.hpp"
#include "display/models.hpp"
#include "forest/forest_camera.hpp"
#include "forest/tag_records.hpp"
#include "platform/render/offscreen_renderer.hpp"
#include "platform/render/point_cloud_item.hpp"
#include "platform/render/scene_renderer.hpp"
#include "scene/camera.hpp"
#include "scene/node.hpp"

namespace tervalo::render {
namespace {

constexpr QSize kSize(128, 96);
// The camera below shows scene x in [-4/3, 4/3] and y in [-1, 1]: 48 pixels per metre.
constexpr float kPixelsPerMetre = 48.0f;
constexpr float kPointSize = 6.0f;

// Largest per-channel difference still taken as the expected colour. llvmpipe rasterizes these
// flat-coloured points exactly; what remains is rounding of colours to 8 bits (the background's
// 0.1 is 25.5 levels), so a few levels suffice while any two colours used here differ by >= 100.
constexpr int kTolerance = 8;

const QColor kBackground = QColor::fromRgbF(0.1f, 0.1f, 0.12f);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);
const QColor kBlue(0, 0, 255);

// Orthographic, looking along +z from -z with y up (the scene's frame is left-handed): screen x
// is scene x, screen y is scene y, and a smaller z is nearer.
scene::Camera frontCamera() {
    scene::Camera camera;
    camera.position = {0.0f, 0.0f, -10.0f};
    camera.target = {0.0f, 0.0f, 0.0f};
    camera.orthographic = true;
    camera.orthographicSize = 1.0f;
    camera.nearPlane = 1.0f;
    camera.farPlane = 20.0f;
    return camera;
}

// A filled axis-aligned rectangle of points in the scene's x-y plane, at depth z.
struct Block {
    glm::vec2 lo, hi;
    float z;
    QColor colour;
};

// Blocks far enough apart that their drawn squares never touch.
const Block kRedBlock{{-1.1f, 0.25f}, {-0.5f, 0.65f}, -0.5f, kRed};     // upper left, nearest
const Block kBlueBlock{{-0.2f, -0.15f}, {0.2f, 0.15f}, 0.0f, kBlue};    // centre
const Block kGreenBlock{{0.5f, -0.65f}, {1.1f, -0.25f}, 0.5f, kGreen};  // lower right, farthest

// Points `step` apart (0.05 m is 2.4 px), so squares of kPointSize pixels cover the block
// without gaps; `offset` is subtracted, for a node that puts it back.
std::vector<LivePoint> pointsOf(const Block& block, glm::vec3 offset = glm::vec3(0.0f),
                                float step = 0.05f) {
    std::vector<LivePoint> points;
    const int nx = int((block.hi.x - block.lo.x) / step + 0.5f);
    const int ny = int((block.hi.y - block.lo.y) / step + 0.5f);
    for (int i = 0; i <= nx; ++i) {
        for (int j = 0; j <= ny; ++j) {
            points.push_back({block.lo.x + float(i) * step - offset.x,
                              block.lo.y + float(j) * step - offset.y, block.z - offset.z,
                              float(block.colour.redF()), float(block.colour.greenF()),
                              float(block.colour.blueF()), 1.0f});
        }
    }
    return points;
}

// Pixel rectangle covered by the centres of a block's points, grown by `margin` pixels.
QRectF pixelsOf(const Block& block, float margin) {
    const float aspect = float(kSize.width()) / float(kSize.height());
    const float left = (block.lo.x + aspect) * kPixelsPerMetre;
    const float right = (block.hi.x + aspect) * kPixelsPerMetre;
    const float top = (1.0f - block.hi.y) * kPixelsPerMetre;
    const float bottom = (1.0f - block.lo.y) * kPixelsPerMetre;
    return QRectF(QPointF(left - margin, top - margin), QPointF(right + margin, bottom + margin));
}

bool near(const QColor& actual, const QColor& expected) {
    return std::abs(actual.red() - expected.red()) <= kTolerance &&
           std::abs(actual.green() - expected.green()) <= kTolerance &&
           std::abs(actual.blue() - expected.blue()) <= kTolerance;
}

// Checks the whole picture: inside each shown block (2 px in from its outer points) only its
// colour; more than half a point plus 2 px away from every block only background; in between,
// the block's colour or background.
void expectPicture(const QImage& image, const std::vector<Block>& shown,
                   float pointSize = kPointSize) {
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.size(), kSize);
    int wrong = 0;
    QString firstWrong;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QPointF centre(x + 0.5, y + 0.5);
            const QColor pixel = image.pixelColor(x, y);
            std::vector<QColor> allowed{kBackground};
            for (const Block& block : shown) {
                if (pixelsOf(block, -2.0f).contains(centre)) {
                    allowed = {block.colour};
                    break;
                }
                if (pixelsOf(block, pointSize * 0.5f + 2.0f).contains(centre)) {
                    allowed.push_back(block.colour);
                }
            }
            const bool ok = std::any_of(allowed.begin(), allowed.end(),
                                        [&](const QColor& c) { return near(pixel, c); });
            if (!ok && wrong++ == 0) {
                firstWrong = QString("(%1, %2) is %3").arg(x).arg(y).arg(pixel.name());
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "wrong pixels, first " << firstWrong.toStdString();
}

int pixelsNotBackground(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) count += !near(image.pixelColor(x, y), kBackground);
    }
    return count;
}

scene::Material pointMaterial(std::vector<std::pair<std::string, float>> floats = {},
                              std::string shader = "Custom/PointCloudShader") {
    scene::Material material(std::move(shader));
    material.setFloat("_PointSize", kPointSize);
    for (const auto& [name, value] : floats) material.setFloat(name, value);
    return material;
}

scene::Node& addCloud(scene::Node& parent, std::string name, std::vector<LivePoint> points,
                      scene::Material material = pointMaterial()) {
    scene::Node& node = parent.addChild(std::move(name));
    auto mesh = std::make_shared<scene::PointMesh>();
    mesh->assign(std::move(points));
    node.pointRenderer = scene::PointRenderer{std::move(mesh), std::move(material)};
    return node;
}

enum class Api { Desktop, Es };

class RenderTest : public ::testing::TestWithParam<Api> {
protected:
    void SetUp() override {
        QSurfaceFormat format = preferredOffscreenFormat();
        if (GetParam() == Api::Es) {
            format.setRenderableType(QSurfaceFormat::OpenGLES);
            format.setVersion(3, 0);
            format.setProfile(QSurfaceFormat::NoProfile);
        }
        renderer_ = std::make_unique<OffscreenRenderer>(format);
        ASSERT_TRUE(renderer_->isValid());
        const bool gotEs = renderer_->format().renderableType() == QSurfaceFormat::OpenGLES;
        if (GetParam() == Api::Es && !gotEs) GTEST_SKIP() << "no OpenGL ES 3 context here";
        ASSERT_EQ(gotEs, GetParam() == Api::Es);
    }

    QImage render() { return renderer_->render(root_, camera_, kSize); }
    const RenderStats& stats() const { return renderer_->stats(); }

    std::unique_ptr<OffscreenRenderer> renderer_;
    scene::Node root_{"root"};
    scene::Camera camera_ = frontCamera();
};

TEST_P(RenderTest, DrawsEveryNodeWithItsOwnColoursAndTransform) {
    addCloud(root_, "red", pointsOf(kRedBlock));
    // Green is built around the origin and put in place by its node.
    const glm::vec3 offset(0.8f, -0.45f, 0.0f);
    addCloud(root_, "green", pointsOf(kGreenBlock, offset)).position = offset;

    expectPicture(render(), {kRedBlock, kGreenBlock});
    EXPECT_EQ(stats().drawItems, 2u);
    EXPECT_EQ(stats().meshes, 2u);
}

TEST_P(RenderTest, AppendedPointsAreSentAloneAndJoinTheEarlierOnes) {
    scene::Node& cloud = addCloud(root_, "cloud", pointsOf(kRedBlock));
    const size_t redCount = cloud.pointRenderer->mesh->size();
    expectPicture(render(), {kRedBlock});
    EXPECT_EQ(stats().uploadedPoints, redCount);

    // More points than the first buffer has room for: it must grow on the GPU, keeping red.
    const std::vector<LivePoint> blue = pointsOf(kBlueBlock, glm::vec3(0.0f), 0.01f);
    const std::vector<LivePoint> green = pointsOf(kGreenBlock);
    ASSERT_GT(redCount + blue.size() + green.size(), 1024u);
    cloud.pointRenderer->mesh->append(blue);
    cloud.pointRenderer->mesh->append(green);
    expectPicture(render(), {kRedBlock, kBlueBlock, kGreenBlock});
    EXPECT_EQ(stats().stagedPoints, blue.size() + green.size());
    EXPECT_EQ(stats().uploadedPoints, blue.size() + green.size());
    EXPECT_EQ(stats().residentPoints, redCount + blue.size() + green.size());
    EXPECT_EQ(stats().bufferGrowths, 1u);

    // Nothing new: nothing copied, everything still drawn.
    expectPicture(render(), {kRedBlock, kBlueBlock, kGreenBlock});
    EXPECT_EQ(stats().stagedPoints, 0u);
    EXPECT_EQ(stats().uploadedPoints, 0u);
}

TEST_P(RenderTest, NewContentReplacesTheOldAndClearLeavesNothing) {
    scene::PointMesh& mesh = *addCloud(root_, "cloud", pointsOf(kRedBlock)).pointRenderer->mesh;
    expectPicture(render(), {kRedBlock});

    mesh.assign(pointsOf(kGreenBlock));
    expectPicture(render(), {kGreenBlock});
    EXPECT_EQ(stats().uploadedPoints, mesh.size());
    EXPECT_EQ(stats().residentPoints, mesh.size());

    mesh.clear();
    expectPicture(render(), {});
    EXPECT_EQ(stats().residentPoints, 0u);
}

TEST_P(RenderTest, OnlyNodesActiveInTheHierarchyAreDrawnAndRemovedMeshesAreFreed) {
    scene::Node& group = root_.addChild("group");
    addCloud(group, "red", pointsOf(kRedBlock));
    addCloud(root_, "green", pointsOf(kGreenBlock));
    expectPicture(render(), {kRedBlock, kGreenBlock});

    group.active = false;
    expectPicture(render(), {kGreenBlock});
    EXPECT_EQ(stats().meshes, 1u);

    root_.destroyChild(1);  // green
    expectPicture(render(), {});
    EXPECT_EQ(stats().meshes, 0u);
    EXPECT_EQ(stats().residentPoints, 0u);
}

// The height band and the display box work in scene coordinates, whatever the node's transform.
TEST_P(RenderTest, HeightBandAndDisplayBoxHidePointsOutside) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, float>> floats;
        std::vector<Block> shown;
    };
    const std::vector<Case> cases{
        {"defaults", {}, {kRedBlock, kBlueBlock, kGreenBlock}},
        {"band around red", {{"_zPlat", 0.45f}, {"_zPlatRange", 0.21f}}, {kRedBlock}},
        {"band around blue", {{"_zPlat", 0.0f}, {"_zPlatRange", 0.16f}}, {kBlueBlock}},
        {"min x", {{"_displayMinX", -0.3f}}, {kBlueBlock, kGreenBlock}},
        {"max x", {{"_displayMaxX", 0.3f}}, {kRedBlock, kBlueBlock}},
        {"min y", {{"_displayMinY", -0.2f}}, {kRedBlock, kBlueBlock}},
        {"max y", {{"_displayMaxY", 0.2f}}, {kBlueBlock, kGreenBlock}},
        {"min z", {{"_displayMinZ", -0.25f}}, {kBlueBlock, kGreenBlock}},
        {"max z", {{"_displayMaxZ", -0.25f}}, {kRedBlock}},
        {"min and max x", {{"_displayMinX", -0.3f}, {"_displayMaxX", 0.3f}}, {kBlueBlock}},
    };
    const glm::vec3 offset(1.0f, 0.5f, -2.0f);
    std::vector<LivePoint> points;
    for (const Block& block : {kRedBlock, kBlueBlock, kGreenBlock}) {
        const auto blockPoints = pointsOf(block, offset);
        points.insert(points.end(), blockPoints.begin(), blockPoints.end());
    }
    scene::Node& cloud = addCloud(root_, "cloud", points);
    cloud.position = offset;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cloud.pointRenderer->material = pointMaterial(c.floats);
        expectPicture(render(), c.shown);
    }
}

TEST_P(RenderTest, PointSizeSetsTheSquareEachPointCovers) {
    // One point on a pixel centre: an odd size n covers exactly n x n pixels.
    const float half = 0.5f / kPixelsPerMetre;
    scene::Node& dot = addCloud(root_, "dot", {{half, -half, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f}});
    const std::pair<float, int> sizes[] = {{1.0f, 1}, {5.0f, 25}, {9.0f, 81}};
    for (const auto& [size, pixels] : sizes) {
        SCOPED_TRACE(size);
        dot.pointRenderer->material = pointMaterial({{"_PointSize", size}});
        EXPECT_EQ(pixelsNotBackground(render()), pixels);
    }
    dot.pointRenderer->material = scene::Material("Custom/PointCloudShader");  // default size 1
    EXPECT_EQ(pixelsNotBackground(render()), 1);
}

TEST_P(RenderTest, AlphaBelowOneBlendsOverTheBackground) {
    // One point: overlapping translucent points would blend over each other.
    addCloud(root_, "dot", {{0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f}},
             pointMaterial({{"_Alpha", 0.5f}}));
    const QImage image = render();
    const QColor centre = image.pixelColor(kSize.width() / 2, kSize.height() / 2);
    const QColor expected = QColor::fromRgbF(0.5f * 1.0f + 0.5f * 0.1f, 0.5f * 0.1f, 0.5f * 0.12f);
    EXPECT_TRUE(near(centre, expected)) << centre.name().toStdString();
    EXPECT_EQ(centre.alpha(), 255);  // the picture itself stays opaque
}

int unknownShaderWarnings = 0;

TEST_P(RenderTest, UnknownShaderDrawsWithThePointCloudShaderAndWarnsOnce) {
    // The warning is once per process, so each run needs a name of its own.
    static std::string unknown;
    unknown = GetParam() == Api::Desktop ? "Custom/NotWrittenYet" : "Custom/NotWrittenYetEither";
    addCloud(root_, "red", pointsOf(kRedBlock), pointMaterial({}, unknown));
    unknownShaderWarnings = 0;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            unknownShaderWarnings += text.contains(QString::fromStdString(unknown) + '"');
        });
    const QImage first = render();
    const QImage second = render();
    qInstallMessageHandler(previous);
    expectPicture(first, {kRedBlock});
    expectPicture(second, {kRedBlock});
    EXPECT_EQ(unknownShaderWarnings, 1);
}

// Two blocks whose points carry an intensity in their fourth byte: red, bright and high; green,
// dark and low. Each mode colours them by its own rule, and the height band hides the low one in
// every mode.
TEST_P(RenderTest, EachColourModeGivesItsColoursAndTheBandHidesInEveryMode) {
    std::vector<LivePoint> points = pointsOf(kRedBlock);
    for (LivePoint& p : pointsOf(kGreenBlock)) {
        p.a = 0.0f;
        points.push_back(p);
    }
    scene::Node& cloud = addCloud(root_, "cloud", points);
    const QPoint high = pixelsOf(kRedBlock, 0).center().toPoint();
    const QPoint low = pixelsOf(kGreenBlock, 0).center().toPoint();
    const QColor mono = QColor::fromRgbF(0.86f, 0.88f, 0.90f);
    struct Case {
        int mode;
        QColor high, low;
    };
    const Case cases[] = {
        {0, kRed, kGreen},                               // the points' own colours
        {1, QColor(255, 255, 255), QColor(51, 51, 51)},  // intensity 1 and 0 in grey
        {2, mono, mono},                                 // one colour
        {3, QColor(253, 231, 37), QColor(68, 1, 84)},    // the ends of the height ramp
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        scene::Material material(std::string(display::ModeShaders[size_t(c.mode)]));
        material.setFloat("_PointSize", kPointSize);
        material.setFloat("_MaxAxis", 0.25f);  // red is above the range, green below
        material.setFloat("_MinAxis", -0.25f);
        cloud.pointRenderer->material = material;
        QImage image = render();
        EXPECT_TRUE(near(image.pixelColor(high), c.high))
            << image.pixelColor(high).name().toStdString();
        EXPECT_TRUE(near(image.pixelColor(low), c.low))
            << image.pixelColor(low).name().toStdString();

        cloud.pointRenderer->material.setFloat("_zPlat", 0.45f);
        cloud.pointRenderer->material.setFloat("_zPlatRange", 0.25f);
        image = render();
        EXPECT_TRUE(near(image.pixelColor(high), c.high));
        EXPECT_TRUE(near(image.pixelColor(low), kBackground))
            << image.pixelColor(low).name().toStdString();
    }
}

// A near block over the middle of a far one. Eye-dome lighting darkens the far block where it
// meets the near one (its neighbours there are nearer) and leaves flat areas as they are; off,
// the pass-through gives the same picture as drawing without any pass.
TEST_P(RenderTest, EyeDomeLightingDarkensADepthEdgeAndLeavesFlatAreas) {
    const Block far{{-1.0f, -0.7f}, {1.0f, 0.7f}, 0.5f, kBlue};
    const Block nearBlock{{-0.3f, -0.3f}, {0.3f, 0.3f}, -0.5f, kRed};
    addCloud(root_, "far", pointsOf(far));
    addCloud(root_, "near", pointsOf(nearBlock));
    display::Edl::EdlCamera edl(&camera_, &camera_);

    const QImage plain = renderer_->render(root_, camera_, kSize);
    const QImage on = renderer_->render(root_, camera_, kSize, edl.postProcess());
    EXPECT_TRUE(stats().postProcessed);
    edl._edlOn = false;
    const QImage off = renderer_->render(root_, camera_, kSize, edl.postProcess());
    EXPECT_TRUE(stats().postProcessed);
    ASSERT_FALSE(on.isNull());
    EXPECT_EQ(off, plain);

    // Just outside the near block's right edge (it ends 3 px past its last point centre): the
    // far block, with nearer neighbours within the 2-px radius.
    const QRectF nearPixels = pixelsOf(nearBlock, kPointSize * 0.5f);
    const QPoint edge(int(nearPixels.right()) + 1, int(nearPixels.center().y()));
    EXPECT_TRUE(near(plain.pixelColor(edge), kBlue));
    EXPECT_LT(on.pixelColor(edge).blue(), plain.pixelColor(edge).blue() * 0.7)
        << on.pixelColor(edge).name().toStdString();
    // Flat: the middle of each block, and a far-block area away from the near one.
    for (const QPoint flat : {nearPixels.center().toPoint(),
                              QPoint(int(nearPixels.right()) + 12, int(nearPixels.center().y()))}) {
        EXPECT_TRUE(near(on.pixelColor(flat), plain.pixelColor(flat)))
            << flat.x() << "," << flat.y() << " " << on.pixelColor(flat).name().toStdString();
    }
    // The background stays background.
    EXPECT_TRUE(near(on.pixelColor(1, 1), kBackground));
}

TEST_P(RenderTest, OffScreenTargetsFollowTheViewSize) {
    addCloud(root_, "red", pointsOf(kRedBlock));
    display::Edl::EdlCamera edl(&camera_, &camera_);
    renderer_->render(root_, camera_, kSize, edl.postProcess());
    const uint64_t made = stats().viewTargetRecreations;
    renderer_->render(root_, camera_, kSize, edl.postProcess());
    EXPECT_EQ(stats().viewTargetRecreations, made);
    const QImage rotated = renderer_->render(root_, camera_, kSize.transposed(), edl.postProcess());
    EXPECT_EQ(stats().viewTargetRecreations, made + 1);
    EXPECT_EQ(rotated.size(), kSize.transposed());
}

// The live mesh builder's chunks in the renderer: one made after a mode change takes the mode.
TEST_P(RenderTest, AChunkCreatedAfterAModeChangeTakesTheMode) {
    scene::Node& chunks = root_.addChild("pointcloudrender");
    scene::Node& overview = root_.addChild("overview");
    display::HandOverList handOver;
    display::DisplayParameters display;
    display.pointSize = kPointSize;
    display::LiveMesh mesh(chunks, overview, handOver, display, [] { return 1; });
    mesh.Start();
    display.displayModeValue = 2;
    mesh.applyDisplayToAll();

    std::vector<LivePoint> points = pointsOf(kRedBlock, glm::vec3(0.0f), 0.005f);
    ASSERT_GT(points.size(), display::LiveMesh::BatchThreshold);
    handOver.append(points.data(), points.size());
    mesh.UpdateMesh();
    ASSERT_EQ(chunks.children().size(), 1u);
    const QImage image = render();
    const QColor centre = image.pixelColor(pixelsOf(kRedBlock, 0).center().toPoint());
    EXPECT_TRUE(near(centre, QColor::fromRgbF(0.86f, 0.88f, 0.90f))) << centre.name().toStdString();
}

// The trajectory is a ribbon of its own width, not a one-pixel GL line, and it is drawn however
// far its vertices reach; a model draws its shaded triangles.
TEST_P(RenderTest, LinesHaveTheirWidthAndModelsAreDrawn) {
    scene::Node& path = root_.addChild("lineObject");
    auto line = std::make_shared<scene::LineStrip>();
    line->append({-5000.0f, 0.0f, 0.0f});
    line->append({5000.0f, 0.0f, 0.0f});
    path.lineRenderer = scene::LineRenderer{line, glm::vec4(1.0f), 0.1f};  // 4.8 px
    const QImage image = render();
    int white = 0;
    for (int y = 0; y < kSize.height(); ++y) white += near(image.pixelColor(20, y), Qt::white);
    EXPECT_GE(white, 4);
    EXPECT_LE(white, 6);

    // A line thinner than two pixels is drawn two pixels wide, so that it stays visible.
    path.lineRenderer->width = 0.001f;
    const QImage thin = render();
    white = 0;
    for (int y = 0; y < kSize.height(); ++y) white += near(thin.pixelColor(20, y), Qt::white);
    EXPECT_EQ(white, 2);

    // An appended vertex joins the line: a segment up from its end, here at x = 0.
    line->assign({{-5000.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}});
    render();
    line->append({0.0f, 0.8f, 0.0f});
    const QImage bent = render();
    EXPECT_TRUE(near(bent.pixelColor(kSize.width() / 2, kSize.height() / 2 - 24), Qt::white));
    EXPECT_TRUE(near(bent.pixelColor(kSize.width() - 20, kSize.height() / 2), kBackground));

    // Grown past its first buffer, the line is copied into a larger one on the GPU and keeps
    // its first segments.
    for (int i = 0; i < 1000; ++i) line->append({0.0f, 0.8f, 0.0f});
    const QImage grown = render();
    EXPECT_TRUE(near(grown.pixelColor(20, kSize.height() / 2), Qt::white));
    EXPECT_TRUE(near(grown.pixelColor(kSize.width() / 2, kSize.height() / 2 - 24), Qt::white));

    // Seen in perspective from above, as the live view sees the trajectory.
    scene::Camera oblique;
    oblique.fitBox({-2.0f, 0.0f, -2.0f}, {2.0f, 1.0f, 2.0f});
    line->assign({{-1.0f, 0.5f, 0.0f}, {1.0f, 0.5f, 0.0f}});
    const QImage seen = renderer_->render(root_, oblique, kSize);
    EXPECT_GE(pixelsNotBackground(seen), 20);
    display::Edl::EdlCamera edl(&oblique, &oblique);
    EXPECT_GE(pixelsNotBackground(renderer_->render(root_, oblique, kSize, edl.postProcess())), 20);

    path.active = false;
    scene::Node& pivot = display::addPivotMarker(root_);
    pivot.scale = glm::vec3(10.0f);  // 1 m across
    const QImage marker = render();
    const QColor centre = marker.pixelColor(kSize.width() / 2, kSize.height() / 2);
    EXPECT_GT(centre.red(), centre.blue() + 60) << centre.name().toStdString();  // orange
    EXPECT_TRUE(near(marker.pixelColor(2, 2), kBackground));
}

// The trajectory's look over a bright cloud: a white core at least three pixels wide between
// dark borders, drawn over points that lie less than 3 m of depth in front of it and hidden by
// points farther in front; the same in an orthographic and a perspective view.
TEST_P(RenderTest, TheTrajectoryReadsOnBrightPointsJustInFrontOfIt) {
    const Block wall{{-4.0f, -3.5f}, {4.0f, 3.5f}, 0.0f, QColor(Qt::white)};
    addCloud(root_, "floor", pointsOf(wall, glm::vec3(0.0f), 0.04f));
    scene::Node& path = root_.addChild("lineObject");
    auto line = std::make_shared<scene::LineStrip>();
    path.lineRenderer = scene::trajectoryLine(line);
    // Down the middle column: dark pixels (the borders) and white ones between them.
    const auto column = [&](const scene::Camera& camera) {
        const QImage image = renderer_->render(root_, camera, kSize);
        int dark = 0, firstDark = -1, lastDark = -1;
        for (int y = 20; y < 76; ++y) {
            if (image.pixelColor(64, y).red() < 40) {
                ++dark;
                lastDark = y;
                if (firstDark < 0) firstDark = y;
            }
        }
        return std::tuple{dark, lastDark - firstDark};
    };
    scene::Camera perspective = frontCamera();
    perspective.orthographic = false;
    for (const scene::Camera& camera : {frontCamera(), perspective}) {
        SCOPED_TRACE(camera.orthographic ? "orthographic" : "perspective");
        for (const float z : {-0.5f, 2.0f}) {  // in front of the points, 2 m behind them
            SCOPED_TRACE(z);
            line->assign({{-3.0f, 0.0f, z}, {3.0f, 0.0f, z}});
            const auto [dark, span] = column(camera);
            EXPECT_GE(dark, 2);
            EXPECT_LE(dark, 6);
            EXPECT_GE(span, 4);  // a border on each side of a white core of three or more
        }
        line->assign({{-3.0f, 0.0f, 4.0f}, {3.0f, 0.0f, 4.0f}});  // 4 m behind: hidden
        EXPECT_EQ(std::get<0>(column(camera)), 0);
    }
}

// The forest map's reference circles seen from above: the 10 m circle green and dashed (about
// half of it drawn), the 25 m circle red and solid; a label stands above its point in its own
// colour, at the same size on screen whatever the zoom.
TEST_P(RenderTest, DashedAndSolidCirclesAndALabelFromAbove) {
    scene::Node& tagMark = root_.addChild("tagMark");
    forest::addReferenceCircles(tagMark);
    forest::ForestCamera top;
    // The fraction of points on a circle drawn in a colour, seen at `pixelsPerMetre`.
    const auto drawn = [&](const QImage& image, float pixelsPerMetre, float radius,
                           const QColor& colour) {
        int lit = 0;
        constexpr int Samples = 720;
        for (int i = 0; i < Samples; ++i) {
            const float a = float(i) * 6.2831853f / Samples;
            bool hit = false;
            // The two-pixel ribbon may fall on either side of the rounded point: look across
            // the line, not along it, so that a gap stays a gap.
            for (float across = -1.5f; across <= 1.5f && !hit; across += 0.5f) {
                const float r = pixelsPerMetre * radius + across;
                hit = near(image.pixelColor(int(64 + r * std::cos(a)), int(48 - r * std::sin(a))),
                           colour);
            }
            lit += hit;
        }
        return float(lit) / Samples;
    };
    top.setSize(12);  // 96 pixels are 24 m: 4 pixels a metre, dashes of 6 pixels
    const float dashed = drawn(renderer_->render(root_, top.camera(), kSize), 4, 10, kGreen);
    EXPECT_GT(dashed, 0.3f);
    EXPECT_LT(dashed, 0.7f);
    top.setSize(30);  // 1.6 pixels a metre
    const QImage image = renderer_->render(root_, top.camera(), kSize);
    EXPECT_GT(drawn(image, 1.6f, 25, kRed), 0.95f);
    EXPECT_TRUE(near(image.pixelColor(64, 48), kBackground));

    // A label over the centre: its pixels above the point, none below it.
    tagMark.destroyChildren();
    scene::Node& marker = tagMark.addChild("tag");
    marker.label = scene::TextLabel{"Pine", glm::vec4(1.0f, 1.0f, 0.0f, 1.0f), 20.0f};
    const auto yellowRows = [](const QImage& picture, int from, int to) {
        int yellow = 0;
        for (int y = from; y < to; ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                yellow += c.red() > 200 && c.green() > 200 && c.blue() < 80;
            }
        return yellow;
    };
    const QImage labelled = renderer_->render(root_, top.camera(), kSize);
    EXPECT_GT(yellowRows(labelled, 0, 48), 20);
    EXPECT_EQ(yellowRows(labelled, 50, 96), 0);
    top.setSize(2);
    const QImage zoomed = renderer_->render(root_, top.camera(), kSize);
    EXPECT_NEAR(yellowRows(zoomed, 0, 48), yellowRows(labelled, 0, 48), 2);
    // A Chinese name is drawn too.
    marker.label->text = "松树";
    EXPECT_GT(yellowRows(renderer_->render(root_, top.camera(), kSize), 0, 48), 20);
}

INSTANTIATE_TEST_SUITE_P(Apis, RenderTest, ::testing::Values(Api::Desktop, Api::Es),
                         [](const auto& info) {
                             return info.param == Api::Desktop ? "DesktopGl33" : "GlEs3";
                         });

TEST(RenderOffscreen, OneShotRenderMatchesTheScene) {
    scene::Node root("root");
    addCloud(root, "red", pointsOf(kRedBlock));
    addCloud(root, "green", pointsOf(kGreenBlock));
    expectPicture(renderOffscreen(root, frontCamera(), kSize), {kRedBlock, kGreenBlock});
}

// The view asks for a frame only when what it shows changed.
TEST(PointCloudView, RepaintsOnlyWhenTheSceneTheCameraOrTheLightingChanged) {
    scene::Node root("root");
    scene::Camera camera = frontCamera();
    scene::PointMesh& mesh = *addCloud(root, "red", pointsOf(kRedBlock)).pointRenderer->mesh;
    display::Edl::EdlCamera edl(&camera, &camera);
    PointCloudItem view;
    view.setScene(&root, &camera);
    view.setEdl(&edl);
    EXPECT_FALSE(view.updateIfChanged());
    mesh.append(pointsOf(kBlueBlock));
    EXPECT_TRUE(view.updateIfChanged());
    EXPECT_FALSE(view.updateIfChanged());
    camera.position.x += 0.1f;
    EXPECT_TRUE(view.updateIfChanged());
    edl._edlOn = false;
    EXPECT_TRUE(view.updateIfChanged());
    EXPECT_FALSE(view.updateIfChanged());
}

// The QML item in a real window on Qt Quick's OpenGL backend, upright and in place.
TEST(PointCloudView, ShowsTheSceneInAQuickWindow) {
    scene::Node root("root");
    scene::Camera camera = frontCamera();
    addCloud(root, "red", pointsOf(kRedBlock));
    addCloud(root, "green", pointsOf(kGreenBlock));

    QQuickWindow window;  // outlives the item
    window.setFlag(Qt::FramelessWindowHint);
    window.resize(kSize);

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import Tervalo.Render\nPointCloudView { width: 128; height: 96 }", QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    auto* view = qobject_cast<PointCloudItem*>(object.get());
    ASSERT_NE(view, nullptr);

    view->setParentItem(window.contentItem());
    view->setScene(&root, &camera);
    window.show();
    for (int i = 0; i < 200 && !window.isExposed(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_TRUE(window.isExposed());
    ASSERT_EQ(window.rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);

    QImage image = window.grabWindow().convertToFormat(QImage::Format_RGB32);
    if (image.size() != kSize) image = image.scaled(kSize);  // a high-DPI screen
    expectPicture(image, {kRedBlock, kGreenBlock});

    // Lines too (Qt Quick's context is a compatibility one on the desktop).
    scene::Node& path = root.addChild("lineObject");
    auto line = std::make_shared<scene::LineStrip>();
    line->assign({{-5000.0f, 0.0f, 0.0f}, {5000.0f, 0.0f, 0.0f}});
    path.lineRenderer = scene::LineRenderer{line, glm::vec4(1.0f), 0.1f};
    display::Edl::EdlCamera edl(&camera, &camera);
    view->setEdl(&edl);
    image = window.grabWindow().convertToFormat(QImage::Format_RGB32).scaled(kSize);
    int white = 0;
    for (int y = 0; y < kSize.height(); ++y) white += near(image.pixelColor(60, y), Qt::white);
    EXPECT_GE(white, 4);
    scene::Camera oblique;
    oblique.fitBox({-2.0f, 0.0f, -2.0f}, {2.0f, 1.0f, 2.0f});
    view->setScene(&root, &oblique);
    line->assign({{-1.0f, 0.5f, 0.0f}, {1.0f, 0.5f, 0.0f}, {1.0f, 0.5f, 1.0f}});
    view->updateIfChanged();
    image = window.grabWindow().convertToFormat(QImage::Format_RGB32).scaled(kSize);
    EXPECT_GE(pixelsNotBackground(image), 20);
    view->setScene(&root, &camera);
    root.destroyChild(root.children().size() - 1);
    view->setEdl(nullptr);

    view->setScene(nullptr, nullptr);
    expectPicture(window.grabWindow().convertToFormat(QImage::Format_RGB32).scaled(kSize), {});
}

}  // namespace
}  // namespace tervalo::render

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // PointCloudView draws with OpenGL; Qt Quick must use it too.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
