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
#include <memory>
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
// other installed faces; without it, the primary face draws everything. Either way, characters
// given to a face of colour bitmaps alone are drawn with installed faces that have outlines for
// them, or as boxes (OutlineFallback.h).
struct LayoutFaces {
    QRawFont primary;         // its metrics set the line height and the bars
    std::optional<QFont> font;
};

// Lays the text out. Checks `cancel` between lines and pieces of long lines and throws
// BuildCancelledError when it is set. Safe on any thread; needs a QGuiApplication.
TextLayout layOutText(const TextShape& shape, const LayoutFaces& faces, const BuildCancel& cancel = {});

struct LayoutContext;

// One build's layout, a paragraph at a time: what layOutText does, for a builder that lays out
// only the paragraphs it has not laid out before. Same checks and errors as layOutText.
class ParagraphLayouter {
public:
    ParagraphLayouter(const TextShape& shape, const LayoutFaces& faces, const BuildCancel& cancel);
    ~ParagraphLayouter();
    ParagraphLayouter(const ParagraphLayouter&) = delete;
    ParagraphLayouter& operator=(const ParagraphLayouter&) = delete;

    double lineHeight() const { return m_lineHeight; }
    const LineDecoration& decoration() const { return m_decoration; }
    // Names the faces and the letter spacing: equal prefixes shape equal text alike.
    const QString& cacheKeyPrefix() const;

    // Appends the lines of `paragraph` (text between line breaks), which starts at `offset` of
    // the text; their x and baseline are left at 0.
    void layOut(QStringView paragraph, int offset, std::vector<LaidLine>& lines) const;

private:
    LayoutFaces m_sized;
    std::unique_ptr<LayoutContext> m_ctx;
    double m_wrapWidth = 0.0;
    double m_lineHeight = 0.0;
    LineDecoration m_decoration;
};

// Gives each line its baseline (the first at 0, then a line height apart) and its x as the
// alignment puts it within the widest line. Returns the widest line's width.
double placeLines(std::vector<LaidLine>& lines, double lineHeight, TextAlignment alignment);

// Splits at CR, LF, CR LF, U+2028 and U+2029; `lines` gets one entry per line, empty ones too.
void splitLines(QStringView text, std::vector<QStringView>& lines);

// Drops this thread's laid-out lines (its piece cache) and the face handles they hold.
void clearLayoutCache();

}  // namespace morvex
