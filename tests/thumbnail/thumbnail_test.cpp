// The capture camera's pictures: rendered off screen from the capture's pose, square, 24-bit RGB
// PNG files below "/sceenshot/".
#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <filesystem>
#include <memory>

#include "files/screenshots.hpp"
#include "platform/thumbnail/offscreen_thumbnail.hpp"
#include "temp_dir.hpp"

namespace tervalo::platform {
namespace {

namespace fs = std::filesystem;

// A red square of points on the ground, |x| and |z| below 2 m, and a green dot at x = 3.
void addGround(scene::Node& root) {
    std::vector<LivePoint> points;
    for (float x = -2; x <= 2; x += 0.05f) {
        for (float z = -2; z <= 2; z += 0.05f) points.push_back({x, 0, z, 1, 0, 0, 1});
    }
    for (float z = -0.2f; z <= 0.2f; z += 0.05f) points.push_back({3, 0, z, 0, 1, 0, 1});
    auto mesh = std::make_shared<scene::PointMesh>();
    mesh->assign(std::move(points));
    scene::Material material("Custom/PointCloudShader");
    material.setFloat("_PointSize", 4);
    material.setFloat("_Alpha", 1);
    root.addChild("cloud").pointRenderer = scene::PointRenderer{mesh, material};
}

TEST(Thumbnail, EndOfRunPictureLooksDownOnTheRunAndIsSquareRgbPng) {
    const support::TempDir temp("tervalo-thumb");
    const fs::path folder = temp.path();
    scene::Node root{"scene"};
    addGround(root);
    OffscreenThumbnailRenderer renderer(root);
    files::captureCameraScript capture(folder.string(), renderer, 256);
    // Extent of the run: x -2..3, z -2..2.
    const auto error = capture.CaptureAndSaveScreenshot("MT20240101-090000", -2, 3, -2, 2);
    ASSERT_FALSE(error) << *error;
    QImage picture;
    ASSERT_TRUE(picture.load(
        QString::fromStdString(files::thumbnailPath(folder.string(), "MT20240101-090000"))));
    EXPECT_EQ(picture.size(), QSize(64, 64));
    EXPECT_FALSE(picture.hasAlphaChannel());
    // The run's centre (x 0.5, z 0) is the picture's centre: the red square covers it.
    const QColor centre = picture.pixelColor(32, 32);
    EXPECT_GT(centre.red(), 200);
    EXPECT_LT(centre.green(), 60);
    int green = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const QColor c = picture.pixelColor(x, y);
            green += c.green() > 200 && c.red() < 60;
        }
    }
    EXPECT_GT(green, 0) << "the green dot at the run's edge is in the picture";
}

TEST(Thumbnail, CaptureLensFollowsTheNodeConvention) {
    files::CaptureView down;
    down.position = {1, 50, 2};
    const scene::Camera lens = OffscreenThumbnailRenderer::lensFor(down);
    EXPECT_NEAR(lens.target.y - lens.position.y, -1, 1e-5);  // straight down
    EXPECT_NEAR(lens.up.z, 1, 1e-5);
    files::CaptureView crop = down;
    crop.orthographic = true;
    crop.orthographicSize = 7;
    crop.rotation = CameraRotation{0, 0, 0, 1};  // looking along +z
    const scene::Camera ortho = OffscreenThumbnailRenderer::lensFor(crop);
    EXPECT_TRUE(ortho.orthographic);
    EXPECT_FLOAT_EQ(ortho.orthographicSize, 7);
    EXPECT_NEAR(ortho.target.z - ortho.position.z, 1, 1e-5);
}

}  // namespace
}  // namespace tervalo::platform

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
