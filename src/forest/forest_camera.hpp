#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "scene/camera.hpp"

namespace tervalo::forest {

// The top-down map camera of forest mode: orthographic, looking straight down at the stem
// layer, turned by a heading. Its orthographic size (half the view height, metres) is the zoom;
// every change of it is clamped at once, so no pinch can make it zero or negative even for a
// frame, and zooming out stops where a whole plot still fits.
class ForestCamera {
public:
    static constexpr float MinSize = 0.25f;
    static constexpr float MaxSize = 200.0f;
    static constexpr float InitialSize = 15.0f;
    static constexpr float Height = 500.0f;

    float size() const { return size_; }
    void setSize(float size);
    void zoomBy(float delta) { setSize(size_ + delta); }
    // The zoom stick (5 at rest) changes the size by (5 - value)/70 every frame.
    void zoomStick(float value) { zoomBy((5.0f - value) / 70.0f); }
    // A pinch whose finger distance went from `lastDistance` to `distance` pixels.
    void pinch(float lastDistance, float distance) { zoomBy((lastDistance - distance) / 70.0f); }
    // The size of the arrow and (times 40) of the tag markers, so they keep their screen size.
    float markerScale() const { return size_ / 40.0f; }

    // Moves the map by a finger's movement (pixels, x right, y down): the map follows the finger
    // at a speed that scales with the zoom.
    void pan(glm::vec2 pixels);
    void centreOn(float x, float z) { centre_ = {x, z}; }
    glm::vec2 centre() const { return centre_; }
    // The heading in degrees: the screen's up is this many degrees from +z, turning towards +x.
    void setHeading(float degrees) { heading_ = degrees; }
    float heading() const { return heading_; }

    // The scene camera for this view.
    scene::Camera camera() const;
    // The map point (x, z) under a screen point (pixels from the top left of the view).
    glm::vec2 screenToMap(float x, float y, float width, float height) const;

private:
    float size_ = InitialSize;
    glm::vec2 centre_{0.0f};
    float heading_ = 0.0f;
};

}  // namespace tervalo::forest
