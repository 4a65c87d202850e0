/*
 * Parses a length such as "1.5 cm" by matching a two-letter unit suffix, case-insensitively, at
 * the end of the trimmed text. It reads the rest as a double and scales it by the table's factor
 * into em or millimetres.
 */
#include "programs/text3d/LengthValue.h"

#include <array>
#include <cmath>

namespace morvex::text3d {
namespace {

struct UnitRow {
    const char* suffix;
    LengthUnit unit;
    double factor;  // to `unit`
};

// Every suffix is exactly two characters, which is what the chopped(2) below relies on.
constexpr std::array<UnitRow, 4> kUnits{{
    {"em", LengthUnit::Em, 1.0},
    {"mm", LengthUnit::Millimetre, 1.0},
    {"cm", LengthUnit::Millimetre, 10.0},
    {"in", LengthUnit::Millimetre, 25.4},
}};

}  // namespace

std::optional<Length> parseLength(QStringView text, LengthUnit plainUnit)
{
    const QStringView trimmed = text.trimmed();
    QStringView number = trimmed;
    LengthUnit unit = plainUnit;
    double factor = 1.0;
    bool hasUnit = false;
    for (const UnitRow& row : kUnits) {
        if (trimmed.endsWith(QLatin1String(row.suffix), Qt::CaseInsensitive)) {
            // The second trim removes the space in "1.5 cm", leaving "1.5".
            number = trimmed.chopped(2).trimmed();
            unit = row.unit;
            factor = row.factor;
            hasUnit = true;
            break;
        }
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    // An empty number, as in a bare "mm", is refused along with non-numbers, NaN and infinities.
    if (!ok || !std::isfinite(value) || number.isEmpty())
        return std::nullopt;
    // Example: "0.5in" gives 0.5 × 25.4 = 12.7 mm with hasUnit true, while "20" with a Millimetre
    // plain unit gives 20 mm with hasUnit false.
    return Length{value * factor, unit, trimmed.toString(), hasUnit};
}

}  // namespace morvex::text3d
