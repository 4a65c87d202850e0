#version 330 core

// A multisampled frame (premultiplied, top row first) shown one texel to a pixel: its samples
// averaged here, as a resolve would, so that the frame needs no resolved copy.

in vec2 vItem;

uniform sampler2DMS uFrame;
uniform int uSamples;
uniform vec2 uItemSize;
uniform float uOpacity;

out vec4 fragColor;

void main()
{
    ivec2 texel = ivec2(floor(vItem / uItemSize * vec2(textureSize(uFrame))));
    vec4 sum = vec4(0.0);
    for (int i = 0; i < uSamples; ++i)
        sum += texelFetch(uFrame, texel, i);
    fragColor = sum * (uOpacity / float(uSamples));
}
