#pragma once

// Text to positioned glyphs, with Qt's text layout doing the typography: shaping, ligatures,
// kerning, bidi, combining marks, Indic scripts and per-character font fallback. Each line is
// laid out on its own (CR, LF, CR LF, U+2028 and U+2029 end a line); lines wrap at word
// boundaries when asked, and a word longer than the width breaks anywhere. Every glyph keeps
// the UTF-16 range of the characters it draws. Units are em, y up; no widgets, no GL.

#include "geometry/BuildCancel.h"
#include "base/Limits.h"
#include "geometry/layout/FaceIdentity.h"
#include "geometry/layout/LineDecoration.h"
#include "geometry/layout/ShapeValidation.h"
#include "geometry/layout/TextShape.h"

#include <QFont>
#include <QRawFont>

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

namespace morvex {

// Widest wrap width honoured, in em; wider ones behave as this (lines that long hardly wrap).
inline constexpr double kMaxWrapWidth = 10000.0;

struct LaidGlyph {
    std::uint32_t glyph = 0;
    double x = 0.0;           // from the line's left end
    double y = 0.0;           // up from the line's baseline
    int firstCharacter = 0;   // UTF-16 index in the text of the first character it draws
    int characterCount = 0;   // UTF-16 units it draws; a ligature or a cluster draws several
};

// Glyphs of one face, in logical order.
struct GlyphRun {
    QRawFont face;            // this thread's handle of the face, at kOutlinePixelSize
    FaceId faceId = 0;
    std::vector<LaidGlyph> glyphs;
};

struct LaidLine {
    std::vector<GlyphRun> runs;
    double x = 0.0;           // left end, placed by the alignment; the widest line starts at 0
    double baseline = 0.0;    // 0 for the first line; lines go down
    double width = 0.0;
    int firstCharacter = 0;
    int characterCount = 0;
};

struct TextLayout {
    std::vector<LaidLine> lines;
    double lineHeight = 0.0;  // between baselines: the primary face's line height times lineSpacing
    LineDecoration decoration;
};

// The faces a layout uses. With `font` set, Qt fills characters the primary face lacks from
// other installed faces; without it, the primary face draws everything.
struct LayoutFaces {
    QRawFont primary;         // its metrics set the line height and the bars
    std::optional<QFont> font;
};

// Lays the text out. Checks `cancel` between lines and pieces of long lines and throws
// BuildCancelledError when it is set. Safe on any thread; needs a QGuiApplication.
TextLayout layOutText(const TextShape& shape, const LayoutFaces& faces, const BuildCancel& cancel = {});

// Splits at CR, LF, CR LF, U+2028 and U+2029; `lines` gets one entry per line, empty ones too.
void splitLines(QStringView text, std::vector<QStringView>& lines);

// Drops this thread's laid-out lines (its piece cache) and the face handles they hold.
void clearLayoutCache();

}  // namespace morvex
