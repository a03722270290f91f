#include "scene_generator.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <numbers>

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
    {158, 156, 150, 150},  // stairs: concrete
};
// Catches a material added without a look, but not rows in a different order from the enum.
static_assert(std::size(Looks) == static_cast<size_t>(Material::Count));

constexpr float RefreshDistance = 0.25f;  // metres walked before the view is recomputed
constexpr size_t Chunk = 1024;            // points drawn from one scanner position
constexpr uint32_t StrayPerMille = 20;    // of every 1000 points, this many are stray returns
constexpr float RangeNoise = 0.01f;       // metres, either way

// The sensor's beams: a fan of rings evenly spaced in elevation, each swept round the vertical
// axis. A surface point is moved along the surface to the ring nearest its elevation, so that the
// cloud shows the scan lines a spinning multi-beam sensor leaves: circles on floors and ceilings,
// level lines on walls and trunks. Outside the fan (under the walker's feet, the cone overhead)
// nothing returns.
constexpr int Beams = SceneGenerator::Beams;
constexpr float Degree = std::numbers::pi_v<float> / 180;
constexpr float Lowest = SceneGenerator::LowestBeamDegrees * Degree;
constexpr float BeamSpacing =
    (SceneGenerator::HighestBeamDegrees - SceneGenerator::LowestBeamDegrees) * Degree / Beams;

// Keeps the low 24 bits, as many as a float holds exactly, so the result can be 0 but not 1.
inline float unit24(uint64_t bits) { return static_cast<float>(bits & 0xffffff) * 0x1.0p-24f; }

// The beams' slopes (tangents of their elevations), the slopes halfway between two beams, and
// the fan's edges.
struct BeamTable {
    std::array<float, Beams> slope{};
    std::array<float, Beams - 1> between{};
    float low = 0, high = 0;
    BeamTable() {
        for (int k = 0; k < Beams; ++k) {
            slope[size_t(k)] = std::tan(Lowest + (static_cast<float>(k) + 0.5f) * BeamSpacing);
        }
        for (int k = 1; k < Beams; ++k) {
            between[size_t(k - 1)] = std::tan(Lowest + static_cast<float>(k) * BeamSpacing);
        }
        low = std::tan(Lowest);
        high = std::tan(Lowest + Beams * BeamSpacing);
    }
};
const BeamTable beams;

// The slope of the beam nearest in elevation to a ray of horizontal length hd and rise dz (a
// binary search on slopes, which rise with the elevation, instead of an arctangent); false
// outside the fan.
inline bool beamSlope(float hd, float dz, float& beam) {
    const float slope = dz / std::max(hd, 1e-6f);
    if (slope < beams.low || slope > beams.high) return false;
    const auto k =
        std::upper_bound(beams.between.begin(), beams.between.end(), slope) - beams.between.begin();
    beam = beams.slope[size_t(k)];
    return true;
}

// A cheap hash of a grid cell to [0, 1): the texture of floors and ground.
inline float cellNoise(float x, float y, float cell) {
    const auto i = static_cast<uint64_t>(static_cast<int64_t>(std::floor(x / cell)));
    const auto j = static_cast<uint64_t>(static_cast<int64_t>(std::floor(y / cell)));
    uint64_t state = (i * 0x9e3779b1ULL) ^ (j << 32);
    return static_cast<float>(splitMix64(state) >> 40) * 0x1.0p-24f;
}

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
    // A spot lands where a beam meets a surface: a point drawn on a patch moves along the
    // surface to the nearest ring; where that ring misses the patch, another patch is drawn, as
    // surfaces between two rings return nothing. After a few misses the point stays off the
    // rings (a patch far off, smaller than the rings' spacing there).
    constexpr int Tries = 4;
    const Patch* patch = nullptr;
    glm::vec3 p, normal;
    uint64_t where = 0, extra = 0;
    for (int attempt = 0; attempt < Tries; ++attempt) {
        const uint64_t pick = random_.next();
        const auto slot =
            static_cast<uint32_t>(((pick >> 32) * static_cast<uint64_t>(visible_.size())) >> 32);
        const uint32_t index = unit24(pick) < keep_[slot] ? visible_[slot] : visible_[alias_[slot]];
        patch = &scene_->patches()[index];
        where = random_.next();
        extra = random_.next();
        if (surfacePoint(*patch, at, where, extra, p, normal)) break;
    }

    const glm::vec3 ray = p - at;
    const float range = std::sqrt(glm::dot(ray, ray));
    const float spare = unit24(extra >> 16);
    const uint32_t chance = static_cast<uint32_t>(((extra & 0xffff) * 1000) >> 16);
    if (chance < StrayPerMille) {
        // A stray return: dust or an edge hit, somewhere between the scanner and the surface.
        p = at + ray * (0.05f + 0.9f * spare);
        const auto grey = static_cast<uint8_t>(100 + (where & 0x3f));
        return {p.x, p.y, p.z, grey, grey, grey, static_cast<uint8_t>(10 + (where & 0x1f))};
    }
    if (range > 1e-4f) p += ray * (RangeNoise * (2 * unit24(extra >> 40) - 1) / range);

    // The return weakens with range and with the angle between the beam and the surface.
    const float incidence = range > 1e-4f && glm::dot(normal, normal) > 0
                                ? std::abs(glm::dot(normal, ray)) / (range * glm::length(normal))
                                : 1.0f;
    Look look = Looks[static_cast<size_t>(patch->material)];
    float tone = patch->shade * (0.94f + 0.12f * static_cast<float>(where & 0xffff) * 0x1.0p-16f);
    if (patch->material == Material::Floor) {
        tone *= 0.86f + 0.28f * cellNoise(0, p.y, 0.2f);  // boards 20 cm wide along x
    } else if (patch->material == Material::Ground) {
        const float n = cellNoise(p.x, p.y, 0.6f);
        if (n < 0.3f) look = {118, 96, 66, 70};  // bare soil between the grass
        tone *= 0.8f + 0.4f * cellNoise(p.x, p.y, 0.15f);
    }
    const float falloff = 1 - 0.6f * std::min(1.0f, range / ProceduralScene::SensorRange);
    return {p.x,
            p.y,
            p.z,
            toByte(look.r * tone),
            toByte(look.g * tone),
            toByte(look.b * tone),
            toByte(look.reflectivity * (0.3f + 0.7f * incidence) * falloff * tone)};
}

