// A small model (device figure, marker) with flat colours and a headlight.

layout(location = 0) in vec3 a_position;  // model frame
layout(location = 1) in vec3 a_normal;    // model frame
layout(location = 2) in vec4 a_color;

uniform mat4 u_model;
uniform mat4 u_viewProjection;
uniform vec4 u_tint;

out vec3 v_normal;  // scene frame
out vec4 v_color;

void main() {
    v_normal = mat3(u_model) * a_normal;
    v_color = a_color * u_tint;
    gl_Position = u_viewProjection * u_model * vec4(a_position, 1.0);
}
