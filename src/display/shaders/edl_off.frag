// Eye-dome lighting off: the point pass's colour unchanged.

uniform sampler2D _MainTex;

in vec2 v_uv;

layout(location = 0) out vec4 fragColor;

void main() { fragColor = texture(_MainTex, v_uv); }
