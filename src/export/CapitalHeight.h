#pragma once

#include <QRawFont>

namespace morvex {

// Height of the font's capital letters in em: the font's own figure, or the outline of 'H'
// when it gives none. 0 when neither is known.
double capitalHeightEm(const QRawFont& font);

}  // namespace morvex
