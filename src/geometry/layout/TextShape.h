#pragma once

#include "geometry/solid/ExtrusionProfile.h"
#include "geometry/layout/FontRequest.h"

#include <QString>

namespace morvex {

enum class TextAlignment { Left = 0, Center = 1, Right = 2 };

// Everything that decides the geometry of the extruded text.
struct TextShape {
    QString text;                                   // CR, CR LF or LF start a new line
    FontRequest font;                               // the primary face; others fill in missing characters
    double extrusion = 0.3;                         // depth in em (the profile's own depth is not used)
    TextAlignment alignment = TextAlignment::Center;
    int quality = 5;                                // 1 coarse .. 10 fine curve flattening
    double lineSpacing = 1.0;                       // distance between baselines, in the primary face's line heights
    double letterSpacing = 0.0;                     // added after each character, in em
    double wrapWidth = 0.0;                         // in em; lines wrap at word boundaries; 0: no wrapping
    ExtrusionProfile profile;                       // bevel and smoothing of the solid
    bool monochrome = false;                        // colour glyphs as their plain outlines, in the text's colour
    int palette = 0;                                // a colour font's palette; its first when it has fewer

    // The profile that is built: `profile` with the depth of `extrusion`.
    ExtrusionProfile extrusionProfile() const
    {
        ExtrusionProfile p = profile;
        p.depth = extrusion;
        return p;
    }
};

}  // namespace morvex
