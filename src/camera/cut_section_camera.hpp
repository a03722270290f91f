#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "camera/crop_polygon.hpp"
#include "camera/touch_input.hpp"
#include "scene/camera.hpp"
#include "scene/node.hpp"
#include "types/camera_pose.hpp"

namespace tervalo::camera {

// The crop camera of the saved-run viewer (cutSectionCameraScript): an orthographic camera that
// looks straight down on the shown run, the polygon drawn on it with one-finger taps, and its
// two-finger pan and pinch. The vertices live in the crop polygon; this draws them as scene nodes
// under the scene root: "cutSectionCamera" (the camera), "cutSphere" (one marker "point/x/z"
// per vertex) and "lineRenderer" (the edges "Line-0", "Line-1", ... and the dotted closing edge
// "Line-End"). Markers and edges are point meshes: an edge is a run of points along it, the
// closing edge a sparser one. Main thread only.
class cutSectionCameraScript {
public:
    // The camera's height above the ground and the rates of the gestures.
    static constexpr float CameraHeight = 100;
    static constexpr float PanPixelsPerMetre = 140;  // summed over both fingers
    static constexpr float PinchPixelsPerUnit = 40;  // of orthographic size
    static constexpr float SmallestOrthographicSize = 0.5f;
    // Points per metre of a drawn edge and of the dotted closing edge, and the most per edge.
    static constexpr float EdgePointsPerMetre = 8, ClosingPointsPerMetre = 2;
    static constexpr int MaxEdgePoints = 4000;
    static constexpr float VertexMarkerPixels = 14;

    cutSectionCameraScript(scene::Node& root, CropPolygon& polygon);
    cutSectionCameraScript(const cutSectionCameraScript&) = delete;
    cutSectionCameraScript& operator=(const cutSectionCameraScript&) = delete;

    // Entering the crop: crop mode and drawing on, the camera enabled above the orbit camera's
    // pivot with the orbit distance as its orthographic size, the polygon drawn (the
    // caller empties the polygon and the stacks).
    void cutCameraPosition(const glm::vec3& pivot, float orbitDistance);
    // Camera reset in crop mode: placed again as on entering.
    void cropCameraReset(const glm::vec3& pivot, float orbitDistance);

    // What the screen's controls cover along each side of the view, in the layout's pixels
    // (the view's pixels over pixelRatio).
    struct Insets {
        float left = 0, top = 0, right = 0, bottom = 0;
    };
    static constexpr float FrameMarginPixels = 16;
    // The camera over a box (scene frame; its x and z count) so that the box fills the part of
    // the view clear of `covered`, FrameMarginPixels in from it, its centre in that part's
    // centre. A view too small for the controls frames the box in the whole view.
    void frameBox(const glm::vec3& lo, const glm::vec3& hi, const Insets& covered);
    // The camera off; drawing and crop mode off; markers and edges gone.
    void disable();

    // The frame's touch handling while drawing: one-finger taps add vertices, two fingers pan
    // and pinch. `sideBarShown`: a touch that begins while the viewer's side bar is shown is
    // no tap. Returns whether a vertex was added.
    bool update(const InputFrame& frame, const PointerOverUi* overUi, bool sideBarShown);

    // A tap at a screen position (pixels, origin bottom left): the vertex at (world x,
    // CropVertexHeight, world z), its marker, the edges redrawn.
    void ContinueDrawingPolygon(glm::vec2 screen);
    // Screen (pixels, origin bottom left) to the ground plane through the crop camera.
    glm::vec2 screenToWorldXZ(glm::vec2 screen) const;

    // Markers and edges drawn again from the polygon (after an undo or an apply).
    void redraw();

    // The camera pose a crop saved as a new run is listed with: the camera's x, its
    // orthographic size (as the height), its z, and its rotation (straight down).
    CameraPose savePose() const;
    // Seats the crop camera into the view camera the renderer shows.
    void show(scene::Camera& shown) const { shown = lens; }

    // Viewport in pixels, for the screen-to-world conversion, and the view's pixels per pixel
    // of the layout.
    glm::vec2 viewport{1280, 720};
    float pixelRatio = 1;
    bool isCroping = false;
    bool isDrawing = false;
    bool IsDrag = false;
    bool IsTwoTouchMoving = false;
    Touch startTwoMoving0, endTwoMoving0, startTwoMoving1, endTwoMoving1;
    // The orthographic lens looking straight down; +z is up on the screen.
    scene::Camera lens;

    scene::Node& cutSectionCamera;
    scene::Node& cutSphere;
    scene::Node& lineRenderer;

private:
    void place(const glm::vec3& pivot, float orbitDistance);
    void lineRender();
    void markers();
    void pan(const InputFrame& frame);

    CropPolygon& polygon_;
};

}  // namespace tervalo::camera
