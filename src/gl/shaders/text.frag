#version 330 core

// Blinn-Phong shading with one point light in view space; the camera is at the origin.
// The output is premultiplied with alpha 1: multisample resolve then gives premultiplied
// coverage at the edges, ready to blend over whatever lies behind the view.

in vec3 vViewPosition;
in vec3 vViewNormal;

uniform vec3 uColor;
uniform vec3 uLightPosition;
uniform bool uLighting;
uniform float uAmbient;
uniform float uSpecular;
uniform float uShininess;

out vec4 fragColor;

void main()
{
    if (!uLighting) {
        fragColor = vec4(uColor, 1.0);
        return;
    }
    vec3 n = normalize(vViewNormal);
    vec3 toLight = normalize(uLightPosition - vViewPosition);
    vec3 toEye = normalize(-vViewPosition);
    float diffuse = max(dot(n, toLight), 0.0);
    float highlight = 0.0;
    if (diffuse > 0.0)
        highlight = pow(max(dot(n, normalize(toLight + toEye)), 0.0), uShininess);
    vec3 color = uColor * (uAmbient + (1.0 - uAmbient) * diffuse) + vec3(uSpecular * highlight);
    fragColor = vec4(min(color, vec3(1.0)), 1.0);
}
