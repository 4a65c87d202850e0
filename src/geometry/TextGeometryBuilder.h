#pragma once

// Text to TextGeometry: Qt lays the text out (TextLayouter), each glyph's solid comes from the
// shared GlyphMeshCache, and a placement puts it on the page. Glyphs whose bounds touch or
// overlap (kerning, script joins, marks, bars through descenders) are merged into one solid per
// cluster, which is cached by its members and their offsets. A merge is bounded: at most
// kMaxClusterMembers glyphs, a few thousand boundary points and 128 em across, so its cost
// does not grow with the text. A larger cluster (in practice a long underlined line, whose bar
// touches every descender) keeps its glyphs' own clusters, and the bar, in segments of 64 em,
// overlaps them as solids of its own. Units are em, the first baseline at y = 0, lines going
// down; the view centres the result with TextGeometry::centre().

#include "geometry/BuildCancel.h"
#include "geometry/TextGeometry.h"
#include "geometry/layout/TextLayouter.h"
#include "geometry/layout/TextShape.h"

#include <QRawFont>

#include <atomic>

namespace morvex {

inline constexpr std::size_t kMaxClusterMembers = 64;

// What a build does with a glyph, or a merged cluster, whose solid cannot be made.
enum class GlyphFailures {
    Throw,  // its GeometryError ends the build: a file missing a letter is a wrong file
    Skip,   // it is left out, logged once (morvex.geometry) and listed in
            // TextGeometry::skippedCharacters, and the rest is built: a view draws what it can
};

// Resolves shape.font (see resolveFont) as the primary face; characters it lacks come from
// other installed faces. Throws GeometryError for a bad shape, NoFontError when no font is
// installed, and BuildCancelledError as soon as it sees `cancel` set (checked per line and
// per group of glyphs). Safe on any thread while a QGuiApplication exists.
TextGeometry buildTextGeometry(const TextShape& shape, const BuildCancel& cancel = {},
                               GlyphFailures failures = GlyphFailures::Throw);

// Lays out in an explicit face with no fallback (but for a face of colour bitmaps alone, whose
// characters go to installed faces with outlines); shape.font's family, weight and italic are
// not used, its underline and strikethrough flags are.
TextGeometry buildTextGeometry(const TextShape& shape, const QRawFont& face, const BuildCancel& cancel = {},
                               GlyphFailures failures = GlyphFailures::Throw);

// Drops this thread's resolved fonts, laid-out lines, answers to which glyphs touch and face
// handles. Runs by itself when a
// QThread that built geometry finishes and when the application is torn down.
void clearThreadTextCaches();

// Empties every cache a build draws on: the shared glyph solids and placed paragraphs, and this
// thread's caches. The next build starts as a new process's first one does, with Qt's fonts
// found: what cold benchmarks and tests of caching measure.
void clearTextCaches();

}  // namespace morvex
