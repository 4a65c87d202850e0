#pragma once

// Lengths on the command line: a number with an optional unit ("3mm", "0.3em", "1.5 cm",
// "0.5in"). A plain number keeps the option's own unit, so "--depth 0.3" stays 0.3 em and
// "--height 20" 20 mm. Millimetres and em are told apart until the font is known, since the
// capital height sets how many millimetres an em is.

#include <QString>
#include <QStringView>

#include <optional>

namespace morvex::text3d {

enum class LengthUnit { Em, Millimetre };

struct Length {
    double value = 0.0;  // in `unit`; cm and in are turned into millimetres
    LengthUnit unit = LengthUnit::Em;
    QString given;       // as written, for messages
    bool hasUnit = false; // written with a unit rather than as a plain number

    double inEm(double millimetresPerEm) const { return unit == LengthUnit::Em ? value : value / millimetresPerEm; }
    double inMillimetres(double millimetresPerEm) const
    {
        return unit == LengthUnit::Millimetre ? value : value * millimetresPerEm;
    }
};

// Reads `text` as a finite length; a number without a unit is in `plainUnit`. Empty when it is
// not a number, the number is not finite, or the unit is not em, mm, cm or in.
std::optional<Length> parseLength(QStringView text, LengthUnit plainUnit);

}  // namespace morvex::text3d
