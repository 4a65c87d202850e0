#pragma once

#include "geometry/outline/FilledRegion.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace morvex::test {

// A glyph's filled outline as the view makes it at quality 5, and the text it stands for.
struct GlyphOutline {
    QString text;
    std::uint32_t glyph = 0;
    FilledRegion region;
};

// The glyphs `fontPath` has for the characters of `text`, each once; characters the font lacks
// and glyphs without an outline (spaces) are left out. Empty when the file cannot be loaded.
std::vector<GlyphOutline> glyphOutlines(const QString& fontPath, const QString& text);

}  // namespace morvex::test
