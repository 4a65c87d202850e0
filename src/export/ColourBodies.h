#pragma once

// The layers of colour glyphs in files: the name each colour goes by (its material, its 3MF
// part, its STL with --split) and its run of a mesh as a body of its own.

#include "geometry/solid/TextMesh.h"

#include <QColor>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace morvex {

// "colour-ff0000"; the alpha follows when the colour is not opaque ("colour-ff000080").
QString colourName(std::uint32_t rgba);

// The colour as QColor has it (0xAARRGGBB).
QColor colourOf(const ColourSpan& span);

// The triangles of indices [first, end) as a mesh of their own, holding only the vertices they
// use; those before `faceEnd` are its caps.
TextMesh subMesh(const TextMesh& mesh, std::size_t first, std::size_t end, std::size_t faceEnd);

}  // namespace morvex
