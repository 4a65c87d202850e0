#pragma once

// The text fuzzer's input format, shared with the benchmark that replays its corpus.
//
// Input: four header bytes, then the text.
//   byte 0: face (low 3 bits), bold (bit 3), italic (bit 4), underline (bit 5), strikethrough (bit 6),
//           bevelled (bit 7)
//   byte 1: alignment (low 2 bits, 3 reads as left), quality 1..10 (high bits)
//   byte 2: extrusion, 0..2.55 em in steps of 0.01
//   byte 3: bit 0 set: the rest is raw UTF-16LE; clear: the rest is pairs of bytes (a, b),
//           each one piece of text from the class a >> 4 with the number (a & 15) << 8 | b,
//           so marks, controls, surrogates, right-to-left scripts and long runs are all a
//           mutation or two away (see appendPiece).
//           When bevelled: bits 1-3 the bevel's size, bits 4-5 its depth as a multiple of the
//           size, bits 6-7 its segments (kBevelSizes, kBevelDepthFactors, kBevelSegments).
// The text is cut at kMaxTextUnits UTF-16 units, and before the unit that would make more
// than kMaxDistinctUnits different ones.

#include "base/Limits.h"
#include "geometry/layout/TextShape.h"

#include <QString>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace morvex::fuzz {

// Long enough for runs that made the mesh builder quadratic (2,000 marks on one letter, a line
// of marks alone), short enough that an input that is merely long stays inside the time limit.
inline constexpr qsizetype kMaxTextUnits = 16384;

// Every different glyph is built once, at a cost that the benchmarks measure; a few thousand
// different ideographs at the finest quality take seconds under the sanitizers without
// anything being wrong. Cut there, the honest cost of an input stays well inside the time
// limit, and the fuzzer's time goes to the code paths. Every committed input has fewer.
// (Letters that join are merged into solids per word or part of a run, which this does not
// bound: fuzz/run.sh sets the time limit with those in mind.)
inline constexpr std::size_t kMaxDistinctUnits = 256;

inline const std::array<QString, 6> kFaces = {
    QStringLiteral("DejaVu Sans"),     QStringLiteral("Lato"), QStringLiteral("TeX Gyre Termes"),
    QStringLiteral("DejaVu Serif"),    QStringLiteral("No Such Face Anywhere"),
    QString(), // no family asked for
};

// Bevels from a hair's breadth to far wider than any stroke, chamfered and round, shallow and
// deeper than half the extrusion.
inline constexpr double kBevelSizes[] = {0.005, 0.01, 0.02, 0.04, 0.06, 0.1, 0.2, 0.5};
inline constexpr double kBevelDepthFactors[] = {1.0, 0.5, 2.0, 10.0};
inline constexpr int kBevelSegments[] = {1, 2, 3, 8};

// Format and direction controls: bidi embeddings, overrides and isolates, joiners, marks,
// the byte order mark, separators and the replacement character.
inline constexpr char16_t kFormatControls[] = {0x200B, 0x200C, 0x200D, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C,
                                               0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069, 0x2028, 0x2029,
                                               0xFEFF, 0xFFFD, 0xFFFE, 0x00AD, 0x034F, 0x061C, 0x180E, 0x2060};

inline void appendCodePoint(QString& text, char32_t c)
{
    if (c >= 0x10000) {
        c -= 0x10000;
        text += QChar(static_cast<char16_t>(0xD800 + (c >> 10)));
        text += QChar(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        text += QChar(static_cast<char16_t>(c));
    }
}

inline void appendPiece(QString& text, std::uint8_t a, std::uint8_t b)
{
    const unsigned n = (unsigned(a & 15) << 8) | b; // 0..4095
    switch (a >> 4) {
    case 0:
    case 1:
    case 2: text += QChar(char16_t(0x20 + n % 95)); break;        // printable ASCII
    case 3: text += QChar(char16_t(0xA0 + n % 0x1B0)); break;     // Latin-1 and Latin Extended
    case 4: text += QChar(char16_t(0x0300 + n % 0x70)); break;    // combining diacritical marks
    case 5: text += QChar(char16_t(0x0590 + n % 0x70)); break;    // Hebrew, with its points
    case 6: text += QChar(char16_t(0x0600 + n % 0x100)); break;   // Arabic, with its marks
    case 7: text += QChar(char16_t(n % 0x20 == 0x1F ? 0x7F : n % 0x20)); break; // C0 controls, CR, LF
    case 8: text += QChar(kFormatControls[n % std::size(kFormatControls)]); break;
    case 9: text += QChar(char16_t(0xD800 + n % 0x400)); break;   // a high surrogate, likely alone
    case 10: text += QChar(char16_t(0xDC00 + n % 0x400)); break;  // a low surrogate, likely alone
    case 11: text += QChar(char16_t(0x0900 + n % 0x580)); break;  // Indic scripts to Thai
    case 12: text += QChar(char16_t(0x4E00 + n)); break;          // CJK ideographs
    case 13: appendCodePoint(text, 0x1F300 + n % 0x800); break;    // emoji and symbols, as pairs
    case 14: text += QChar(char16_t(0x2000 + n)); break;          // punctuation, symbols, arrows...
    case 15:                                                       // the last unit n + 1 more times
        if (!text.isEmpty())
            text += QString(qsizetype(n) + 1, text.back());
        break;
    }
}

inline TextShape decodeTextInput(const std::uint8_t* data, std::size_t size)
{
    TextShape shape;
    if (size < 4)
        return shape;
    shape.font.family = kFaces[(data[0] & 7) % kFaces.size()];
    shape.font.weight = data[0] & 8 ? 700 : 400;
    shape.font.italic = data[0] & 16;
    shape.font.underline = data[0] & 32;
    shape.font.strikethrough = data[0] & 64;
    shape.alignment = static_cast<TextAlignment>((data[1] & 3) % 3);
    shape.quality = 1 + (data[1] >> 2) % 10;
    shape.extrusion = data[2] / 100.0;
    if (data[0] & 128) {
        shape.profile.bevelSize = kBevelSizes[(data[3] >> 1) & 7];
        shape.profile.bevelDepth = std::min(kMaxBevelEm, shape.profile.bevelSize * kBevelDepthFactors[(data[3] >> 4) & 3]);
        shape.profile.bevelSegments = kBevelSegments[(data[3] >> 6) & 3];
    }
    const bool raw = data[3] & 1;
    data += 4;
    size -= 4;
    std::bitset<65536> seen;
    std::size_t distinct = 0;
    for (std::size_t i = 0; i + 1 < size && shape.text.size() < kMaxTextUnits; i += 2) {
        const qsizetype before = shape.text.size();
        if (raw)
            shape.text += QChar(static_cast<char16_t>(data[i] | data[i + 1] << 8));
        else
            appendPiece(shape.text, data[i], data[i + 1]);
        bool tooMany = false;
        for (qsizetype k = before; k < shape.text.size() && !tooMany; ++k) {
            const char16_t unit = shape.text[k].unicode();
            if (!seen[unit]) {
                seen[unit] = true;
                tooMany = ++distinct > kMaxDistinctUnits;
            }
        }
        if (tooMany) {
            shape.text.truncate(before);
            break;
        }
    }
    shape.text.truncate(kMaxTextUnits);
    return shape;
}

}  // namespace morvex::fuzz
