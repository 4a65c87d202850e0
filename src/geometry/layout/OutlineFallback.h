#pragma once

// Colour fonts of bitmaps alone (CBDT, sbix) have no outline to build a solid from. When Qt's
// layout gives characters to such a font, they are laid out again with installed fonts that
// have outlines for them; a character only such fonts have is drawn as a box.

#include "geometry/layout/FaceIdentity.h"

#include <QFont>
#include <QRawFont>

#include <optional>
#include <vector>

namespace morvex {

// The advance of the box drawn for a character that only such a face has, em: the hollow box
// drawn for a missing character with a margin on either side.
inline constexpr double kBitmapBoxAdvance = 0.6;

// Whether `c` is drawn with ink: spaces, joiners and variation selectors are drawn as nothing,
// and no face is needed for them.
bool drawsInk(char32_t c);

// The kind of bitmaps ("CBDT", "sbix") when `face` draws with colour bitmaps and has no
// outlines; null for every other face. Read once per face; any thread.
const char* bitmapOnlyKind(const QRawFont& face, FaceId faceId);

// `font` with installed faces that have outlines for the characters of `needed` (sorted, each
// once) put in place of the `passedOver` faces (bitmap-only ones): its families are `font`'s
// without theirs, then for each character the first family in fontconfig's order of fallback for
// `font`'s first family that has an outline for it. Nullopt when no installed face has outlines
// for any of the characters. Warns once per passed-over face, naming it and why. Any thread;
// needs a QGuiApplication.
std::optional<QFont> outlineFallbackFont(const QFont& font, const std::vector<char32_t>& needed,
                                         const std::vector<QRawFont>& passedOver);

}  // namespace morvex
