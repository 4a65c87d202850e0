#version 330 core

// A multisampled frame (premultiplied, top row first) shown one texel to a pixel: its samples
// averaged here, as a resolve would, so that the frame needs no resolved copy. SAMPLES and
// SUM_OF_SAMPLES (texelFetch of each sample, added) are defined when the program is built:
// a software rasterizer runs a loop over the samples, even one of a constant bound, at about
// twice the cost of the fetches written out.

in vec2 vItem;

uniform sampler2DMS uFrame;
uniform vec2 uItemSize;
uniform float uOpacity;

out vec4 fragColor;

void main()
{
    ivec2 texel = ivec2(floor(vItem / uItemSize * vec2(textureSize(uFrame))));
    fragColor = SUM_OF_SAMPLES(uFrame, texel) * (uOpacity / float(SAMPLES));
}
