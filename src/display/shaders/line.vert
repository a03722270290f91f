// A wide line: each segment of the strip is one instance, a quad of four vertices (a triangle
// strip) spanning `u_width` metres across the segment and facing the camera.

layout(location = 0) in vec3 a_from;  // this segment's start, scene frame
layout(location = 1) in vec3 a_to;    // its end

uniform mat4 u_viewProjection;
uniform vec3 u_eye;            // camera position (perspective)
uniform vec3 u_viewDirection;  // camera forward (orthographic)
uniform int u_orthographic;
uniform float u_width;

void main() {
    bool atEnd = (gl_VertexID & 1) == 1;
    float side = (gl_VertexID & 2) == 2 ? 0.5 : -0.5;
    vec3 p = atEnd ? a_to : a_from;
    vec3 along = a_to - a_from;
    vec3 toEye = u_orthographic != 0 ? -u_viewDirection : u_eye - p;
    vec3 across = cross(along, toEye);
    float len = length(across);
    // A segment seen end-on (or of zero length) has no across direction: it collapses.
    across = len > 1e-12 ? across / len : vec3(0.0);
    gl_Position = u_viewProjection * vec4(p + across * (side * u_width), 1.0);
}
