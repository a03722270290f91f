// A wide line in one colour.

uniform vec4 u_colour;

layout(location = 0) out vec4 fragColor;

void main() { fragColor = u_colour; }
