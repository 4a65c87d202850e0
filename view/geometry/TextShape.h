#pragma once

#include "FontRequest.h"

#include <QString>

namespace morvex {

enum class TextAlignment { Left = 0, Center = 1, Right = 2 };

// Everything that decides the geometry of the extruded text.
struct TextShape {
    QString text;                                   // CR, CR LF or LF start a new line
    FontRequest font;
    double extrusion = 0.3;                         // depth in em
    TextAlignment alignment = TextAlignment::Center;
    int quality = 5;                                // 1 coarse .. 10 fine curve flattening
};

}  // namespace morvex
