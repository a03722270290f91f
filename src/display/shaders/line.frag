// A wide line in one colour; with a dash period, drawn along the first half of every period.

uniform vec4 u_colour;
uniform float u_dashPeriod;  // metres; 0: solid

in float v_along;

layout(location = 0) out vec4 fragColor;

void main() {
    if (u_dashPeriod > 0.0 && mod(v_along, u_dashPeriod) > 0.5 * u_dashPeriod) discard;
    fragColor = u_colour;
}
