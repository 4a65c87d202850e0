// Characters that Qt's layout gives to a colour font of bitmaps alone (no outlines to build a
// solid from) are drawn with an installed font that has outlines for them, or as a box when
// none has; the font passed over is named once. Fonts made with fontTools when the tests are
// built (support/make-colour-fonts.py).

#include "support/GeometryMessages.h"
#include "MeshChecks.h"
#include "support/ColourFonts.h"

#include "geometry/TextGeometryBuilder.h"
#include "geometry/layout/FontResolver.h"
#include "geometry/layout/TextLayouter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvex::test {
namespace {

// Front cap areas, em^2: the partner font's square of 0.5 em, and the hollow box drawn for a
// character no font has, whose size follows the face Qt settles on for it: 0.48 x 0.7 less
// 0.36 x 0.58 on this machine's fonts, less with a desktop's (0.10 to 0.11).
constexpr double kPartnerSquareArea = 0.25;
constexpr double kMinBoxArea = 0.05;
constexpr double kMaxBoxArea = 0.2;

QString bitmapFamily()
{
    return colourFontFamily(ColourFont::Bitmap);
}

QString partnerFamily()
{
    return colourFontFamily(ColourFont::OutlinePartner);
}

QString character(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

bool mentions(const std::string& message, const QString& text)
{
    return message.find(text.toStdString()) != std::string::npos;
}

// How the faces of a case are chosen.
enum class Faces {
    Requested,  // the text's family is the bitmap font
    QtFallback, // the text's family is Lato, and Qt falls back per character
    Explicit,   // the bitmap font is the build's explicit face
};

struct DrawnAs {
    int index;           // UTF-16 index of the character
    const char* family;  // the face that draws it; null: any face with outlines but the bitmap font
    bool box = false;    // drawn as a box
};

struct FallbackCase {
    const char* name;
    Faces faces;
    QString text;
    std::vector<DrawnAs> drawn;
};

TextShape shapeFor(const FallbackCase& c)
{
    TextShape shape;
    shape.text = c.text;
    shape.alignment = TextAlignment::Left;
    shape.font.family = c.faces == Faces::QtFallback ? QStringLiteral("Lato") : bitmapFamily();
    return shape;
}

QRawFont explicitBitmapFace()
{
    return QRawFont(colourFontPath(ColourFont::Bitmap), kOutlinePixelSize, QFont::PreferNoHinting);
}

TextLayout layOut(const FallbackCase& c)
{
    const TextShape shape = shapeFor(c);
    if (c.faces == Faces::Explicit)
        return layOutText(shape, LayoutFaces{explicitBitmapFace(), std::nullopt});
    const ResolvedFont font = resolveFont(shape.font);
    return layOutText(shape, LayoutFaces{font.rawFont, font.layoutFont});
}

TextGeometry build(const FallbackCase& c)
{
    const TextShape shape = shapeFor(c);
    return c.faces == Faces::Explicit ? buildTextGeometry(shape, explicitBitmapFace()) : buildTextGeometry(shape);
}

// The first run must name the passed-over font and why, once; a character only it has is a
// box, and says why.
TEST(BitmapFontFallback, PassedOverFontIsNamedOnceAndItsOwnCharacterIsBoxed)
{
    const GeometryMessages messages;
    TextShape shape;
    shape.font.family = bitmapFamily();
    shape.text = QStringLiteral("AA") + character(kPartnerCharacter) + character(kBitmapOnlyCharacter);
    partnerFamily();
    buildTextGeometry(shape);
    const std::vector<std::string> warned = messages.taken();
    int namingFont = 0;
    int boxes = 0;
    for (const std::string& message : warned) {
        if (mentions(message, bitmapFamily())) {
            ++namingFont;
            EXPECT_TRUE(mentions(message, QStringLiteral("sbix"))) << message;
            EXPECT_TRUE(mentions(message, QStringLiteral("no outlines"))) << message;
        } else if (mentions(message, QStringLiteral("U+F0001 is drawn as a box"))) {
            // Why: "only as a colour bitmap", or with a desktop's fonts, where Qt settles on
            // another face for it before ours sees the bitmap font, "no installed font has it".
            ++boxes;
        } else {
            ADD_FAILURE() << "unexpected: " << message;
        }
    }
    EXPECT_EQ(namingFont, 1);
    EXPECT_EQ(boxes, 1);
    shape.text += QStringLiteral(" A");
    buildTextGeometry(shape);
    EXPECT_TRUE(messages.taken().empty()) << "once per font and character";
}

TEST(BitmapFontFallback, CharactersAreDrawnWithOutlineFacesOrAsBoxes)
{
    const QString partner = character(kPartnerCharacter);
    const QString bitmapOnly = character(kBitmapOnlyCharacter);
    const QByteArray partnerName = partnerFamily().toUtf8();
    const FallbackCase cases[] = {
        {"the requested family has bitmaps alone", Faces::Requested, QStringLiteral("A ") + partner + bitmapOnly,
         {{0, nullptr}, {2, partnerName.constData()}, {4, nullptr, true}}},
        // Qt may give the partner's character to either font; it ends up in the outlines.
        {"Qt falls back to the bitmap font", Faces::QtFallback,
         QStringLiteral("x ") + bitmapOnly + QStringLiteral(" ") + partner,
         {{0, "Lato"}, {2, nullptr, true}, {5, partnerName.constData()}}},
        {"the explicit face has bitmaps alone", Faces::Explicit, QStringLiteral("A ") + partner + bitmapOnly,
         {{0, nullptr}, {2, partnerName.constData()}, {4, nullptr, true}}},
    };
    for (const FallbackCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TextLayout layout = layOut(c);
        for (const DrawnAs& expected : c.drawn) {
            SCOPED_TRACE("character " + std::to_string(expected.index));
            int found = 0;
            for (const LaidLine& line : layout.lines) {
                for (const GlyphRun& run : line.runs) {
                    for (const LaidGlyph& g : run.glyphs) {
                        if (g.firstCharacter != expected.index)
                            continue;
                        ++found;
                        const QString family = run.face.familyName();
                        if (expected.box) {
                            EXPECT_EQ(g.glyph, 0u) << "a box";
                            continue;
                        }
                        EXPECT_NE(g.glyph, 0u);
                        EXPECT_NE(family, bitmapFamily());
                        if (expected.family) {
                            EXPECT_EQ(family, QString::fromUtf8(expected.family));
                        }
                    }
                }
            }
            EXPECT_EQ(found, 1);
        }

        // Solids: the drawn characters and the box, closed; the space draws nothing.
        const TextGeometry geometry = build(c);
        EXPECT_EQ(geometry.placements.size(), c.drawn.size());
        for (const GlyphPlacement& p : geometry.placements) {
            EXPECT_TRUE(isClosedManifold(p.mesh->mesh)) << "character " << p.firstCharacter;
            for (const DrawnAs& expected : c.drawn) {
                if (expected.index != p.firstCharacter)
                    continue;
                const bool partnerDraws = expected.family && QString::fromUtf8(expected.family) == partnerFamily();
                const double area = frontCapArea(p.mesh->mesh);
                if (expected.box) {
                    EXPECT_GT(area, kMinBoxArea) << "character " << p.firstCharacter;
                    EXPECT_LT(area, kMaxBoxArea) << "character " << p.firstCharacter;
                } else if (partnerDraws) {
                    EXPECT_NEAR(area, kPartnerSquareArea, 1e-3) << "character " << p.firstCharacter;
                }
            }
        }
    }
}

// Lines are wrapped at the widths the characters are drawn with, not at the advances Qt gives
// the bitmap font (which its bitmaps scale): as the partner font wraps them when asked for.
TEST(BitmapFontFallback, LinesWrapAsTheFontThatDrawsThemWraps)
{
    const QString word = character(kPartnerCharacter) + character(kPartnerCharacter);
    TextShape shape;
    shape.font.family = partnerFamily();
    shape.alignment = TextAlignment::Left;
    shape.wrapWidth = 3.6;  // two words of 1.4 em and a space of 0.7 em
    shape.text = QStringList(8, word).join(QLatin1Char(' '));
    const ResolvedFont partner = resolveFont(shape.font);
    const TextLayout expected = layOutText(shape, LayoutFaces{partner.rawFont, partner.layoutFont});
    ASSERT_EQ(expected.lines.size(), 4u);

    shape.font.family = bitmapFamily();
    const ResolvedFont bitmap = resolveFont(shape.font);
    for (const bool explicitFace : {false, true}) {
        SCOPED_TRACE(explicitFace ? "explicit face" : "requested family");
        const TextLayout layout = explicitFace ? layOutText(shape, LayoutFaces{explicitBitmapFace(), std::nullopt})
                                               : layOutText(shape, LayoutFaces{bitmap.rawFont, bitmap.layoutFont});
        ASSERT_EQ(layout.lines.size(), expected.lines.size());
        for (std::size_t i = 0; i < layout.lines.size(); ++i) {
            EXPECT_EQ(layout.lines[i].firstCharacter, expected.lines[i].firstCharacter) << "line " << i;
            EXPECT_EQ(layout.lines[i].characterCount, expected.lines[i].characterCount) << "line " << i;
            EXPECT_NEAR(layout.lines[i].width, expected.lines[i].width, 1e-9) << "line " << i;
        }
    }
}

}  // namespace
}  // namespace morvex::test
