// A text label's picture, premultiplied.

uniform sampler2D u_text;

in vec2 v_uv;

layout(location = 0) out vec4 fragColor;

void main() { fragColor = texture(u_text, v_uv); }
