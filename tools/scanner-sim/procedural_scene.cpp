/*
 * Builds a synthetic building with trees outside as lists of simple primitives, then cuts every
 * primitive into small patches that carry a centre, an area and a brightness. The constructor does
 * all the work in a fixed order: path, building, trees, patches, bounds, each step reading what
 * earlier ones stored. Patches and occluders refer to primitives by list index, so the lists must
 * not be reordered afterwards. Once built, the scene is only read: positionAt turns time into a
 * place on the path, and occluded tests a sight line against the walls alone.
 */
#include "procedural_scene.hpp"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <numbers>

#include "random.hpp"

namespace tervalo::sim {

namespace {

constexpr float CeilingHeight = 2.6f;
constexpr float DoorHeight = 2.1f;
constexpr float Pi = std::numbers::pi_v<float>;

// Index of the first outdoor waypoint: trees keep clear of the path from there on.
constexpr size_t FirstOutdoorWaypoint = 8;

// Projects p onto the line through a and b, then clamps the parameter to 0..1 so that points
// beyond an end measure to that end. The 1e-6 floor keeps the division finite when a and b
// coincide.
float distanceToSegment(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    const glm::vec2 ab = b - a;
    const float t = std::clamp(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-6f), 0.0f, 1.0f);
    return glm::length(p - (a + t * ab));
}

// The point of a rectangle at parameters (u, v).
glm::vec3 rectPoint(const Rect& r, float u, float v) {
    glm::vec3 p;
    // The axes go round cyclically, so axis 1 takes u as z and v as x. Every caller of addRect has
    // to pass its ranges in that order.
    p[r.axis] = r.level;
    p[(r.axis + 1) % 3] = u;
    p[(r.axis + 2) % 3] = v;
    return p;
}

}  // namespace

ProceduralScene::ProceduralScene(uint64_t seed) {
    const float h = ScannerHeight;
    // The waypoints pass through the door gaps cut in buildBuilding: x = 6 and x = 21 in the wall
    // y = 1, x = 8 in the wall y = -1, and y = 0 in the east wall. Move a door and its waypoints
    // together, and keep FirstOutdoorWaypoint at the index of {30, 0, h}.
    path_ = {{6, 5, h},  {6, 0, h},    {21, 0, h},  {21, 5, h}, {21, 0, h}, {8, 0, h},
             {8, -5, h}, {8, 0, h},    {30, 0, h},  {36, 0, h}, {44, 9, h}, {58, 12, h},
             {66, 0, h}, {58, -12, h}, {44, -9, h}, {37, -2, h}};
    cumulative_.push_back(0);
    for (size_t i = 1; i < path_.size(); ++i) {
        cumulative_.push_back(cumulative_.back() + glm::length(path_[i] - path_[i - 1]));
    }
    // Trees test their distance to path_, and patches are cut from the finished primitive lists,
    // so this order matters.
    buildBuilding();
    buildTrees(seed);
    buildPatches(seed);

    // Starts inside out, so the first point grown sets both corners.
    bounds_.lo = glm::vec3(1e9f);
    bounds_.hi = glm::vec3(-1e9f);
    const auto grow = [this](glm::vec3 p) {
        bounds_.lo = glm::min(bounds_.lo, p);
        bounds_.hi = glm::max(bounds_.hi, p);
    };
    for (const Rect& r : rects_) {
        grow(rectPoint(r, r.u0, r.v0));
        grow(rectPoint(r, r.u1, r.v1));
    }
    for (const Cylinder& c : cylinders_) {
        grow({c.x - c.radius, c.y - c.radius, c.z0});
        grow({c.x + c.radius, c.y + c.radius, c.z1});
    }
    for (const Blob& b : blobs_) {
        grow(b.centre - b.radii);
        grow(b.centre + b.radii);
    }
    bounds_.lo -= glm::vec3(0.05f);
    bounds_.hi += glm::vec3(0.05f);
}

void ProceduralScene::addRect(int axis, float level, float u0, float u1, float v0, float v1,
                              Material m, bool occludes) {
    // The index is taken before the push, so it is the one the new rectangle is about to get.
    if (occludes) occluders_.push_back(static_cast<uint32_t>(rects_.size()));
    rects_.push_back(Rect{axis, level, u0, u1, v0, v1, m, occludes});
}

