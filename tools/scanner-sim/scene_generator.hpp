#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "point_source.hpp"
#include "procedural_scene.hpp"
#include "random.hpp"

namespace tervalo::sim {

// Produces what a scanner walking the scene's path registers: points on the surfaces in view
// within sensor range, denser on near surfaces (as a spinning sensor's spots are), on the scan
// lines of its beams, with range noise, an intensity from material, range and incidence, and a
// few stray returns. The walk advances one second per pointsPerSecond points, so a
// run is the same for a seed whatever the pace of the caller. Never runs out.
class SceneGenerator final : public PointSource {
public:
    // The sensor's fan of beams, evenly spaced in elevation between these (degrees).
    static constexpr int Beams = 64;
    static constexpr float LowestBeamDegrees = -60, HighestBeamDegrees = 40;

    SceneGenerator(std::shared_ptr<const ProceduralScene> scene, uint64_t seed,
                   double pointsPerSecond);

    size_t next(std::span<net::ScannerPoint> out) override;
    // On the path, facing the way the walk goes.
    SourcePose pose() const override;

    double elapsedSeconds() const { return static_cast<double>(emitted_) / pointsPerSecond_; }
    glm::vec3 scannerPosition() const { return scene_->positionAt(elapsedSeconds()); }

private:
    // Rebuilds the table of patches in view from a position.
    void refresh(const glm::vec3& at);
    net::ScannerPoint sample(const glm::vec3& at);
    bool surfacePoint(const Patch& patch, const glm::vec3& at, uint64_t where, uint64_t extra,
                      glm::vec3& p, glm::vec3& normal) const;

    std::shared_ptr<const ProceduralScene> scene_;
    Random random_;
    double pointsPerSecond_;
    uint64_t emitted_ = 0;
    glm::vec3 refreshedAt_{0};
    bool refreshed_ = false;

    // Alias table over the patches in view: slot i yields visible_[i] with probability keep_[i],
    // else visible_[alias_[i]]. O(1) per point whatever the number of patches.
    std::vector<uint32_t> visible_;
    std::vector<float> keep_;
    std::vector<uint32_t> alias_;
    std::vector<float> weights_;  // scratch for refresh
    std::vector<uint32_t> small_, large_;
};

}  // namespace tervalo::sim
