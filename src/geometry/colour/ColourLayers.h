#pragma once

// The layers of a font's colour glyphs, read with FreeType from the font's file: each layer a
// plain glyph of the same face filled with one colour of the chosen palette, later layers over
// earlier ones. Layers whose paint is not a solid fill (gradients, transforms) are not read:
// such a glyph is drawn as its plain outline.

#include "geometry/layout/FaceIdentity.h"

#include <QRawFont>
#include <QRgb>

#include <cstdint>
#include <memory>
#include <vector>

namespace morvex {

// One layer of a colour glyph.
struct ColourLayer {
    std::uint32_t glyph = 0;  // a plain glyph of the same face
    bool textColour = false;  // drawn in the text's own colour (the font asks for it)
    QRgb colour = 0;          // the palette's colour, with its alpha; unused when textColour
};

using ColourLayers = std::vector<ColourLayer>;
using ColourLayersPtr = std::shared_ptr<const ColourLayers>;

// A colour glyph has at most this many layers; a font claiming more is not believed.
inline constexpr std::size_t kMaxColourLayers = 256;

// The layers of `glyph` in `face` (`faceId` its identity) with the colours of palette `palette`
// (the font's first palette when it has fewer), in drawing order. Null for a plain glyph, for a
// face without colour layers and for layers that cannot be used: too many, a colour past the
// palette, a layer that is itself a colour glyph or has no outline, a glyph past the face's;
// those are warned about once per face and the glyph is drawn plain. Any thread.
ColourLayersPtr colourLayers(const QRawFont& face, FaceId faceId, std::uint32_t glyph, int palette);

// Whether the face has colour layers that colourLayers can read (its file was found and it has
// a colour table). Any thread.
bool hasColourLayers(const QRawFont& face, FaceId faceId);

}  // namespace morvex
