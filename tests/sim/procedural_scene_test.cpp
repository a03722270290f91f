#include "procedural_scene.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <glm/geometric.hpp>
#include <memory>
#include <numbers>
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

// From one place the floor's points lie on the rings of the beams (a fan evenly spaced in
// elevation), nothing returns from overhead, and the return is stronger where a beam meets the
// floor steeply than where it grazes it.
TEST(SimScene, FloorPointsLieOnTheBeamsRingsAndGrazingReturnsAreWeaker) {
    SceneGenerator generator(std::make_shared<const ProceduralScene>(3), 3, Rate);
    const glm::vec3 at = generator.scannerPosition();
    std::vector<ScannerPoint> points(1000);  // fewer than one batch: all from `at`
    generator.next(points);
    const float degree = std::numbers::pi_v<float> / 180;
    const float lowest = SceneGenerator::LowestBeamDegrees * degree;
    const float spacing = (SceneGenerator::HighestBeamDegrees - SceneGenerator::LowestBeamDegrees) *
                          degree / SceneGenerator::Beams;
    size_t floor = 0, onRing = 0, near = 0, far = 0;
    double nearSum = 0, farSum = 0;
    size_t overhead = 0;
    for (const ScannerPoint& p : points) {
        const float up = std::atan2(p.z - at.z, std::hypot(p.x - at.x, p.y - at.y));
        overhead += up > SceneGenerator::HighestBeamDegrees * degree + 0.01f && p.a > 30;
        if (std::abs(p.z) > 0.02f) continue;
        ++floor;
        const float hd = std::hypot(p.x - at.x, p.y - at.y);
        const float elevation = std::atan2(p.z - at.z, hd) - lowest;
        const float offRing = std::abs(std::fmod(elevation, spacing) - spacing / 2);
        // Within the range noise of a centimetre, seen from up to 20 m away.
        onRing += offRing < 0.01f / std::max(1.0f, hd * 0.3f) + 0.002f;
        if (hd < 1.5f) ++near, nearSum += p.a;
        if (hd > 4) ++far, farSum += p.a;
    }
    EXPECT_LT(overhead, 5u);  // stray returns are dim; a few may fall back off the rings
    ASSERT_GT(floor, 100u);
    EXPECT_GT(onRing, floor * 9 / 10);
    ASSERT_GT(near, 10u);
    ASSERT_GT(far, 10u);
    EXPECT_GT(nearSum / near, 1.3 * farSum / far);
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
