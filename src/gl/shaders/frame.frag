#version 330 core

// A resolved frame (premultiplied, top row first): one texel a pixel where it is shown one to
// one, filtered between texels where it is scaled.

in vec2 vItem;

uniform sampler2D uFrame;
uniform vec2 uItemSize;
uniform bool uExact;
uniform float uOpacity;

out vec4 fragColor;

void main()
{
    vec4 c;
    if (uExact)
        c = texelFetch(uFrame, ivec2(floor(vItem / uItemSize * vec2(textureSize(uFrame, 0)))), 0);
    else
        c = texture(uFrame, vItem / uItemSize);
    fragColor = c * uOpacity;
}
