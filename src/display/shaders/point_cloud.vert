// Point cloud, all four colour modes. The renderer prepends the #version line (desktop GL 3.3
// core or GLSL ES 3.00) and "#define COLOR_MODE n": 0 the points' own colours, 1 intensity,
// 2 one colour, 3 colour by height.

layout(location = 0) in vec3 a_position;  // mesh frame
layout(location = 1) in vec4 a_color;     // normalized RGBA8; alpha carries the intensity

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
#if COLOR_MODE == 3
// Height range of the colour ramp (scene y).
uniform float _MaxAxis;
uniform float _MinAxis;
#endif

out vec4 v_color;

#if COLOR_MODE == 3
// Viridis, sampled at nine even steps: perceptually uniform and readable by colour-blind eyes,
// dark purple at the bottom of the range to yellow at the top.
vec3 heightRamp(float t) {
    const vec3 stops[9] = vec3[9](vec3(0.267, 0.004, 0.329), vec3(0.278, 0.176, 0.482),
                                  vec3(0.231, 0.322, 0.545), vec3(0.173, 0.447, 0.557),
                                  vec3(0.129, 0.569, 0.549), vec3(0.157, 0.682, 0.502),
                                  vec3(0.369, 0.788, 0.384), vec3(0.678, 0.863, 0.188),
                                  vec3(0.992, 0.906, 0.145));
    float x = clamp(t, 0.0, 1.0) * 8.0;
    int i = min(int(x), 7);
    return mix(stops[i], stops[i + 1], x - float(i));
}
#endif

vec3 pointColour(vec3 scene) {
#if COLOR_MODE == 0
    return a_color.rgb;
#elif COLOR_MODE == 1
    // Grey by return intensity, with a gamma that opens up the weak returns, lifted off black so
    // that the weakest still show over the dark background.
    return vec3(mix(0.2, 1.0, pow(a_color.a, 0.6)));
#elif COLOR_MODE == 2
    return vec3(0.86, 0.88, 0.90);
#else
    float span = _MaxAxis - _MinAxis;
    return heightRamp(span > 0.0 ? (scene.y - _MinAxis) / span : 0.5);
#endif
}

void main() {
    vec4 scenePosition = u_model * vec4(a_position, 1.0);
    vec3 p = scenePosition.xyz;
    bool inBand = abs(p.y - _zPlat) <= _zPlatRange;
    bool inBox = all(greaterThanEqual(p, vec3(_displayMinX, _displayMinY, _displayMinZ))) &&
                 all(lessThanEqual(p, vec3(_displayMaxX, _displayMaxY, _displayMaxZ)));

    v_color = vec4(pointColour(p), _Alpha);
    gl_PointSize = _PointSize;
    // A hidden point goes outside the clip volume, so it is dropped before rasterization, which
    // is cheaper than discarding its fragments.
    gl_Position = (inBand && inBox) ? u_viewProjection * scenePosition : vec4(2.0, 2.0, 2.0, 1.0);
}
