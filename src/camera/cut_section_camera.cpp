/*
 * Runs a downward-looking orthographic camera with which a polygon is drawn on the ground by
 * touch. cutCameraPosition switches it on, after which update turns each frame's touches into
 * either a tap, converted to ground coordinates and handed to polygon_, or a two-finger pan and
 * pinch of the lens. The vertices stay in polygon_; the marker and edge nodes are only a picture
 * of them, thrown away and rebuilt after a change. The lens is the working state: whatever moves
 * it must copy its position to the camera node, and must set its size before markers are built,
 * because they are scaled from it.
 */
#include "camera/cut_section_camera.hpp"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <memory>
#include <string>

#include "common/float_text.hpp"

namespace tervalo::camera {

namespace {

// Reuses a node of that name if the root already has one, so a second script on the same root
// draws into the same nodes instead of adding twins.
scene::Node& childOf(scene::Node& root, const std::string& name) {
    if (scene::Node* found = root.find(name)) return *found;
    return root.addChild(name);
}

// A node drawing the given points with the point shader's own colours, `size` pixels each.
void pointNode(scene::Node& node, std::vector<LivePoint> points, const char* shader,
               float size = 3) {
    auto mesh = std::make_shared<scene::PointMesh>();
    mesh->assign(std::move(points));
    scene::Material material(shader);
    material.setFloat("_PointSize", size);
    material.setFloat("_Alpha", 1);
    node.pointRenderer = scene::PointRenderer{std::move(mesh), std::move(material)};
}

constexpr const char* MarkerShader = "Custom/PointCloudShader";

LivePoint white(float x, float y, float z) { return {x, y, z, 1, 1, 1, 1}; }

// Points from a to b, `perMetre` of them per metre of the edge's x/z length, both ends
// included.
std::vector<LivePoint> edgePoints(const CropVertex& a, const CropVertex& b, float perMetre) {
    const float length = std::hypot(b.x - a.x, b.z - a.z);
    // An edge of 2.3 m at 8 points per metre gives ceil(18.4) = 19 steps, so 20 points. The lower
    // bound of 1 keeps the division by steps valid when both vertices coincide; the upper bound
    // makes edges over 500 m sparser at that rate instead of larger.
    const int steps = std::clamp(static_cast<int>(std::ceil(length * perMetre)), 1,
                                 cutSectionCameraScript::MaxEdgePoints);
    std::vector<LivePoint> points;
    points.reserve(static_cast<size_t>(steps) + 1);
    for (int k = 0; k <= steps; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(steps);
        // The whole edge is drawn at a's height; b's height is not used.
        points.push_back(white(a.x + (b.x - a.x) * t, a.y, a.z + (b.z - a.z) * t));
    }
    return points;
}

}  // namespace

cutSectionCameraScript::cutSectionCameraScript(scene::Node& root, CropPolygon& polygon)
    : cutSectionCamera(childOf(root, "cutSectionCamera")),
      cutSphere(childOf(root, "cutSphere")),
      lineRenderer(childOf(root, "lineRenderer")),
      polygon_(polygon) {
    lens.orthographic = true;
    // The view runs along the y axis, so y cannot serve as the up direction; z takes its place.
    lens.up = glm::vec3(0, 0, 1);
    lens.nearPlane = 0.1f;
    lens.farPlane = 1000;
    cutSectionCamera.active = false;
}

void cutSectionCameraScript::place(const glm::vec3& pivot, float orbitDistance) {
    // The pivot's height is ignored: the camera stays at CameraHeight, which puts the ground 100
    // units away, between the near and far planes.
    lens.position = glm::vec3(pivot.x, CameraHeight, pivot.z);
    lens.target = glm::vec3(pivot.x, 0, pivot.z);
    // The orthographic size is half the height of the view in world units, so an orbit distance of
    // 20 shows 40 m from bottom to top.
    lens.orthographicSize = std::max(orbitDistance, SmallestOrthographicSize);
    cutSectionCamera.position = lens.position;
    // Looking straight down: 90 degrees about x.
    cutSectionCamera.rotation = glm::quat(0.7071068f, 0.7071068f, 0, 0);
}

void cutSectionCameraScript::cutCameraPosition(const glm::vec3& pivot, float orbitDistance) {
    isCroping = true;
    isDrawing = true;
    IsDrag = false;
    IsTwoTouchMoving = false;
    cutSectionCamera.active = true;
    place(pivot, orbitDistance);
    redraw();
}

void cutSectionCameraScript::cropCameraReset(const glm::vec3& pivot, float orbitDistance) {
    place(pivot, orbitDistance);
    // Edges lie at world positions and do not depend on the lens; only the markers' scale does, so
    // only they are rebuilt.
    markers();
}

void cutSectionCameraScript::frameBox(const glm::vec3& lo, const glm::vec3& hi,
                                      const Insets& covered) {
    const float w = std::max(viewport.x, 1.0f), h = std::max(viewport.y, 1.0f);
    const float r = std::max(pixelRatio, 0.01f), m = FrameMarginPixels * r;
    // The free part, in pixels from the left and from the bottom.
    glm::vec2 from(covered.left * r + m, covered.bottom * r + m);
    glm::vec2 to(w - covered.right * r - m, h - covered.top * r - m);
    if (to.x - from.x < 1 || to.y - from.y < 1) from = {0, 0}, to = {w, h};
    const glm::vec2 free = to - from;
    // Screen x and y are the ground's x and z; a box without width or depth is taken as 1 cm.
    const glm::vec2 size(std::max(hi.x - lo.x, 0.01f), std::max(hi.z - lo.z, 0.01f));
    // The tighter direction decides. In a 1280 x 720 view with nothing covered and pixelRatio 1,
    // the free part is 1248 x 688; a box of 20 x 10 m gives min(62.4, 68.8) = 62.4 pixels per
    // metre, and a size of 720 / 124.8 = 5.77.
    const float pixelsPerMetre = std::min(free.x / size.x, free.y / size.y);
    const glm::vec3 centre = (lo + hi) * 0.5f;
    place(centre, std::max(h / (2 * pixelsPerMetre), SmallestOrthographicSize));
    // Then moved so that the box's centre lies under the free part's centre.
    const glm::vec2 under = screenToWorldXZ((from + to) * 0.5f);
    // The point under the free part's centre was read through the lens just placed, so place must
    // come first. Moving position and target by the same shift keeps the camera vertical and the
    // scale unchanged.
    const glm::vec3 shift(centre.x - under.x, 0, centre.z - under.y);
    lens.position += shift;
    lens.target += shift;
    cutSectionCamera.position = lens.position;
    markers();
}

// The vertices in polygon_ are left alone; only their picture is removed.
void cutSectionCameraScript::disable() {
    isCroping = false;
    isDrawing = false;
    IsDrag = false;
    IsTwoTouchMoving = false;
    cutSectionCamera.active = false;
    cutSphere.destroyChildren();
    lineRenderer.destroyChildren();
}

glm::vec2 cutSectionCameraScript::screenToWorldXZ(glm::vec2 screen) const {
    const float w = std::max(viewport.x, 1.0f), h = std::max(viewport.y, 1.0f);
    const glm::mat4 inverse = glm::inverse(lens.projection(w / h) * lens.view());
    // Pixels 0 to w become -1 to 1, so 640 of 1280 is 0. The depth of 0 is arbitrary: with
    // parallel rays straight down, each depth gives the same x and z.
    const glm::vec4 ndc(screen.x / w * 2 - 1, screen.y / h * 2 - 1, 0, 1);
    const glm::vec4 world = inverse * ndc;
    return {world.x / world.w, world.z / world.w};
}

void cutSectionCameraScript::ContinueDrawingPolygon(glm::vec2 screen) {
    if (!isDrawing) return;
    const glm::vec2 world = screenToWorldXZ(screen);
    IsDrag = false;
    polygon_.ContinueDrawingPolygon(world.x, world.y);
    redraw();
}

bool cutSectionCameraScript::update(const InputFrame& frame, const PointerOverUi* overUi,
                                    bool sideBarShown) {
    if (!isDrawing) return false;
    const auto over = [&](const Touch& t) { return overUi && overUi->pointerOverUi(t); };
    bool added = false;
    if (frame.touchCount() == 1 && !over(frame.touches[0])) {
        const Touch& t = frame.touches[0];
        // A tap needs its beginning seen here, clear of the controls, and the flag then lasts over
        // the following frames. A finger that slides before lifting still counts, and the vertex
        // goes where it lifts.
        if (t.phase == TouchPhase::Began && !sideBarShown) IsDrag = true;
        if (IsDrag && t.phase == TouchPhase::Ended) {
            ContinueDrawingPolygon(t.position);
            added = true;
        }
    }
    if (frame.touchCount() == 2) {
        const Touch& t0 = frame.touches[0];
        const Touch& t1 = frame.touches[1];
        // A second finger: no tap, so a pinch adds no vertex.
        IsDrag = false;
        // Start and end records both take the new touches, so the first pan step measures no
        // movement instead of a jump from the previous gesture.
        if (t1.phase == TouchPhase::Began) {
            startTwoMoving0 = endTwoMoving0 = t0;
            startTwoMoving1 = endTwoMoving1 = t1;
        }
        // Only finger 0 starts the movement; once started it goes on until a finger lifts or is
        // cancelled, or the count is no longer two.
        if (t0.phase == TouchPhase::Moved) IsTwoTouchMoving = true;
        if (t0.phase == TouchPhase::Ended || t1.phase == TouchPhase::Ended ||
            t0.phase == TouchPhase::Cancelled || t1.phase == TouchPhase::Cancelled) {
            IsTwoTouchMoving = false;
        }
        if (IsTwoTouchMoving && !over(t0)) pan(frame);
    } else {
        IsTwoTouchMoving = false;
    }
    return added;
}

void cutSectionCameraScript::pan(const InputFrame& frame) {
    startTwoMoving0 = endTwoMoving0;
    startTwoMoving1 = endTwoMoving1;
    endTwoMoving0 = frame.touches[0];
    endTwoMoving1 = frame.touches[1];
    const glm::vec2 d0 = endTwoMoving0.position - startTwoMoving0.position;
    const glm::vec2 d1 = endTwoMoving1.position - startTwoMoving1.position;
    // The camera's own left and down in the world: screen x is world -x seen from above with
    // +z up, so the left is -right.
    const glm::mat4 view = lens.view();
    // These are the rows of the view's rotation; glm indexes the column first. With the camera
    // vertical both are horizontal, so panning keeps its height.
    const glm::vec3 right(view[0][0], view[1][0], view[2][0]);
    const glm::vec3 up(view[0][1], view[1][1], view[2][1]);
    const glm::vec3 move =
        -right * ((d0.x + d1.x) / PanPixelsPerMetre) - up * ((d0.y + d1.y) / PanPixelsPerMetre);
    lens.position += move;
    lens.target += move;
    cutSectionCamera.position = lens.position;
    const float previous = glm::length(startTwoMoving0.position - startTwoMoving1.position);
    const float current = glm::length(endTwoMoving0.position - endTwoMoving1.position);
    // Spreading the fingers by 80 pixels changes the size by 80 / -40 = -2, from 10 to 8, which
    // zooms in.
    lens.orthographicSize =
        std::max(lens.orthographicSize + (current - previous) / -PinchPixelsPerUnit,
                 SmallestOrthographicSize);
    const float s = lens.orthographicSize / 10;
    // Same scale rule as in markers(), applied in place so that a pinch need not rebuild the
    // nodes.
    for (const auto& marker : cutSphere.children()) marker->scale = glm::vec3(s);
}

void cutSectionCameraScript::markers() {
    cutSphere.destroyChildren();
    const float s = lens.orthographicSize / 10;
    for (const CropVertex& v : polygon_.polygonVertices()) {
        scene::Node& marker = cutSphere.addChild("point/" + floatText(v.x) + "/" + floatText(v.z));
        marker.position = glm::vec3(v.x, v.y, v.z);
        marker.scale = glm::vec3(s);
        // A vertex stands out from the edges' dots: larger and in the accent's amber.
        pointNode(marker, {{0, 0, 0, 1, 0.7f, 0.1f, 1}}, MarkerShader, VertexMarkerPixels);
    }
}

void cutSectionCameraScript::lineRender() {
    // Cleared before the count is checked, so an undo down to one vertex leaves no old edge
    // behind.
    lineRenderer.destroyChildren();
    const auto& v = polygon_.polygonVertices();
    if (v.size() < 2) return;
    for (size_t b = 0; b + 1 < v.size(); ++b) {
        pointNode(lineRenderer.addChild("Line-" + std::to_string(b)),
                  edgePoints(v[b], v[b + 1], EdgePointsPerMetre), MarkerShader);
    }
    // With two vertices the closing edge would only retrace Line-0. Four vertices give Line-0 to
    // Line-2 and Line-End.
    if (v.size() >= 3) {
        pointNode(lineRenderer.addChild("Line-End"),
                  edgePoints(v.back(), v.front(), ClosingPointsPerMetre), MarkerShader);
    }
}

void cutSectionCameraScript::redraw() {
    markers();
    lineRender();
}

CameraPose cutSectionCameraScript::savePose() const {
    const glm::quat& q = cutSectionCamera.rotation;
    // The lens's own height is always CameraHeight once placed, so its slot can carry the size
    // without losing anything.
    return {{lens.position.x, lens.orthographicSize, lens.position.z}, {q.x, q.y, q.z, q.w}};
}

}  // namespace tervalo::camera
