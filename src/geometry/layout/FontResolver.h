#pragma once

#include "geometry/layout/FontRequest.h"

#include <QFont>
#include <QRawFont>
#include <QString>

namespace morvex {

// The face that will actually be drawn for a FontRequest.
struct ResolvedFont {
    QRawFont rawFont;   // unhinted, at FontResolver's layout pixel size
    QFont layoutFont;   // the same face for Qt's text layout, which may fall back per character
    QString faceName;   // e.g. "Lato Black"
    bool isFallback = false;  // true when the requested family is not installed
};

// A face as messages name it: its family and style, "Lato Black"; the style left out when it
// is "Regular" or the family already ends with it ("Lato Hairline").
QString faceNameOf(const QRawFont& face);

// Pixel size at which fonts are loaded for shaping and outlines; geometry is scaled down to em = 1.
inline constexpr double kOutlinePixelSize = 1000.0;

// Maps an OLE/CSS weight (100..900; 0 or less means "don't care") to the nearest QFont::Weight.
QFont::Weight qtFontWeight(int oleWeight);

// A font for Qt's text layout that draws with `face` where it has the character and falls
// back per character like resolveFont's.
QFont layoutFontOf(const QRawFont& face);

// The family resolveFont stands in with: the first of its stand-in families that is installed
// ("Lato", then "DejaVu Sans"); empty when neither is. Needs a QGuiApplication.
QString standInFamily();

// Uses the requested family when the machine has it; otherwise the heaviest sans available:
// Lato Black, then DejaVu Sans Bold, then whatever QFont picks. Needs a QGuiApplication.
// Throws NoFontError when the machine has no usable font at all.
ResolvedFont resolveFont(const FontRequest& request);

}  // namespace morvex
