#include "geometry/layout/FontResolver.h"

#include "geometry/GeometryError.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

#include <array>
#include <cstdlib>
#include <optional>

namespace morvex {
namespace {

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

// Fonts for loading one face: per-character fallback off, so the face is the one asked for.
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
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
    return font;
}

// The face for the text layout: the loaded face first, then whatever installed outline font
// has a character it lacks.
QFont layoutFontFor(const QRawFont& raw, QFont::Weight weight, bool italic)
{
    QFont font = makeFont(raw.familyName(), weight, italic);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

}  // namespace

QFont layoutFontOf(const QRawFont& face)
{
    return layoutFontFor(face, static_cast<QFont::Weight>(face.weight()), face.style() != QFont::StyleNormal);
}

namespace {

// With no font installed Qt still hands out a "valid" raw font, a box drawer without a
// family whose accessors crash; QFontInfo tells the two apart without touching it.
bool hasRealFace(const QFont& font)
{
    return !QFontInfo(font).family().isEmpty();
}

// Loads `family` if the font database has it and fontconfig does not substitute another family.
std::optional<QRawFont> loadFamily(const QString& family, QFont::Weight weight, bool italic)
{
    if (family.isEmpty() || !QFontDatabase::hasFamily(family))
        return std::nullopt;
    const QFont font = makeFont(family, weight, italic);
    if (!hasRealFace(font))
        return std::nullopt;
    QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid() || raw.familyName().compare(family, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return raw;
}

}  // namespace

QString faceNameOf(const QRawFont& raw)
{
    const QString style = raw.styleName();
    const QString family = raw.familyName();
    // A family named after its style ("Lato Hairline", style "Hairline") says it once.
    if (style.isEmpty() || style.compare(QLatin1String("Regular"), Qt::CaseInsensitive) == 0 ||
        family.endsWith(QLatin1Char(' ') + style, Qt::CaseInsensitive))
        return family;
    return family + QLatin1Char(' ') + style;
}

QFont::Weight qtFontWeight(int oleWeight)
{
    if (oleWeight <= 0)
        return QFont::Normal;
    const WeightEntry* best = &kWeights.front();
    for (const WeightEntry& entry : kWeights) {
        if (std::abs(entry.oleWeight - oleWeight) < std::abs(best->oleWeight - oleWeight))
            best = &entry;
    }
    return best->qtWeight;
}

QString standInFamily()
{
    for (const FallbackFace& face : kFallbackFaces) {
        const QString family = QString::fromLatin1(face.family);
        if (loadFamily(family, face.weight, false))
            return family;
    }
    return {};
}

ResolvedFont resolveFont(const FontRequest& request)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw GeometryError("fonts need a running Qt GUI application to reach the font database (family \"" +
                            request.family.toStdString() + "\")");

    const QFont::Weight weight = qtFontWeight(request.weight);
    if (auto raw = loadFamily(request.family, weight, request.italic))
        return {*raw, layoutFontFor(*raw, weight, request.italic), faceNameOf(*raw), false};
    for (const FallbackFace& face : kFallbackFaces) {
        if (auto raw = loadFamily(QString::fromLatin1(face.family), face.weight, request.italic))
            return {*raw, layoutFontFor(*raw, face.weight, request.italic), faceNameOf(*raw), true};
    }
    const QFont anyFont = makeFont(QString(), QFont::Black, request.italic);
    const QRawFont raw = hasRealFace(anyFont) ? QRawFont::fromFont(anyFont) : QRawFont();
    if (!raw.isValid() || raw.familyName().isEmpty())
        throw NoFontError("no installed font can draw text (asked for family \"" +
                          request.family.toStdString() + "\"); install one, e.g. fonts-lato or fonts-dejavu-core");
    return {raw, layoutFontFor(raw, QFont::Black, request.italic), faceNameOf(raw), true};
}

}  // namespace morvex
