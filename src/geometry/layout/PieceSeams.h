#pragma once

// Where a long line is cut into pieces that are shaped on their own.
//
// Why long lines are laid out in pieces: QTextLine::glyphRuns(from, length), the public way to
// learn which glyphs draw which characters, costs time in proportion to the whole line, so asking
// it once per character is quadratic; and Qt's 26.6 fixed-point positions overflow past about
// 33,000 em at the outline pixel size. Pieces end before a space whose neighbouring strong
// characters run in the paragraph's direction, so bidi reordering never crosses a seam; where to
// end is chosen by the text around the space, so an edit moves only the seams near it and the
// other pieces come from the cache. Short lines are one piece, laid out exactly as a whole line.

#include <QStringView>

#include <vector>

namespace morvex {

// Where a line is cut into pieces: the start of each piece after the first. paragraphDirection
// is +1 for a left-to-right paragraph, -1 for a right-to-left one; letterSpacing is in em.
std::vector<int> pieceSeams(QStringView line, int paragraphDirection, double letterSpacing);

}  // namespace morvex
