/*
 * Turns a walk through a scene into a stream of coloured points, with the number of points already
 * handed out serving as the clock. next works in chunks: it takes the scanner position for the
 * current time, has refresh rebuild the table of patches in view once the scanner has moved far
 * enough, draws the chunk through sample, then advances the count. sample relies on that table and
 * draws from one shared generator, so changing the order or number of draws changes the points a
 * seed gives.
 */
#include "scene_generator.hpp"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace tervalo::sim {

namespace {

struct Look {
    float r, g, b;
    float reflectivity;  // 0..255 at close range
};

// Indexed by Material.
constexpr Look Looks[] = {
    {128, 92, 60, 110},    // floor: brown boards
    {208, 202, 188, 170},  // wall: light beige-grey
    {232, 232, 228, 190},  // ceiling: off-white
    {150, 110, 72, 130},   // furniture: wood
    {98, 112, 62, 90},     // ground: grass and soil
    {92, 66, 44, 70},      // trunk: bark
    {64, 122, 48, 120},    // leaves
};
// Catches a material added without a look, but not rows in a different order from the enum.
static_assert(std::size(Looks) == static_cast<size_t>(Material::Count));

constexpr float RefreshDistance = 0.25f;  // metres walked before the view is recomputed
constexpr size_t Chunk = 1024;            // points drawn from one scanner position
constexpr uint32_t StrayPerMille = 20;    // of every 1000 points, this many are stray returns
constexpr float RangeNoise = 0.01f;       // metres, either way

// Keeps the low 24 bits, as many as a float holds exactly, so the result can be 0 but not 1.
inline float unit24(uint64_t bits) { return static_cast<float>(bits & 0xffffff) * 0x1.0p-24f; }

inline uint8_t toByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

}  // namespace

SceneGenerator::SceneGenerator(std::shared_ptr<const ProceduralScene> scene, uint64_t seed,
                               double pointsPerSecond)
    : scene_(std::move(scene)), random_(seed), pointsPerSecond_(std::max(1.0, pointsPerSecond)) {}

size_t SceneGenerator::next(std::span<net::ScannerPoint> out) {
    size_t done = 0;
    while (done < out.size()) {
        const size_t n = std::min(Chunk, out.size() - done);
        const glm::vec3 at = scannerPosition();
        if (!refreshed_ || glm::distance(at, refreshedAt_) > RefreshDistance) refresh(at);
        for (size_t i = 0; i < n; ++i) out[done + i] = sample(at);
        done += n;
        // Moves the clock for the next chunk: at 102400 points a second, 1024 points are 10 ms of
        // walking.
        emitted_ += n;
    }
    return done;
}

SourcePose SceneGenerator::pose() const {
    constexpr double Ahead = 0.25;  // seconds: short enough to turn with the path's corners
    const double t = elapsedSeconds();
    const glm::vec3 at = scene_->positionAt(t);
    glm::vec3 way = scene_->positionAt(t + Ahead) - at;
    // Where the path stands still ahead, the last quarter second gives the heading instead.
    if (glm::length(way) < 1e-4f) way = at - scene_->positionAt(t - Ahead);
    return {at, std::atan2(way.y, way.x)};
}

void SceneGenerator::refresh(const glm::vec3& at) {
    refreshed_ = true;
    refreshedAt_ = at;
    visible_.clear();
    weights_.clear();
    const auto& patches = scene_->patches();
    const float range2 = ProceduralScene::SensorRange * ProceduralScene::SensorRange;
    for (uint32_t i = 0; i < patches.size(); ++i) {
        const glm::vec3 d = patches[i].centre - at;
        const float d2 = glm::dot(d, d);
        if (d2 > range2 || scene_->occluded(at, patches[i].centre)) continue;
        // Both lists grow together, so they share slot numbers. A patch of area 1 weighs 0.5 at 2
        // m, and the added 1 keeps the weight finite at no distance.
        visible_.push_back(i);
        // Spot density on a surface falls with the square of its range.
        weights_.push_back(patches[i].area / (1 + 0.25f * d2));
    }

    // Vose's alias method.
    const size_t n = visible_.size();
    keep_.assign(n, 1.0f);
    alias_.resize(n);
    double sum = 0;
    for (const float w : weights_) sum += w;
    small_.clear();
    large_.clear();
    for (uint32_t i = 0; i < n; ++i) {
        alias_[i] = i;
        // Scales the weights to a mean of 1. Weights 1 and 3 become 0.5 and 1.5; slot 0 then keeps
        // its patch half the time and otherwise yields patch 1, which gives the wanted chances of
        // 0.25 and 0.75.
        weights_[i] = static_cast<float>(weights_[i] * static_cast<double>(n) / sum);
        (weights_[i] < 1 ? small_ : large_).push_back(i);
    }
    while (!small_.empty() && !large_.empty()) {
        const uint32_t s = small_.back();
        small_.pop_back();
        const uint32_t l = large_.back();
        keep_[s] = weights_[s];
        alias_[s] = l;
        weights_[l] += weights_[s] - 1;
        if (weights_[l] < 1) {
            large_.pop_back();
            small_.push_back(l);
        }
    }
}

