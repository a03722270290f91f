// Eye-dome lighting: darkens each point by how much nearer than it its screen neighbours are,
// which draws the edges and steps of a cloud without normals. Per pixel, with z the linear depth:
//     response = mean over the neighbours of max(0, log2(z) - log2(z_neighbour))
//     shade    = exp(-100 * _ExpScale * _EdlScale * (1000 / far)^2 * response)
// _ExpScale and _EdlScale arrive each multiplied by far / 1000; the shader takes that back out,
// so that the look does not change with the far plane: the defaults (3 and 1) give the usual
// exp(-300 * response). Log depth makes a step of a given ratio look the same near and far.
// Background pixels, and neighbours on the background, are left out.

uniform sampler2D _MainTex;       // colour of the point pass
uniform sampler2D _DepthTexture;  // depth of the point pass
uniform float _Radius;            // neighbour distance, pixels
uniform float _ExpScale;
uniform float _EdlScale;
uniform vec4 _NeighbourAddress[8];  // unit directions (x, y)
uniform vec2 u_texelSize;           // 1 / target size
uniform float u_near;
uniform float u_far;
uniform int u_orthographic;

in vec2 v_uv;

layout(location = 0) out vec4 fragColor;

float logDepth(float d) {
    float z;
    if (u_orthographic != 0) {
        z = u_near + d * (u_far - u_near);
    } else {
        float ndc = d * 2.0 - 1.0;
        z = 2.0 * u_near * u_far / (u_far + u_near - ndc * (u_far - u_near));
    }
    return log2(max(z, 1e-6));
}

void main() {
    vec4 colour = texture(_MainTex, v_uv);
    float d = texture(_DepthTexture, v_uv).r;
    if (d >= 1.0) {
        fragColor = colour;
        return;
    }
    float centre = logDepth(d);
    float response = 0.0;
    for (int i = 0; i < 8; ++i) {
        vec2 uv = v_uv + _NeighbourAddress[i].xy * _Radius * u_texelSize;
        float n = texture(_DepthTexture, uv).r;
        if (n < 1.0) response += max(0.0, centre - logDepth(n));
    }
    response /= 8.0;
    float farScale = 1000.0 / u_far;
    float shade = exp(-100.0 * _ExpScale * _EdlScale * farScale * farScale * response);
    fragColor = vec4(colour.rgb * shade, colour.a);
}
