#pragma once

#include <QRawFont>

namespace morvex {

// Height of the font's capital letters in em: the font's own figure, or the outline of 'H'
// when it gives none. 0 when neither is known.
double capitalHeightEm(const QRawFont& font);

// What a file's height is measured on: the capitals, or, for a face that has none (Arabic,
// Hebrew, Devanagari, CJK faces), its ascent above the base line.
enum class HeightMeasure { CapitalHeight, Ascent };

struct ReferenceHeight {
    double em = 0.0;  // 0 when the face gives neither
    HeightMeasure measure = HeightMeasure::CapitalHeight;
};

ReferenceHeight referenceHeightEm(const QRawFont& font);

}  // namespace morvex
