// Point cloud, colour mode 0: writes the colour the vertex stage passed on.
// No #version line: the renderer prepends the one for desktop GL 3.3 core or GLSL ES 3.00.

in vec4 v_color;

layout(location = 0) out vec4 fragColor;

void main() { fragColor = v_color; }