void ProceduralScene::addWall(int axis, float level, float a, float b, std::vector<float> doors) {
    // Rect parameters: x = level walls run (y, z); y = level walls run (z, x).
    const auto piece = [&](float h0, float h1, float z0, float z1) {
        if (axis == 0) {
            addRect(0, level, h0, h1, z0, z1, Material::Wall, true);
        } else {
            addRect(1, level, z0, z1, h0, h1, Material::Wall, true);
        }
    };
    // Doors must be ascending pairs within a..b. For the wall y = 1 with gaps 5.5..6.5 and
    // 20.5..21.5 this gives full-height pieces 0..5.5, 6.5..20.5 and 21.5..30, plus a lintel from
    // 2.1 to 2.6 over each gap.
    float start = a;
    for (size_t i = 0; i + 1 < doors.size(); i += 2) {
        piece(start, doors[i], 0, CeilingHeight);
        piece(doors[i], doors[i + 1], DoorHeight, CeilingHeight);
        start = doors[i + 1];
    }
    piece(start, b, 0, CeilingHeight);
}

void ProceduralScene::addBox(glm::vec3 lo, glm::vec3 hi, Material m) {
    // Five faces: the underside is left out. None is an occluder, so boxes never hide what is
    // behind them.
    addRect(0, lo.x, lo.y, hi.y, lo.z, hi.z, m);
    addRect(0, hi.x, lo.y, hi.y, lo.z, hi.z, m);
    addRect(1, lo.y, lo.z, hi.z, lo.x, hi.x, m);
    addRect(1, hi.y, lo.z, hi.z, lo.x, hi.x, m);
    addRect(2, hi.z, lo.x, hi.x, lo.y, hi.y, m);
}

void ProceduralScene::addStairs(float x0, float y0, float y1, int steps, float tread, float rise) {
    for (int i = 0; i < steps; ++i) {
        const float x = x0 + tread * static_cast<float>(i);
        const float z0 = rise * static_cast<float>(i), z1 = z0 + rise;
        addRect(2, z1, x, x + tread, y0, y1, Material::Stairs);  // tread
        addRect(0, x, y0, y1, z0, z1, Material::Stairs);         // riser
        // Each side face reaches from the floor to its own tread, so together they close the
        // flight without overlapping.
        addRect(1, y0, 0, z1, x, x + tread, Material::Stairs);   // sides: u is z, v is x
        addRect(1, y1, 0, z1, x, x + tread, Material::Stairs);
    }
}

void ProceduralScene::buildBuilding() {
    // Footprint x 0..30, y -9..9; corridor y -1..1; rooms A (north-west), B (north-east),
    // C (south-west), D (south-east).
    addRect(2, 0, 0, 30, -9, 9, Material::Floor);
    addRect(2, CeilingHeight, 0, 30, -9, 9, Material::Ceiling);
    addWall(0, 0, -9, 9);
    addWall(0, 30, -9, 9, {-0.6f, 0.6f});
    addWall(1, 9, 0, 30);
    addWall(1, -9, 0, 30);
    addWall(1, 1, 0, 30, {5.5f, 6.5f, 20.5f, 21.5f});
    addWall(1, -1, 0, 30, {7.5f, 8.5f, 22.5f, 23.5f});
    addWall(0, 12, 1, 9);
    addWall(0, 16, -9, -1);

    addBox({2, 6, 0}, {3.6f, 7, 0.75f}, Material::Furniture);       // A: table
    addBox({0.1f, 2, 0}, {0.5f, 4.5f, 1.9f}, Material::Furniture);  // A: shelf
    addBox({15, 4, 0}, {17, 5, 0.75f}, Material::Furniture);        // B: tables, cabinet
    addBox({24, 6, 0}, {26, 7, 0.75f}, Material::Furniture);
    addBox({29.5f, 2, 0}, {29.9f, 6.4f, 1.2f}, Material::Furniture);
    addStairs(25.8f, 7.2f, 8.9f, 9, 0.4f, 0.18f);                // B: stairs up to the east wall
    addBox({2, -7, 0}, {6, -6.4f, 0.45f}, Material::Furniture);  // C: bench, desk
    addBox({11, -4, 0}, {12.5f, -3, 0.75f}, Material::Furniture);
    addBox({25, -7, 0}, {27, -5, 1.0f}, Material::Furniture);  // D: crates

    addRect(2, 0, 30, 75, -25, 25, Material::Ground);
}

