#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "scene/model_mesh.hpp"
#include "scene/node.hpp"

namespace tervalo::display {

// The small models of the live view, in metres, in the frame of the thing they show: y up, the
// front towards +z. Each is built once per process and shared.
std::shared_ptr<const scene::ModelMesh> orbiskModel();  // the handheld "orbisk" scanner
std::shared_ptr<const scene::ModelMesh> kestraModel();  // the "kestra" scanner
std::shared_ptr<const scene::ModelMesh> pivotModel();   // the orbit camera's pivot marker
std::shared_ptr<const scene::ModelMesh> sphereModel();  // control-point marker (marker size)
std::shared_ptr<const scene::ModelMesh> photoModel(const glm::vec4& colour);  // (marker size)

// The device figures below `parent`: "Orbisk", "kestra" and the empty "nullObject" shown while
// no model is reported. All start inactive; the camera places, scales and shows the chosen one.
void addDeviceFigures(scene::Node& parent);
// The orbit camera's pivot marker "FollowObjectMarker", the child of "FollowObject" below
// `parent`; either node is found by name or added.
scene::Node& addPivotMarker(scene::Node& parent);

// The marker templates by their resource keys: the sub-camera photo marker "instaView", the
// high-resolution photo marker "hiResCamView" and the control-point marker "sphereView".
bool isMarkerTemplate(std::string_view key);
// A copy of template `key` as a new child `name` of `parent`; nullptr for an unknown key.
scene::Node* instantiateTemplate(scene::Node& parent, std::string_view key, std::string name);

}  // namespace tervalo::display