net::ScannerPoint SceneGenerator::sample(const glm::vec3& at) {
    if (visible_.empty()) return {at.x, at.y, 0, 128, 128, 128, 0};
    // The high 32 bits pick the slot by multiply and shift, which stays below the size; the low 24
    // bits decide between slot and alias, so the two choices use separate bits.
    const uint64_t pick = random_.next();
    const auto slot =
        static_cast<uint32_t>(((pick >> 32) * static_cast<uint64_t>(visible_.size())) >> 32);
    const uint32_t index = unit24(pick) < keep_[slot] ? visible_[slot] : visible_[alias_[slot]];
    const Patch& patch = scene_->patches()[index];

    const uint64_t where = random_.next();
    const uint64_t extra = random_.next();
    const float a = patch.u0 + patch.du * unit24(where >> 40);
    const float b = patch.v0 + patch.dv * unit24(where >> 16);
    const float spare = unit24(extra >> 16);
    glm::vec3 p;
    switch (patch.shape) {
        case Patch::Shape::Rect: {
            const Rect& r = scene_->rects()[patch.primitive];
            p[r.axis] = r.level;
            p[(r.axis + 1) % 3] = a;
            p[(r.axis + 2) % 3] = b;
            break;
        }
        case Patch::Shape::Cylinder: {
            const Cylinder& c = scene_->cylinders()[patch.primitive];
            p = {c.x + c.radius * std::cos(a), c.y + c.radius * std::sin(a), b};
            break;
        }
        case Patch::Shape::Blob: {
            // Leaves fill the outer fifth of the canopy rather than a thin shell.
            const Blob& blob = scene_->blobs()[patch.primitive];
            // b is the height on a unit sphere and the root is the ring's radius there; max stops
            // rounding past 1 from giving NaN.
            const float s = std::sqrt(std::max(0.0f, 1 - b * b)) * (0.8f + 0.2f * spare);
            p = blob.centre +
                blob.radii * glm::vec3(s * std::cos(a), s * std::sin(a), b * (0.8f + 0.2f * spare));
            break;
        }
    }

    const glm::vec3 ray = p - at;
    const float range = std::sqrt(glm::dot(ray, ray));
    // Scales 16 bits to 0..999: 1310 gives 19, a stray, and 1311 gives 20, a normal point.
    const uint32_t chance = static_cast<uint32_t>(((extra & 0xffff) * 1000) >> 16);
    if (chance < StrayPerMille) {
        // A stray return: dust or an edge hit, somewhere between the scanner and the surface.
        p = at + ray * (0.05f + 0.9f * spare);
        const auto grey = static_cast<uint8_t>(100 + (where & 0x3f));
        return {p.x, p.y, p.z, grey, grey, grey, static_cast<uint8_t>(10 + (where & 0x1f))};
    }
    // Shifts the point along the ray by up to RangeNoise; the test avoids dividing by a range near
    // zero.
    if (range > 1e-4f) p += ray * (RangeNoise * (2 * unit24(extra >> 40) - 1) / range);

    const Look& look = Looks[static_cast<size_t>(patch.material)];
    const float tone =
        patch.shade * (0.94f + 0.12f * static_cast<float>(where & 0xffff) * 0x1.0p-16f);
    const float falloff = 1 - 0.6f * std::min(1.0f, range / ProceduralScene::SensorRange);
    return {p.x,
            p.y,
            p.z,
            toByte(look.r * tone),
            toByte(look.g * tone),
            toByte(look.b * tone),
            toByte(look.reflectivity * falloff * tone)};
}

}  // namespace tervalo::sim