void ProceduralScene::buildTrees(uint64_t seed) {
    // Mixing the seed with a different constant here than in buildPatches gives the two separate
    // random sequences, so a change in the number of draws here does not shift the patch shades.
    Random random(seed ^ 0x7265657374726565ULL);
    constexpr size_t Trees = 18;
    // The attempt limit guarantees an end; a crowded field may finish with fewer than 18 trees.
    for (int attempt = 0; attempt < 4000 && blobs_.size() < Trees; ++attempt) {
        // With x from 33 and a canopy radius below 3, no canopy reaches back to the building's
        // east wall at x = 30.
        const glm::vec2 at{random.range(33, 73), random.range(-23, 23)};
        const float canopy = random.range(1.5f, 3.0f);
        bool clear = true;
        for (size_t i = FirstOutdoorWaypoint; clear && i + 1 < path_.size(); ++i) {
            clear =
                distanceToSegment(at, glm::vec2(path_[i]), glm::vec2(path_[i + 1])) > canopy + 0.3f;
        }
        for (const Blob& other : blobs_) {
            if (!clear) break;
            // Canopies may overlap a little: two of radius 2 need 3.2 between their centres, not
            // 4.
            clear = glm::length(at - glm::vec2(other.centre)) > 0.8f * (canopy + other.radii.x);
        }
        if (!clear) continue;
        const float radius = random.range(0.12f, 0.3f);
        const float crown = random.range(2.2f, 4.5f);  // where the canopy starts, roughly
        const float tall = canopy * random.range(0.7f, 1.2f);
        // The trunk ends inside the canopy, so no gap shows. With crown 3 and tall 2 the canopy
        // spans z 2.2 to 6.2 and the trunk stops at 3.6.
        blobs_.push_back(Blob{{at.x, at.y, crown + 0.6f * tall}, {canopy, canopy, tall}});
        cylinders_.push_back(Cylinder{at.x, at.y, radius, 0, crown + 0.3f * tall});
    }
}

