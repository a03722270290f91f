#include "procedural_scene.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <glm/geometric.hpp>
#include <memory>
#include <vector>

#include "scene_generator.hpp"

namespace tervalo::sim {
namespace {

using net::ScannerPoint;

// At this rate a thousand points advance the walk by one second.
constexpr double Rate = 1000;

std::vector<ScannerPoint> generate(uint64_t seed, size_t count) {
    SceneGenerator generator(std::make_shared<const ProceduralScene>(seed), seed, Rate);
    std::vector<ScannerPoint> points(count);
    generator.next(points);
    return points;
}

TEST(SimScene, SameSeedSamePointsOtherSeedOtherPoints) {
    const auto a = generate(7, 20000);
    const auto b = generate(7, 20000);
    const auto c = generate(8, 20000);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(ScannerPoint)), 0);
    EXPECT_NE(std::memcmp(a.data(), c.data(), a.size() * sizeof(ScannerPoint)), 0);
}

// Over more than a walk there and back: every point is finite, inside the scene and within
// sensor range of where the scanner was when it was registered (plus the size of a patch).
TEST(SimScene, PointsAreFiniteInsideTheSceneAndInRange) {
    const auto scene = std::make_shared<const ProceduralScene>(5);
    SceneGenerator generator(scene, 5, Rate);
    const double seconds = 2.2 * scene->walkLength() / ProceduralScene::WalkingSpeed;
    std::vector<ScannerPoint> points(1000);
    glm::vec3 lo(1e9f), hi(-1e9f);
    while (generator.elapsedSeconds() < seconds) {
        const glm::vec3 at = generator.scannerPosition();
        generator.next(points);
        for (const ScannerPoint& p : points) {
            const glm::vec3 v{p.x, p.y, p.z};
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
            ASSERT_TRUE(scene->bounds().contains(v)) << v.x << " " << v.y << " " << v.z;
            ASSERT_LE(glm::distance(v, at), ProceduralScene::SensorRange + 3);
            lo = glm::min(lo, v);
            hi = glm::max(hi, v);
        }
    }
    // The walk reached both ends: the far corner of the building and the trees.
    EXPECT_LT(lo.x, 2);
    EXPECT_GT(hi.x, 70);
    EXPECT_GT(hi.z, 5);
}

// Walls hide what is behind them: from the first room, nothing of the rooms across the
// corridor or of the next room is registered, while the cloud later covers the outdoor area.
TEST(SimScene, CloudGrowsAlongThePathBehindWalls) {
    const auto points = generate(1, 1000);  // the first second, in room A
    for (const ScannerPoint& p : points) {
        EXPECT_GT(p.y, -1.5f) << "a point in a south room";
        EXPECT_FALSE(p.x > 12.3f && p.y > 1.3f) << "a point in room B";
    }
    const auto scene = std::make_shared<const ProceduralScene>(1);
    SceneGenerator generator(scene, 1, Rate);
    std::vector<ScannerPoint> walk(1000 * 110);  // far enough to be among the trees
    generator.next(walk);
    size_t outdoor = 0, leaves = 0;
    for (const ScannerPoint& p : walk) {
        if (p.x > 45) ++outdoor;
        if (p.x > 32 && p.z > 3 && p.g > p.r && p.g > p.b) ++leaves;
    }
    EXPECT_GT(outdoor, 1000u);
    EXPECT_GT(leaves, 1000u);
}

// Surfaces have their own colours: floors brown, walls and ceilings light.
TEST(SimScene, ColoursFollowTheSurfaces) {
    size_t floor = 0, brown = 0, ceiling = 0, light = 0;
    for (const ScannerPoint& p : generate(2, 20000)) {
        if (std::abs(p.z) < 0.02f) {
            ++floor;
            brown += p.r > p.g && p.g > p.b;
        }
        if (std::abs(p.z - 2.6f) < 0.02f) {
            ++ceiling;
            light += p.r > 180 && p.g > 180 && p.b > 180;
        }
    }
    ASSERT_GT(floor, 1000u);
    ASSERT_GT(ceiling, 1000u);
    EXPECT_GT(brown, floor * 9 / 10);
    EXPECT_GT(light, ceiling * 9 / 10);
}

}  // namespace
}  // namespace tervalo::sim
