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
#include <cstdlib>
#include <glm/vec2.hpp>
#include <memory>
#include <string>
#include <vector>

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

// Orthographic, looking down -z from +z with y up: screen x is scene x, screen y is scene y.
scene::Camera frontCamera() {
    scene::Camera camera;
    camera.position = {0.0f, 0.0f, 10.0f};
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
const Block kRedBlock{{-1.1f, 0.25f}, {-0.5f, 0.65f}, 0.5f, kRed};       // upper left, nearest
const Block kBlueBlock{{-0.2f, -0.15f}, {0.2f, 0.15f}, 0.0f, kBlue};     // centre
const Block kGreenBlock{{0.5f, -0.65f}, {1.1f, -0.25f}, -0.5f, kGreen};  // lower right, farthest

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
        {"min z", {{"_displayMinZ", -0.25f}}, {kRedBlock, kBlueBlock}},
        {"max z", {{"_displayMaxZ", -0.25f}}, {kGreenBlock}},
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
    component.setData("import Tervalo 1.0\nPointCloudView { width: 128; height: 96 }", QUrl());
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
    tervalo::render::registerRenderTypes();
    return RUN_ALL_TESTS();
}
