// A small model: light from above and from the viewer's side, both faces lit alike.

uniform vec3 u_lightDirection;  // towards the light, scene frame

in vec3 v_normal;
in vec4 v_color;

layout(location = 0) out vec4 fragColor;

void main() {
    vec3 n = normalize(v_normal);
    float diffuse = abs(dot(n, normalize(u_lightDirection)));
    float sky = 0.5 + 0.5 * n.y;
    fragColor = vec4(v_color.rgb * (0.35 + 0.45 * diffuse + 0.2 * sky), v_color.a);
}
