// Point cloud, colour mode 0: every point keeps its own colour.
// No #version line: the renderer prepends the one for desktop GL 3.3 core or GLSL ES 3.00.

layout(location = 0) in vec3 a_position;  // mesh frame
layout(location = 1) in vec4 a_color;     // normalized RGBA8

uniform mat4 u_model;           // mesh frame -> scene frame
uniform mat4 u_viewProjection;  // scene frame -> clip space

// Material parameters; the renderer fills in defaults for the ones a material does not set.
uniform float _PointSize;
uniform float _Alpha;
// Height band: only points with abs(scene y - _zPlat) <= _zPlatRange are drawn.
uniform float _zPlat;
uniform float _zPlatRange;
// Display box in the scene frame: only points inside it are drawn.
uniform float _displayMinX;
uniform float _displayMaxX;
uniform float _displayMinY;
uniform float _displayMaxY;
uniform float _displayMinZ;
uniform float _displayMaxZ;

out vec4 v_color;

void main() {
    vec4 scenePosition = u_model * vec4(a_position, 1.0);
    vec3 p = scenePosition.xyz;
    bool inBand = abs(p.y - _zPlat) <= _zPlatRange;
    bool inBox = all(greaterThanEqual(p, vec3(_displayMinX, _displayMinY, _displayMinZ))) &&
                 all(lessThanEqual(p, vec3(_displayMaxX, _displayMaxY, _displayMaxZ)));

    v_color = vec4(a_color.rgb, a_color.a * _Alpha);
    gl_PointSize = _PointSize;
    // A hidden point goes outside the clip volume, so it is dropped before rasterization, which
    // is cheaper than discarding its fragments.
    gl_Position = (inBand && inBox) ? u_viewProjection * scenePosition : vec4(2.0, 2.0, 2.0, 1.0);
}
