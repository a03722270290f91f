#pragma once

#include <memory>

#include "scene/model_mesh.hpp"

namespace tervalo::forest {

// The forest map's two models, flat in the ground plane (y up) and seen from above, in the
// units the forest camera scales them by (its orthographic size): the scanner's arrow, pointing
// along +z, and the tag marker, a disc of MarkerRadius. Built once and shared.
inline constexpr float MarkerRadius = 0.04f;
std::shared_ptr<const scene::ModelMesh> arrowModel();
std::shared_ptr<const scene::ModelMesh> markerModel();

}  // namespace tervalo::forest