// A point of the patch from two random words, and the surface's normal there (not of unit
// length on canopies). True when the point lies on one of the beams' rings.
bool SceneGenerator::surfacePoint(const Patch& patch, const glm::vec3& at, uint64_t where,
                                  uint64_t extra, glm::vec3& p, glm::vec3& normal) const {
    const float a = patch.u0 + patch.du * unit24(where >> 40);
    const float b = patch.v0 + patch.dv * unit24(where >> 16);
    switch (patch.shape) {
        case Patch::Shape::Rect: {
            const Rect& r = scene_->rects()[patch.primitive];
            p[r.axis] = r.level;
            p[(r.axis + 1) % 3] = a;
            p[(r.axis + 2) % 3] = b;
            normal = glm::vec3(0);
            normal[r.axis] = 1;
            glm::vec3 q = p;
            const glm::vec2 h{p.x - at.x, p.y - at.y};
            const float hd = std::sqrt(glm::dot(h, h));
            float slope = 0;
            if (r.axis != 2) {
                // On a vertical surface the spot keeps its bearing; only its height moves.
                if (!beamSlope(hd, p.z - at.z, slope)) return false;
                q.z = at.z + hd * slope;
            } else {
                const float dz = r.level - at.z;
                if (!beamSlope(hd, dz, slope)) return false;
                if (hd < 1e-4f || std::abs(slope) < 1e-3f || (slope > 0) != (dz > 0)) return false;
                const glm::vec2 flat = glm::vec2(at) + h * (dz / slope / hd);
                q = {flat.x, flat.y, r.level};
            }
            const float u = q[(r.axis + 1) % 3], v = q[(r.axis + 2) % 3];
            if (u < patch.u0 || u > patch.u0 + patch.du || v < patch.v0 ||
                v > patch.v0 + patch.dv) {
                return false;
            }
            p = q;
            return true;
        }
        case Patch::Shape::Cylinder: {
            const Cylinder& c = scene_->cylinders()[patch.primitive];
            normal = {std::cos(a), std::sin(a), 0};
            p = {c.x + c.radius * normal.x, c.y + c.radius * normal.y, b};
            const float hd = std::sqrt((p.x - at.x) * (p.x - at.x) + (p.y - at.y) * (p.y - at.y));
            float slope = 0;
            if (!beamSlope(hd, p.z - at.z, slope)) return false;
            const float z = at.z + hd * slope;
            if (z < patch.v0 || z > patch.v0 + patch.dv) return false;
            p.z = z;
            return true;
        }
        case Patch::Shape::Blob: {
            // Leaves fill the outer fifth of the canopy rather than a thin shell; their spots
            // scatter off leaves at every depth, so they keep no rings.
            const Blob& blob = scene_->blobs()[patch.primitive];
            const float spare = unit24(extra >> 16);
            const float s = std::sqrt(std::max(0.0f, 1 - b * b)) * (0.8f + 0.2f * spare);
            p = blob.centre +
                blob.radii * glm::vec3(s * std::cos(a), s * std::sin(a), b * (0.8f + 0.2f * spare));
            normal = (p - blob.centre) / (blob.radii * blob.radii);
            float slope = 0;
            return beamSlope(std::sqrt((p.x - at.x) * (p.x - at.x) + (p.y - at.y) * (p.y - at.y)),
                             p.z - at.z, slope);
        }
    }
    return true;
}

}  // namespace tervalo::sim