void ProceduralScene::buildPatches(uint64_t seed) {
    Random random(seed ^ 0x7061746368657321ULL);
    const auto shadeFor = [&random](Material m) {
        // Floor patches differ more, like boards; other surfaces only a little.
        return m == Material::Floor ? random.range(0.82f, 1.12f) : random.range(0.94f, 1.06f);
    };
    for (uint32_t i = 0; i < rects_.size(); ++i) {
        const Rect& r = rects_[i];
        const float step = r.material == Material::Ground ? 1.0f : 0.5f;
        // Rounds up so no patch is longer than about step, and at least one patch results. The
        // small subtraction stops a rounding error from adding a patch: the 30 by 18 floor gives
        // 60 by 36.
        const int nu = std::max(1, static_cast<int>(std::ceil((r.u1 - r.u0) / step - 1e-3f)));
        const int nv = std::max(1, static_cast<int>(std::ceil((r.v1 - r.v0) / step - 1e-3f)));
        const float du = (r.u1 - r.u0) / static_cast<float>(nu);
        const float dv = (r.v1 - r.v0) / static_cast<float>(nv);
        for (int a = 0; a < nu; ++a) {
            for (int b = 0; b < nv; ++b) {
                const float u = r.u0 + du * static_cast<float>(a);
                const float v = r.v0 + dv * static_cast<float>(b);
                patches_.push_back(Patch{Patch::Shape::Rect, r.material, i, u, du, v, dv,
                                         rectPoint(r, u + du / 2, v + dv / 2), du * dv,
                                         shadeFor(r.material)});
            }
        }
    }
    constexpr int Around = 8;
    const float dAngle = 2 * Pi / Around;
    for (uint32_t i = 0; i < cylinders_.size(); ++i) {
        const Cylinder& c = cylinders_[i];
        const int nz = std::max(1, static_cast<int>(std::ceil((c.z1 - c.z0) / 0.75f)));
        const float dz = (c.z1 - c.z0) / static_cast<float>(nz);
        for (int a = 0; a < Around; ++a) {
            for (int k = 0; k < nz; ++k) {
                const float angle = dAngle * (static_cast<float>(a) + 0.5f);
                const glm::vec3 centre{c.x + c.radius * std::cos(angle),
                                       c.y + c.radius * std::sin(angle),
                                       c.z0 + dz * (static_cast<float>(k) + 0.5f)};
                // The area is arc length times height, radius * dAngle * dz.
                patches_.push_back(Patch{Patch::Shape::Cylinder, Material::Trunk, i,
                                         dAngle * static_cast<float>(a), dAngle,
                                         c.z0 + dz * static_cast<float>(k), dz, centre,
                                         c.radius * dAngle * dz, shadeFor(Material::Trunk)});
            }
        }
    }
    constexpr int Bands = 4;
    for (uint32_t i = 0; i < blobs_.size(); ++i) {
        const Blob& b = blobs_[i];
        // Thomsen's approximation of an ellipsoid's surface area.
        const glm::vec3 r = b.radii;
        const float p = 1.6f;
        const float mean =
            (std::pow(r.x * r.y, p) + std::pow(r.x * r.z, p) + std::pow(r.y * r.z, p)) / 3;
        // The total is shared equally among the 32 patches. Equal steps in the cosine give equal
        // areas on a sphere, so for unequal radii this is an approximation.
        const float area = 4 * Pi * std::pow(mean, 1 / p) / (Around * Bands);
        const float dc = 2.0f / Bands;
        for (int a = 0; a < Around; ++a) {
            for (int k = 0; k < Bands; ++k) {
                const float azimuth = dAngle * (static_cast<float>(a) + 0.5f);
                const float cz = -1 + dc * (static_cast<float>(k) + 0.5f);
                const float s = std::sqrt(1 - cz * cz);
                const glm::vec3 centre =
                    b.centre + r * glm::vec3(s * std::cos(azimuth), s * std::sin(azimuth), cz);
                patches_.push_back(Patch{
                    Patch::Shape::Blob, Material::Leaves, i, dAngle * static_cast<float>(a), dAngle,
                    -1 + dc * static_cast<float>(k), dc, centre, area, shadeFor(Material::Leaves)});
            }
        }
    }
}

glm::vec3 ProceduralScene::positionAt(double seconds) const {
    const double length = walkLength();
    // Folds time into a there-and-back walk: distances past the end count down again. The path is
    // about 160.4 m long, so a round trip takes about 267 s.
    double d = std::fmod(std::max(0.0, seconds) * WalkingSpeed, 2 * length);
    if (d > length) d = 2 * length - d;
    // Finds the first waypoint beyond d; the one before it starts the segment. After 10 s, d is
    // 12, between the cumulative lengths 5 and 20, so t is 7/15 and the position is x = 13, y = 0.
    // At exactly the full length there is no later waypoint, and the last one is returned.
    const auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), d);
    const size_t i =
        std::min<size_t>(static_cast<size_t>(it - cumulative_.begin()), path_.size()) - 1;
    if (i + 1 >= path_.size()) return path_.back();
    const double span = cumulative_[i + 1] - cumulative_[i];
    const float t = span > 0 ? static_cast<float>((d - cumulative_[i]) / span) : 0.0f;
    return path_[i] + t * (path_[i + 1] - path_[i]);
}

bool ProceduralScene::occluded(const glm::vec3& a, const glm::vec3& b) const {
    for (const uint32_t index : occluders_) {
        const Rect& r = rects_[index];
        const float da = a[r.axis] - r.level;
        const float db = b[r.axis] - r.level;
        // Continues only if the ends lie on opposite sides of the plane. That also rules out a
        // zero divisor below, as da and db then differ in sign.
        if (!(da * db < 0)) continue;
        const float t = da / (da - db);
        // Ignores crossings right at either end, so a point lying on a wall is not hidden by that
        // same wall through rounding.
        if (t < 1e-4f || t > 1 - 1e-4f) continue;
        const glm::vec3 p = a + t * (b - a);
        const float u = p[(r.axis + 1) % 3];
        const float v = p[(r.axis + 2) % 3];
        if (u >= r.u0 && u <= r.u1 && v >= r.v0 && v <= r.v1) return true;
    }
    return false;
}

}  // namespace tervalo::sim
