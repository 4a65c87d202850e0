/*
 * Holds the settings a text file is written with (cap height in millimetres, face colour, side
 * colour, and whether to overwrite) in one private data object reached through d, with a getter
 * and a setter for each.
 */
#include "text/SharedValue.h"

#include <morvex/Text.h>

namespace morvex {

class TextFileOptions::Data : public QSharedData {
public:
    // Defaults: a 10 mm cap height, a light grey face, a darker grey side, and overwriting an
    // existing file.
    double capHeightMm = 10.0;
    QColor faceColor = QColor(0xe0, 0xe0, 0xe0);
    QColor sideColor = QColor(0x80, 0x80, 0x80);
    bool overwrite = true;
};

static_assert(sizeof(TextFileOptions) == sizeof(void*), "file options are one pointer, so fields can be added");

MORVEX_SHARED_VALUE_MEMBERS(TextFileOptions)

double TextFileOptions::capHeightMm() const { return d->capHeightMm; }
void TextFileOptions::setCapHeightMm(double millimetres) { d->capHeightMm = millimetres; }
QColor TextFileOptions::faceColor() const { return d->faceColor; }
void TextFileOptions::setFaceColor(const QColor& color) { d->faceColor = color; }
QColor TextFileOptions::sideColor() const { return d->sideColor; }
void TextFileOptions::setSideColor(const QColor& color) { d->sideColor = color; }
bool TextFileOptions::overwrite() const { return d->overwrite; }
void TextFileOptions::setOverwrite(bool overwrite) { d->overwrite = overwrite; }

bool TextFileOptions::operator==(const TextFileOptions& other) const
{
    // Two options that share one data object are equal without comparing fields; otherwise all
    // four fields must match.
    return d == other.d || (d->capHeightMm == other.d->capHeightMm && d->faceColor == other.d->faceColor &&
                            d->sideColor == other.d->sideColor && d->overwrite == other.d->overwrite);
}

} // namespace morvex
