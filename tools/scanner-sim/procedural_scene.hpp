#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

namespace tervalo::sim {

// What a surface is made of: decides its colour and how strongly it returns the laser.
enum class Material : uint8_t {
    Floor,
    Wall,
    Ceiling,
    Furniture,
    Ground,
    Trunk,
    Leaves,
    Stairs,
    Count
};

// An axis-aligned rectangle: p[axis] == level, p[(axis+1)%3] in [u0, u1], p[(axis+2)%3] in
// [v0, v1].
struct Rect {
    int axis = 2;
    float level = 0;
    float u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    Material material = Material::Wall;
    bool occludes = false;  // walls hide what is behind them
};

// A vertical tree trunk, open at both ends.
struct Cylinder {
    float x = 0, y = 0, radius = 0, z0 = 0, z1 = 0;
};

// A canopy: the shell of an ellipsoid.
struct Blob {
    glm::vec3 centre{0};
    glm::vec3 radii{1};
};

// A small piece of one primitive that points are drawn from. Parameters per shape:
// rect (u, v) as in Rect; cylinder (angle, z); blob (azimuth, cosine of the polar angle).
struct Patch {
    enum class Shape : uint8_t { Rect, Cylinder, Blob } shape = Shape::Rect;
    Material material = Material::Wall;
    uint32_t primitive = 0;  // index into the shape's list
    float u0 = 0, du = 0, v0 = 0, dv = 0;
    glm::vec3 centre{0};
    float area = 0;   // square metres
    float shade = 1;  // brightness of this patch, so surfaces are not flat colour
};

struct Bounds {
    glm::vec3 lo{0}, hi{0};
    bool contains(const glm::vec3& p) const {
        return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y &&
               p.z <= hi.z;
    }
};

// The built-in world in the scanner frame (right-handed, z up, metres): a one-storey building
// of four rooms off a corridor, furnished, with a flight of stairs in the north-east room, its
// exit to the east, and a field of trees beyond. A walking
// path starts in the north-west room, visits three rooms, leaves the building and loops among
// the trees. Tree placement depends on the seed; the building does not.
class ProceduralScene {
public:
    static constexpr float WalkingSpeed = 1.2f;   // metres per second
    static constexpr float ScannerHeight = 1.5f;  // above the floor
    static constexpr float SensorRange = 20.0f;   // metres

    explicit ProceduralScene(uint64_t seed);

    const std::vector<Rect>& rects() const { return rects_; }
    const std::vector<Cylinder>& cylinders() const { return cylinders_; }
    const std::vector<Blob>& blobs() const { return blobs_; }
    const std::vector<Patch>& patches() const { return patches_; }
    const std::vector<glm::vec3>& path() const { return path_; }
    // Every surface point, with a margin for range noise.
    const Bounds& bounds() const { return bounds_; }

    double walkLength() const { return cumulative_.back(); }
    // The scanner position after walking for the given time; the walk goes to the end of the
    // path and back again, forever.
    glm::vec3 positionAt(double seconds) const;
    // True when a wall lies strictly between a and b.
    bool occluded(const glm::vec3& a, const glm::vec3& b) const;

private:
    void buildBuilding();
    void buildTrees(uint64_t seed);
    void buildPatches(uint64_t seed);
    void addRect(int axis, float level, float u0, float u1, float v0, float v1, Material m,
                 bool occludes = false);
    // A vertical wall on x = level (axis 0) or y = level (axis 1) from a to b along the other
    // horizontal axis, with door gaps given as [start, end) pairs.
    void addWall(int axis, float level, float a, float b, std::vector<float> doors = {});
    void addBox(glm::vec3 lo, glm::vec3 hi, Material m);
    // A flight of steps rising along +x from x0, between y0 and y1: treads, risers and the two
    // side faces, none inside another.
    void addStairs(float x0, float y0, float y1, int steps, float tread, float rise);

    std::vector<Rect> rects_;
    std::vector<uint32_t> occluders_;
    std::vector<Cylinder> cylinders_;
    std::vector<Blob> blobs_;
    std::vector<Patch> patches_;
    std::vector<glm::vec3> path_;
    std::vector<double> cumulative_;  // path length up to each waypoint
    Bounds bounds_;
};

}  // namespace tervalo::sim
