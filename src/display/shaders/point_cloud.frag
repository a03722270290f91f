// Point cloud, every colour mode: writes the colour the vertex stage chose.

in vec4 v_color;

layout(location = 0) out vec4 fragColor;

void main() { fragColor = v_color; }
