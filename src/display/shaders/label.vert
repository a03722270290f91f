// A text label: a quad of the text picture's size in pixels, centred horizontally on the label's
// point and standing just above it on the screen.

layout(location = 0) in float a_corner;  // 0 to 3: left or right (bit 0), bottom or top (bit 1)

uniform vec4 u_centre;    // the label's point, clip space
uniform vec2 u_size;      // the picture, pixels
uniform vec2 u_viewport;  // pixels

out vec2 v_uv;

void main() {
    int corner = int(a_corner + 0.5);
    vec2 unit = vec2((corner & 1) == 1 ? 1.0 : 0.0, (corner & 2) == 2 ? 1.0 : 0.0);
    vec2 pixels = vec2((unit.x - 0.5) * u_size.x, unit.y * u_size.y + 6.0);
    vec4 p = u_centre / u_centre.w;
    p.xy += pixels * 2.0 / u_viewport;
    p.z = -1.0;
    gl_Position = p;
    v_uv = vec2(unit.x, 1.0 - unit.y);  // the picture's rows run top down
}
