/*
 * Turns a font request into a raw outline font. It tries the requested family at the nearest of
 * Qt's nine weights, then each fallback face in order, then whatever face Qt's default font gives
 * at Black weight. Every candidate goes through makeFont, which fixes the pixel size, turns
 * hinting off and forbids font merging so that outlines come from one face. loadFamily rejects a
 * face whose family differs from the one asked for. The result carries a display name and a flag
 * that is false only when the requested family itself was used.
 */
#include "FontResolver.h"

#include "GeometryError.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <array>
#include <cstdlib>
#include <optional>

namespace morvex {
namespace {

// Pairs a number on the 100..900 scale with the Qt weight used for it.
struct WeightEntry {
    int oleWeight;
    QFont::Weight qtWeight;
};

constexpr std::array<WeightEntry, 9> kWeights{{
    {100, QFont::Thin},
    {200, QFont::ExtraLight},
    {300, QFont::Light},
    {400, QFont::Normal},
    {500, QFont::Medium},
    {600, QFont::DemiBold},
    {700, QFont::Bold},
    {800, QFont::ExtraBold},
    {900, QFont::Black},
}};

struct FallbackFace {
    const char* family;
    QFont::Weight weight;
};

// Heaviest sans faces first; the project installs Lato for the first entry.
constexpr std::array<FallbackFace, 2> kFallbackFaces{{
    {"Lato", QFont::Black},
    {"DejaVu Sans", QFont::Bold},
}};

QFont makeFont(const QString& family, QFont::Weight weight, bool italic)
{
    QFont font;
    if (!family.isEmpty())
        font.setFamilies({family});
    font.setWeight(weight);
    font.setItalic(italic);
    font.setPixelSize(static_cast<int>(kOutlinePixelSize));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    // NoFontMerging keeps glyphs of other fonts out of this one; PreferOutline asks for a scalable
    // face.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
    return font;
}

QString faceNameOf(const QRawFont& raw)
{
    const QString style = raw.styleName();
    // No style, or "Regular", adds nothing; a style such as "Bold" gives "Family Bold".
    if (style.isEmpty() || style.compare(QLatin1String("Regular"), Qt::CaseInsensitive) == 0)
        return raw.familyName();
    return raw.familyName() + QLatin1Char(' ') + style;
}

// Loads `family` if the font database has it and fontconfig does not substitute another family.
std::optional<QRawFont> loadFamily(const QString& family, QFont::Weight weight, bool italic)
{
    if (family.isEmpty() || !QFontDatabase::hasFamily(family))
        return std::nullopt;
    QRawFont raw = QRawFont::fromFont(makeFont(family, weight, italic));
    if (!raw.isValid() || raw.familyName().compare(family, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return raw;
}

}  // namespace

QFont::Weight qtFontWeight(int oleWeight)
{
    // Zero or a negative weight maps to Normal.
    if (oleWeight <= 0)
        return QFont::Normal;
    const WeightEntry* best = &kWeights.front();
    for (const WeightEntry& entry : kWeights) {
        // Strict < keeps the earlier, lighter entry on a tie: 450 is 50 from both 400 and 500 and
        // gives Normal, while 1000 gives Black.
        if (std::abs(entry.oleWeight - oleWeight) < std::abs(best->oleWeight - oleWeight))
            best = &entry;
    }
    return best->qtWeight;
}

ResolvedFont resolveFont(const FontRequest& request)
{
    // The font database is only reached under a QGuiApplication, so any other application object,
    // or none, is refused before a font is touched.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw GeometryError("resolveFont: needs a QGuiApplication to reach the font database (family \"" +
                            request.family.toStdString() + "\")");

    if (auto raw = loadFamily(request.family, qtFontWeight(request.weight), request.italic))
        return {*raw, faceNameOf(*raw), false};
    for (const FallbackFace& face : kFallbackFaces) {
        if (auto raw = loadFamily(QString::fromLatin1(face.family), face.weight, request.italic))
            return {*raw, faceNameOf(*raw), true};
    }
    // Last resort: an empty family leaves makeFont on the default font, so Qt picks the face; only
    // an invalid result throws.
    QRawFont raw = QRawFont::fromFont(makeFont(QString(), QFont::Black, request.italic));
    if (!raw.isValid())
        throw GeometryError("resolveFont: no usable outline font for family \"" + request.family.toStdString() + "\"");
    return {raw, faceNameOf(raw), true};
}

}  // namespace morvex
