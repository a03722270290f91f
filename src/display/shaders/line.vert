// A wide line: each segment of the strip is one instance, a quad of four vertices (a triangle
// strip) across the segment on the screen. It is `u_width` metres wide where that is wider than
// `u_minPixels`, else `u_minPixels` pixels, so that a far trajectory stays visible, plus
// `u_extraPixels` (a border drawn under it). With `u_nearerBy` its depth is taken as that many
// metres nearer the camera, so that points just in front of it do not hide it.
// `v_along` is the distance along the strip in metres for a dash pattern; it is counted as
// segments of this segment's length, exact for strips of equal segments such as circles.

layout(location = 0) in float a_corner;  // 0 to 3: start or end (bit 0), which side (bit 1)
layout(location = 1) in vec3 a_from;     // this segment's start, scene frame
layout(location = 2) in vec3 a_to;       // its end

uniform mat4 u_viewProjection;
uniform vec2 u_viewport;          // pixels
uniform float u_pixelsPerMetre;   // at a clip w of 1: projection[1][1] * viewport height / 2
uniform float u_width;            // metres
uniform float u_minPixels;
uniform float u_extraPixels;
uniform float u_nearerBy;    // metres
uniform vec3 u_depthTerms;   // the projection's [2][2], [3][2] and [2][3]

out float v_along;

// The clip z of a point at clip position p, moved u_nearerBy metres of depth nearer the camera;
// in a perspective view the clip w is the view depth, in an orthographic one z is linear in it.
float nearerZ(vec4 p) {
    if (u_nearerBy <= 0.0) return p.z;
    float ndc;
    if (u_depthTerms.z != 0.0) {
        ndc = u_depthTerms.x + u_depthTerms.y / max(p.w - u_nearerBy, 1e-4);
    } else {
        ndc = p.z / p.w - u_depthTerms.x * u_nearerBy;
    }
    return clamp(ndc, -0.99999, 1.0) * p.w;
}

// Moves a clip-space end that lies behind the camera onto the segment just in front of it.
vec4 inFront(vec4 p, vec4 other) {
    const float nearW = 1e-4;
    if (p.w >= nearW) return p;
    return mix(p, other, (nearW - p.w) / (other.w - p.w));
}

void main() {
    int corner = int(a_corner + 0.5);
    bool atEnd = (corner & 1) == 1;
    float side = (corner & 2) == 2 ? 0.5 : -0.5;
    vec4 from = u_viewProjection * vec4(a_from, 1.0);
    vec4 to = u_viewProjection * vec4(a_to, 1.0);
    if (from.w < 1e-4 && to.w < 1e-4) {
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);  // wholly behind the camera
        return;
    }
    vec4 a = inFront(from, to);
    vec4 b = inFront(to, from);
    vec4 p = atEnd ? b : a;
    v_along = (float(gl_InstanceID) + (atEnd ? 1.0 : 0.0)) * length(a_to - a_from);

    vec2 along = (b.xy / b.w - a.xy / a.w) * u_viewport;
    float len = length(along);
    // A segment seen end-on (or of zero length) covers no area: it collapses.
    vec2 across = len > 1e-6 ? vec2(-along.y, along.x) / len : vec2(0.0);
    float pixels = max(u_width * u_pixelsPerMetre / p.w, u_minPixels) + u_extraPixels;
    p.xy += across * (side * pixels) * 2.0 / u_viewport * p.w;
    p.z = nearerZ(p);
    gl_Position = p;
}
