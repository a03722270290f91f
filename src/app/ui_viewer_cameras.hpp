/*
 * Carries the interface's camera and marker requests on to the objects held in cameras_. Orbit
 * requests go to tpsmove and first-person ones to move, while the field of view goes to either,
 * chosen by a flag. The overrides that activate a view, set the camera position or handle markers
 * call the base class first and then act on the live objects. The marker calls share groupNode to
 * pick the parent scene node, so a marker is only found again under the group it was placed in.
 */
#pragma once

#include "camera/view_cameras.hpp"
#include "display/models.hpp"
#include "ui/viewer_cameras.hpp"

namespace tervalo::app {

// The interface controller's calls into the live view's cameras.
class UiViewerCameras final : public ui::ViewerCameras {
public:
    explicit UiViewerCameras(camera::ViewCameras& cameras) : cameras_(cameras) {}

    void CameraReset() override { cameras_.tpsmove.CameraReset(); }
    void frame(const float (&lo)[3], const float (&hi)[3]) override {
        cameras_.tpsmove.frame({lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]});
    }
    void TPVChange() override { cameras_.tpsmove.TPVChange(); }
    void FPVChange() override { cameras_.move.FPVChange(); }
    void ResetAngleZ() override { cameras_.move.ResetAngleZ(); }

    float fieldOfView(bool firstPerson) const override {
        return (firstPerson ? cameras_.move.FPVCam : cameras_.tpsmove.TPVCam).fieldOfViewDeg;
    }
    void setFieldOfView(bool firstPerson, float degrees) override {
        (firstPerson ? cameras_.move.FPVCam : cameras_.tpsmove.TPVCam).fieldOfViewDeg = degrees;
    }

    void activateView(bool firstPerson) override {
        ViewerCameras::activateView(firstPerson);
        cameras_.setCameraMode(firstPerson ? camera::ViewCameras::FirstPerson
                                           : camera::ViewCameras::ThirdPerson);
    }
    // The cameras show the selected figure in the third-person view and hide it in the
    // first-person view during a run; what the controller asks is kept for the record.

    void setCameraPosition(const std::array<float, 3>& position) override {
        ViewerCameras::setCameraPosition(position);
        cameras_.tpsmove.setCameraPosition({position[0], position[1], position[2]});
    }
    // Field survey: markers are scene nodes made from their templates; the names are kept too.
    void placeMarker(MarkerGroup group, const std::string& templateKey, const std::string& name,
                     const std::array<float, 3>& position,
                     const std::array<float, 4>& rotation) override {
        ViewerCameras::placeMarker(group, templateKey, name, position, rotation);
        // The base class has already been given the marker here, so a template that yields no node
        // only leaves the scene without it.
        scene::Node* node = display::instantiateTemplate(groupNode(group), templateKey, name);
        if (!node) return;
        node->position = {position[0], position[1], position[2]};
        // The array holds x, y, z, w but glm's constructor takes w first: {0, 0, 0, 1} becomes
        // quat(1, 0, 0, 0), no rotation.
        node->rotation = glm::quat(rotation[3], rotation[0], rotation[1], rotation[2]);
    }
    void removeMarker(MarkerGroup group, const std::string& name) override {
        ViewerCameras::removeMarker(group, name);
        scene::Node& parent = groupNode(group);
        for (size_t i = 0; i < parent.children().size(); ++i) {
            if (parent.children()[i]->name == name) {
                // Destroying a child changes the list being walked, so the search ends here; of
                // several children with the same name, one call removes the first.
                parent.destroyChild(i);
                return;
            }
        }
    }
    void clearMarkers(MarkerGroup group) override {
        ViewerCameras::clearMarkers(group);
        groupNode(group).destroyChildren();
    }

private:
    scene::Node& groupNode(MarkerGroup group) {
        return group == MarkerGroup::ControlPoints ? cameras_.controlPointGameObject
                                                   : cameras_.instaGameObject;
    }

    camera::ViewCameras& cameras_;
};

}  // namespace tervalo::app
