/*
 * Tests text layout and geometry built from Lato Black, requested by family and weight so that the
 * font resolver and the system's fallback faces take part. The layout tests check that each
 * character is drawn by a real glyph and keeps its character indices through fallback faces,
 * ligatures, marks, right-to-left runs, line breaks, wrapping and long lines laid out in pieces,
 * and that spacing fields scale as asked. The build tests check that glyphs whose outlines meet
 * are merged and that hostile characters become one box and one warning. Bad fields, oversized
 * text and cancellation must make the build throw. Most tests flatten a layout into Drawn records
 * and check those.
 */
#include "geometry/layout/FontResolver.h"
#include "GeometryMessages.h"
#include "geometry/GeometryError.h"
#include "MeshChecks.h"
#include "TestFonts.h"
#include "UncoveredLetter.h"
#include "geometry/TextGeometryBuilder.h"
#include "geometry/layout/TextLayouter.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <ostream>
#include <string>
#include <vector>

namespace morvex::test {
namespace {

// Names the family and weight rather than loading a file, so the layout goes through the resolver
// and can reach fallback faces.
FontRequest latoBlack()
{
    FontRequest request;
    request.family = QStringLiteral("Lato");
    request.weight = 900;
    return request;
}

// Resolves the requested family first and passes both the raw face and the layout face, the route
// a build takes when no explicit face is given.
TextLayout layOut(const TextShape& shape)
{
    const ResolvedFont font = resolveFont(shape.font);
    return layOutText(shape, LayoutFaces{font.rawFont, font.layoutFont});
}

// Every other shape field keeps its default, so each test changes only what it checks.
TextShape latoShape(const QString& text)
{
    TextShape shape;
    shape.text = text;
    shape.font = latoBlack();
    return shape;
}

// One glyph as drawn: the family of its run's face, its glyph index, its x measured from the
// layout's origin, and the range of UTF-16 units it draws.
struct Drawn {
    QString family;
    std::uint32_t glyph;
    double x;
    int first;
    int count;
};

// Walks lines, then runs, then glyphs in stored order and adds the line's x to each glyph's x;
// tests that need logical order sort or search by first rather than relying on this order.
std::vector<Drawn> drawnGlyphs(const TextLayout& layout)
{
    std::vector<Drawn> out;
    for (const LaidLine& line : layout.lines) {
        for (const GlyphRun& run : line.runs) {
            for (const LaidGlyph& g : run.glyphs)
                out.push_back({run.face.familyName(), g.glyph, line.x + g.x, g.firstCharacter, g.characterCount});
        }
    }
    return out;
}

// rtlFrom and rtlLength are read only when rightToLeftWord is set; the other rows leave them at 0.
struct ScriptCase {
    const char* name;
    const char* text;
    const char* fallbackFamily;  // a face other than Lato that must draw part of it, or null
    int expectedGlyphs;          // -1: not checked
    bool rightToLeftWord;        // the characters from `rtlFrom` run right to left
    int rtlFrom = 0;
    int rtlLength = 0;
};

// Each row: every character that is not white space is drawn by a real glyph (not the box)
// of some face, and each glyph knows its characters.
const ScriptCase kScriptCases[] = {
    {"HebrewInLatin", "abc \u05e9\u05dc\u05d5\u05dd def", "DejaVu Sans", -1, true, 4, 4},
    {"ArabicInLatin", "abc \u0645\u0631\u062d\u0628\u0627 def", "DejaVu Sans", -1, true, 4, 5},
    {"Ligature", "fi", nullptr, 1, false},
    {"CombiningMark", "e\u0301", nullptr, -1, false},
    {"Devanagari", "\u0928\u092e\u0938\u094d\u0924\u0947", "Lohit Devanagari", -1, false},
    {"Cjk", "\u4e2d\u6587", "WenQuanYi Zen Hei", 2, false},
    {"CyrillicAndGreek", "\u0416\u0443\u043a \u03a9\u03bc\u03b5\u03b3\u03b1", nullptr, -1, false},
    {"EmojiFromAnOutlineFace", "\U0001F600", "", 1, false},
};

void PrintTo(const ScriptCase& c, std::ostream* os)
{
    *os << c.name;
}

class Scripts : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(Scripts, EveryCharacterDrawnWithItsIndices)
{
    const ScriptCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    // Only this layout feeds the glyph checks; the mesh built at the end comes from a second build
    // of the same text.
    const std::vector<Drawn> glyphs = drawnGlyphs(layOut(latoShape(text)));
    ASSERT_FALSE(glyphs.empty());
    if (c.expectedGlyphs >= 0) {
        EXPECT_EQ(static_cast<int>(glyphs.size()), c.expectedGlyphs);
    }

    // One flag per UTF-16 unit; each glyph marks its whole range, so a ligature or cluster covers
    // all its units, while white space may stay unmarked.
    std::vector<bool> covered(static_cast<std::size_t>(text.size()), false);
    for (const Drawn& g : glyphs) {
        // Glyph index 0 is the face's missing-glyph box, so a 0 means a character found no real
        // glyph in any face.
        EXPECT_NE(g.glyph, 0u) << "the box drawn for character " << g.first << " in " << g.family.toStdString();
        ASSERT_GE(g.first, 0);
        ASSERT_LE(g.first + g.count, text.size());
        for (int i = g.first; i < g.first + g.count; ++i)
            covered[static_cast<std::size_t>(i)] = true;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text[i].isSpace()) {
            EXPECT_TRUE(covered[static_cast<std::size_t>(i)]) << "character " << i << " has no glyph";
        }
    }

    // A null fallbackFamily skips this check; an empty name accepts any face other than Lato, and
    // a set name requires that family.
    if (c.fallbackFamily) {
        const bool fromOtherFace = std::any_of(glyphs.begin(), glyphs.end(), [&](const Drawn& g) {
            return g.family != QStringLiteral("Lato") &&
                   (*c.fallbackFamily == '\0' || g.family == QString::fromUtf8(c.fallbackFamily));
        });
        EXPECT_TRUE(fromOtherFace) << "no glyph from " << c.fallbackFamily;
    }
    if (c.rightToLeftWord) {
        // In logical order, the word's glyphs go right to left between the Latin words.
        double previousX = std::numeric_limits<double>::max();
        // Starting from the largest double lets the word's first glyph pass. After the loop
        // previousX holds the x of the word's logically last glyph, its leftmost. For
        // HebrewInLatin that is the glyph of index 7, and index 0 must lie left of it and the last
        // index right of it.
        for (const Drawn& g : glyphs) {
            if (g.first < c.rtlFrom || g.first >= c.rtlFrom + c.rtlLength)
                continue;
            EXPECT_LE(g.x, previousX) << "character " << g.first;
            previousX = g.x;
        }
        const auto first = std::find_if(glyphs.begin(), glyphs.end(), [](const Drawn& g) { return g.first == 0; });
        const auto last = std::find_if(glyphs.begin(), glyphs.end(), [&](const Drawn& g) { return g.first == text.size() - 1; });
        ASSERT_NE(first, glyphs.end());
        ASSERT_NE(last, glyphs.end());
        EXPECT_LT(first->x, previousX);
        EXPECT_GT(last->x, previousX);
    }

    // And the solid is sound: closed and merged wherever the glyphs overlap.
    const TextMesh mesh = buildTextGeometry(latoShape(text)).flatten();
    ASSERT_FALSE(mesh.empty());
    EXPECT_TRUE(isClosedManifold(mesh, EdgeSharing::EvenPerDirection));
    EXPECT_TRUE(normalsAgreeWithWinding(mesh));
}

INSTANTIATE_TEST_SUITE_P(Texts, Scripts, ::testing::ValuesIn(kScriptCases),
                         [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

TEST(TextLayout, LigatureDrawsBothCharactersAndMarkJoinsItsLetter)
{
    // In Lato "fi" gives one ligature glyph whose range covers both units, 0 and 1.
    const std::vector<Drawn> fi = drawnGlyphs(layOut(latoShape(QStringLiteral("fi"))));
    ASSERT_EQ(fi.size(), 1u);
    EXPECT_EQ(fi[0].first, 0);
    EXPECT_EQ(fi[0].count, 2);

    // The e sits at index 1 and its mark at 2, so any glyph starting at 1 must span both.
    const std::vector<Drawn> marked = drawnGlyphs(layOut(latoShape(QStringLiteral("xe\u0301y"))));
    for (const Drawn& g : marked) {
        if (g.first == 1) {
            EXPECT_EQ(g.count, 2) << "the letter and its mark are one cluster";
        }
    }
    // The letter and its accent overlap, so they become one merged placement.
    const TextGeometry geometry = buildTextGeometry(latoShape(QStringLiteral("e\u0301")));
    ASSERT_EQ(geometry.placements.size(), 1u);
    EXPECT_EQ(geometry.placements[0].characterCount, 2);
}

TEST(TextLayout, KerningPairIsTighterThanItsAdvances)
{
    // AA serves as the unkerned reference: the distance between the two glyphs in AV must be at
    // least 0.02 smaller than in AA.
    const std::vector<Drawn> av = drawnGlyphs(layOut(latoShape(QStringLiteral("AV"))));
    const std::vector<Drawn> a = drawnGlyphs(layOut(latoShape(QStringLiteral("AA"))));
    ASSERT_EQ(av.size(), 2u);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_LT(av[1].x - av[0].x, a[1].x - a[0].x - 0.02);
}

TEST(TextLayout, LineBreaksKeepCharacterIndices)
{
    // Units run a0 b1 CR2 LF3 c4 d5 CR6 e7 f8 LF9 g10 h11. CR LF counts as one break, so there are
    // four lines, not five, starting at 0, 4, 7 and 10. Each line's first glyph starts at the same
    // unit, and baselines step down by lineHeight from 0.
    const TextLayout layout = layOut(latoShape(QStringLiteral("ab\r\ncd\ref\ngh")));
    ASSERT_EQ(layout.lines.size(), 4u);
    const int starts[] = {0, 4, 7, 10};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(layout.lines[i].firstCharacter, starts[i]);
        EXPECT_EQ(layout.lines[i].runs.front().glyphs.front().firstCharacter, starts[i]);
        EXPECT_DOUBLE_EQ(layout.lines[i].baseline, -static_cast<double>(i) * layout.lineHeight);
    }
}

// A right-to-left line starts at the left end too, like any other, and reads right to left.
TEST(TextLayout, RightToLeftLineStartsAtZero)
{
    // The short pass lays the phrase out once. The long pass repeats it until the text has at
    // least 600 units, enough to be laid out in pieces, and both passes must still give one line.
    for (const bool longLine : {false, true}) {
        SCOPED_TRACE(longLine ? "in pieces" : "one piece");
        QString text;
        do
            text += QStringLiteral("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd ");
        while (longLine && text.size() < 600);
        const TextLayout layout = layOut(latoShape(text));
        ASSERT_EQ(layout.lines.size(), 1u);
        const LaidLine& line = layout.lines.front();
        const std::vector<Drawn> glyphs = drawnGlyphs(layout);
        ASSERT_FALSE(glyphs.empty());
        // Every glyph lies within 0 to the line's width, give or take 1e-9, so a right-to-left
        // line is anchored at the left like any other.
        for (const Drawn& g : glyphs) {
            EXPECT_GE(g.x, -1e-9);
            EXPECT_LE(g.x, line.width + 1e-9);
        }
        // Comparing by first picks the logically first and last glyphs whatever order the runs
        // were stored in.
        const auto first = std::min_element(glyphs.begin(), glyphs.end(), [](const Drawn& a, const Drawn& b) { return a.first < b.first; });
        const auto last = std::max_element(glyphs.begin(), glyphs.end(), [](const Drawn& a, const Drawn& b) { return a.first < b.first; });
        EXPECT_GT(first->x, last->x) << "the first character is at the right";
    }
}

TEST(TextLayout, UnicodeLineAndParagraphSeparatorsStartLines)
{
    // Units run a0, separator 1, b2, separator 3, c4; both separators end a line, so the third
    // line starts at 4.
    const TextLayout layout = layOut(latoShape(QStringLiteral("a\u2028b\u2029c")));
    ASSERT_EQ(layout.lines.size(), 3u);
    EXPECT_EQ(layout.lines[2].firstCharacter, 4);
}

TEST(TextLayout, LineSpacingScalesTheDistanceBetweenBaselines)
{
    TextShape shape = latoShape(QStringLiteral("A\rB"));
    // The single-spaced lineHeight of the same text is the reference; the factor must scale both
    // the line height and the second baseline, up to rounding.
    const double single = layOut(shape).lineHeight;
    shape.lineSpacing = 1.75;
    const TextLayout spaced = layOut(shape);
    EXPECT_NEAR(spaced.lineHeight, 1.75 * single, 1e-12);
    EXPECT_NEAR(spaced.lines[1].baseline, -1.75 * single, 1e-12);
}

TEST(TextLayout, LetterSpacingWidensEachCharacter)
{
    // One pass goes through the resolver; the other passes the Lato Black file directly with no
    // layout face, so letter spacing must apply on both routes.
    for (const bool explicitFace : {false, true}) {
        SCOPED_TRACE(explicitFace ? "explicit face" : "resolved family");
        TextShape shape = latoShape(QStringLiteral("HHHH"));
        // Changes letterSpacing on the shared shape and returns the width of the first line.
        const auto width = [&](double spacing) {
            shape.letterSpacing = spacing;
            const TextLayout layout = explicitFace
                                          ? layOutText(shape, LayoutFaces{testFont(TestFont::LatoBlack), std::nullopt})
                                          : layOut(shape);
            return layout.lines.front().width;
        };
        const double plain = width(0.0);
        // Spacing is added once per character, the last one included: four H at 0.25 widen the
        // line by 1.0, and at -0.1 narrow it by 0.4.
        EXPECT_NEAR(width(0.25), plain + 4 * 0.25, 1e-3);
        EXPECT_NEAR(width(-0.1), plain - 4 * 0.1, 1e-3);
    }
}

// A wrapWidth of 0 turns wrapping off, as the NoWrapping row expects a single line.
struct WrapCase {
    const char* name;
    const char* text;
    double wrapWidth;
    int lines;
};

// Words stay whole where they fit; a word wider than the width breaks anywhere.
const WrapCase kWrapCases[] = {
    {"NoWrapping", "one two three four", 0.0, 1},
    {"WideEnough", "one two three four", 100.0, 1},
    {"TwoWordsPerLine", "one two three four", 5.5, 2},
    {"WordPerLine", "one two three four", 2.6, 4},
    {"LongWordBreaksAnywhere", "abcdefghijklmnopqrstuvwxyz", 3.0, 5},
    {"BreaksWithinAParagraphOnly", "one two\rthree four", 100.0, 2},
};

void PrintTo(const WrapCase& c, std::ostream* os)
{
    *os << c.name;
}

class Wrapping : public ::testing::TestWithParam<WrapCase> {};

TEST_P(Wrapping, LinesFitTheWidth)
{
    const WrapCase& c = GetParam();
    TextShape shape = latoShape(QString::fromUtf8(c.text));
    shape.wrapWidth = c.wrapWidth;
    const TextLayout layout = layOut(shape);
    EXPECT_EQ(static_cast<int>(layout.lines.size()), c.lines);
    const QString text = QString::fromUtf8(c.text);
    // Glyphs that start on white space are not counted, so spaces that a break swallows or keeps
    // do not change the total.
    int drawn = 0;
    for (const LaidLine& line : layout.lines) {
        // Qt lets a line's last glyph reach past the width by its right side bearing.
        if (c.wrapWidth > 0.0) {
            EXPECT_LE(line.width, c.wrapWidth + 0.06);
        }
        for (const GlyphRun& run : line.runs) {
            for (const LaidGlyph& g : run.glyphs)
                drawn += text[g.firstCharacter].isSpace() ? 0 : 1;
        }
    }
    // Nothing is lost at the breaks: every letter is still drawn.
    EXPECT_EQ(drawn, text.size() - text.count(QRegularExpression(QStringLiteral("\\s"))));
}

INSTANTIATE_TEST_SUITE_P(Widths, Wrapping, ::testing::ValuesIn(kWrapCases),
                         [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

// Long lines are laid out in pieces; the seams must not move, drop or double any glyph.
TEST(TextLayout, LongLineInPiecesMatchesItsPlainLayout)
{
    QString text;
    // Repeats a 42-unit sentence until the text has at least 2000 units, long enough to be laid
    // out in pieces, with no wrap width so it stays one line.
    while (text.size() < 2000)
        text += QStringLiteral("Vexing wizards pack AVATAR boxes quickly. ");
    const TextLayout layout = layOut(latoShape(text));
    ASSERT_EQ(layout.lines.size(), 1u);
    std::vector<Drawn> glyphs = drawnGlyphs(layout);
    EXPECT_EQ(static_cast<qsizetype>(glyphs.size()), text.size() - text.count(u' ') + text.count(u' '));
    // After sorting by first unit, each glyph must start exactly one unit after the previous one
    // and lie further right, so no seam drops, doubles or reorders a glyph.
    std::sort(glyphs.begin(), glyphs.end(), [](const Drawn& a, const Drawn& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < glyphs.size(); ++i) {
        EXPECT_EQ(glyphs[i].first, glyphs[i - 1].first + 1);
        EXPECT_GT(glyphs[i].x, glyphs[i - 1].x);
    }
    // The same words on a line of their own sit at the same offsets.
    const std::vector<Drawn> head = drawnGlyphs(layOut(latoShape(text.left(40))));
    // The first 40 units are laid out alone; index i of the head is compared with index i of the
    // sorted long line, which relies on both giving one glyph per unit.
    for (std::size_t i = 0; i < head.size(); ++i)
        EXPECT_NEAR(glyphs[i].x, head[i].x, 1e-9);
}

struct HostileCase {
    const char* name;
    std::u16string text;  // the hostile character sits at index 1, between two letters
    const char* logged;   // the code point named in the warning
};

// In the last row the character is a surrogate pair, so its text has four units and the character
// covers indices 1 and 2.
const HostileCase kHostileCases[] = {
    {"LoneHighSurrogate", u"a\xd83dz", "U+D83D"},
    {"LoneLowSurrogate", u"a\xde00z", "U+DE00"},
    {"ControlCharacter", u"a\x0001z", "U+0001"},
    {"NextLineControl", u"a\x0085z", "U+0085"},
    {"UnassignedCodePoint", u"a\x0378z", "U+0378"},
    {"ObjectReplacement", u"a\xfffcz", "U+FFFC"},
    {"NoFontHasIt", u"a\xdbbf\xdffdz", "U+FFFFD"},
};

void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

class HostileText : public ::testing::TestWithParam<HostileCase> {};

// messages exists before the build so that the build's warnings can be read with taken(). The
// second read, after building the text twice over, must be empty, so a character already reported
// is not reported again.
void expectDrawnAsABoxAndLoggedOnce(const QString& text, const std::string& codePoint)
{
    GeometryMessages messages;
    const TextGeometry geometry = buildTextGeometry(latoShape(text));
    // Exactly one placement starts at index 1 and there are three in all (a, the box, z), so the
    // box is neither dropped nor merged with its neighbours.
    const auto boxes = std::count_if(geometry.placements.begin(), geometry.placements.end(),
                                     [](const GlyphPlacement& p) { return p.firstCharacter == 1; });
    EXPECT_EQ(boxes, 1) << "the character is drawn, as the face's box";
    EXPECT_EQ(geometry.placements.size(), 3u);
    // A box the size of a letter, on the line, like the letters around it.
    EXPECT_GT(geometry.boundsMin.y(), -0.5f);
    EXPECT_LT(geometry.boundsMax.y(), 1.5f);
    EXPECT_LT(geometry.boundsMax.x() - geometry.boundsMin.x(), 4.0f);

    const std::vector<std::string> logged = messages.taken();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find(codePoint), std::string::npos) << logged[0];
    (void)buildTextGeometry(latoShape(text + text));
    EXPECT_TRUE(messages.taken().empty()) << "logged once only";
}

TEST_P(HostileText, DrawnAsABoxAndLoggedOnce)
{
    const HostileCase& c = GetParam();
    expectDrawnAsABoxAndLoggedOnce(QString::fromStdU16String(c.text), c.logged);
}

// A letter of a script that no installed face has: Qt lays it out in a stand-in face that has
// no family. Which scripts are missing depends on the machine, so the letter is found here.
TEST(HostileTextOnThisMachine, NoFontHasItsScriptDrawnAsABoxAndLoggedOnce)
{
    // The letter is searched for at run time, and the test skips when every script has a face.
    const std::optional<char32_t> letter = test::letterNoFaceHas();
    if (!letter)
        GTEST_SKIP() << "an installed face has a letter of every script Unicode assigns";
    const QString text = QLatin1Char('a') + QString::fromUcs4(&*letter, 1) + QLatin1Char('z');
    // Formats the code point after "U+" as upper-case hex of at least four digits, so 0xABC gives
    // U+0ABC, the style of the table's logged strings.
    const QString codePoint = QStringLiteral("U+%1").arg(std::uint32_t(*letter), 4, 16, QLatin1Char('0')).toUpper();
    SCOPED_TRACE("the letter " + codePoint.toStdString());
    expectDrawnAsABoxAndLoggedOnce(text, codePoint.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Characters, HostileText, ::testing::ValuesIn(kHostileCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST(TextLayout, ManyMarksOnOneLetterStayBounded)
{
    // One mark stacked 2,000 times draws once; many different marks are merged in bounded parts.
    const TextGeometry repeated = buildTextGeometry(latoShape(QStringLiteral("e") + QString(2000, QChar(0x0301))));
    // Two thousand copies of one mark after e give a single placement covering all 2001 units.
    ASSERT_EQ(repeated.placements.size(), 1u);
    EXPECT_EQ(repeated.placements[0].characterCount, 2001);

    QString many = QStringLiteral("e");
    // Three rounds of the 112 marks from 0x0300 to 0x036F make 337 units with the e; they must
    // split into at least two placements, each still a sound solid.
    for (int round = 0; round < 3; ++round) {
        for (char16_t mark = 0x0300; mark < 0x0370; ++mark)
            many += QChar(mark);
    }
    const TextGeometry distinct = buildTextGeometry(latoShape(many));
    ASSERT_GE(distinct.placements.size(), 2u);
    for (const GlyphPlacement& p : distinct.placements)
        EXPECT_TRUE(isClosedManifold(p.mesh->mesh, EdgeSharing::EvenPerDirection));
}

// A line of nothing but marks has no boundary to cut at: it is cut where a piece reaches its
// limit, into a few long pieces, not one piece per character.
TEST(TextLayout, LineOfMarksAloneIsCutIntoFewPieces)
{
    // Ten thousand copies of one mark, with no base letter anywhere.
    const QString text(10000, QChar(0x064D));
    const std::vector<Drawn> glyphs = drawnGlyphs(layOut(latoShape(text)));
    ASSERT_FALSE(glyphs.empty());
    // Glyphs of one cluster share a range, so sorting and removing duplicates leaves one entry per
    // cluster. There must be at most 8, laid end to end from 0 to 10000.
    std::vector<std::pair<int, int>> ranges;
    for (const Drawn& g : glyphs)
        ranges.emplace_back(g.first, g.count);
    std::sort(ranges.begin(), ranges.end());
    ranges.erase(std::unique(ranges.begin(), ranges.end()), ranges.end());
    EXPECT_LE(ranges.size(), 8u);
    int covered = 0;
    for (const auto& [first, count] : ranges) {
        EXPECT_EQ(first, covered) << "every character drawn once";
        covered = first + count;
    }
    EXPECT_EQ(covered, text.size());
}

// Only glyphs whose outlines touch are merged into one solid; bounds that overlap are not enough.
TEST(TextLayout, GlyphsAreMergedWhenTheirOutlinesMeet)
{
    struct Row {
        const char* name;
        const char* text;
        std::size_t placements;
    };
    // Italic is set for every row, so the slanted outlines decide: kerned AV overlaps only in
    // bounds and stays two placements, while the two x touch and merge into one.
    const Row rows[] = {
        {"KernedPairOverlapsOnlyInBounds", "AV", 2},
        {"SlantedLettersSideBySide", "\u4e2d\u6587", 2},
        {"ArmsThatTouch", "xx", 1},
    };
    for (const Row& row : rows) {
        TextShape shape = latoShape(QString::fromUtf8(row.text));
        shape.font.italic = true;
        EXPECT_EQ(buildTextGeometry(shape).placements.size(), row.placements) << row.name;
    }
}

TEST(TextLayout, LongUnderlinedLineKeepsItsBarAndItsClusters)
{
    QString text;
    // Repeats a phrase full of descenders until the text has at least 3000 units, so the bar
    // crosses many glyphs and is built in pieces.
    while (text.size() < 3000)
        text += QStringLiteral("gypsy jQuery pig quip ");
    TextShape shape = latoShape(text);
    shape.font.underline = true;
    const TextGeometry geometry = buildTextGeometry(shape);
    // The bar's centre comes from a separate layout of the same shape; a placement counts as
    // carrying the bar when its shifted y range contains this value.
    const double underline = layOut(shape).decoration.underlineCentre;
    // The underline runs the whole line, in pieces of bounded size placed end to end.
    std::vector<std::pair<double, double>> spans;
    for (const GlyphPlacement& p : geometry.placements) {
        const TextMesh& mesh = p.mesh->mesh;
        EXPECT_LE(mesh.boundsMax.x() - mesh.boundsMin.x(), 130.0f) << "a merge stays within 128 em";
        // Mesh bounds are local, so the placement's dx and dy move them into layout space before
        // comparing.
        if (mesh.boundsMin.y() + p.dy <= underline && underline <= mesh.boundsMax.y() + p.dy)
            spans.emplace_back(mesh.boundsMin.x() + p.dx, mesh.boundsMax.x() + p.dx);
    }
    std::sort(spans.begin(), spans.end());
    ASSERT_FALSE(spans.empty());
    // Spans are swept by start: each must begin no later than the furthest end so far, within
    // 1e-3. The first must start at the geometry's left edge and the furthest end must reach its
    // right edge, so the bar has no gap.
    double reached = spans.front().second;
    EXPECT_NEAR(spans.front().first, geometry.boundsMin.x(), 1e-3);
    for (const auto& [from, to] : spans) {
        EXPECT_LE(from, reached + 1e-3) << "a gap in the underline";
        reached = std::max(reached, to);
    }
    EXPECT_NEAR(reached, geometry.boundsMax.x(), 1e-3);
    // Glyphs away from the bar are not merged with it: many placements, each a sound solid.
    EXPECT_GT(geometry.placements.size(), 1000u);
    // Several placements can share a mesh, so the set checks each mesh once.
    std::set<const GlyphMesh*> checked;
    for (const GlyphPlacement& p : geometry.placements) {
        if (checked.insert(p.mesh.get()).second) {
            ASSERT_TRUE(isClosedManifold(p.mesh->mesh, EdgeSharing::EvenPerDirection));
        }
    }
}

// Fields default to valid values and rows fill them in declaration order, so NegativeWrapWidth
// sets lineSpacing 1.0, letterSpacing 0.0 and then wrapWidth -2.0, and each row breaks one field.
struct BadShapeCase {
    const char* name;
    double lineSpacing = 1.0;
    double letterSpacing = 0.0;
    double wrapWidth = 0.0;
    int bevelSegments = 1;
};

const BadShapeCase kBadShapes[] = {
    {"NaNLineSpacing", std::numeric_limits<double>::quiet_NaN()},
    {"NegativeLineSpacing", -1.0},
    {"HugeLineSpacing", 1e9},
    {"InfiniteLetterSpacing", 1.0, std::numeric_limits<double>::infinity()},
    {"HugeLetterSpacing", 1.0, -1e6},
    {"NegativeWrapWidth", 1.0, 0.0, -2.0},
    {"NaNWrapWidth", 1.0, 0.0, std::numeric_limits<double>::quiet_NaN()},
    {"ZeroBevelSegments", 1.0, 0.0, 0.0, 0},
};

void PrintTo(const BadShapeCase& c, std::ostream* os)
{
    *os << c.name;
}

class BadShape : public ::testing::TestWithParam<BadShapeCase> {};

TEST_P(BadShape, RefusedWithANamedField)
{
    const BadShapeCase& c = GetParam();
    TextShape shape = latoShape(QStringLiteral("Morvex"));
    shape.lineSpacing = c.lineSpacing;
    shape.letterSpacing = c.letterSpacing;
    shape.wrapWidth = c.wrapWidth;
    shape.profile.bevelSegments = c.bevelSegments;
    // Any one of these values must make the build throw GeometryError instead of returning
    // geometry.
    EXPECT_THROW(buildTextGeometry(shape), GeometryError);
}

INSTANTIATE_TEST_SUITE_P(Fields, BadShape, ::testing::ValuesIn(kBadShapes),
                         [](const ::testing::TestParamInfo<BadShapeCase>& info) { return std::string(info.param.name); });

TEST(TextLayout, TextBeyondTheLimitIsRefusedNotCut)
{
    // One unit over kMaxTextLength must be refused as a whole, with a message naming UTF-16 units,
    // rather than cut down to the limit.
    TextShape shape = latoShape(QString(kMaxTextLength + 1, QChar(u'x')));
    try {
        (void)buildTextGeometry(shape);
        FAIL() << "no error";
    } catch (const GeometryError& e) {
        EXPECT_NE(std::string(e.what()).find("UTF-16 units"), std::string::npos) << e.what();
    }
}

TEST(TextLayout, CancelledBuildStops)
{
    // With the flag already set the build throws BuildCancelledError. Once it is cleared the same
    // text builds a non-empty result, so the flag alone decides.
    std::atomic<bool> cancel = true;
    EXPECT_THROW(buildTextGeometry(latoShape(QStringLiteral("Morvex\rActiveX")), &cancel), BuildCancelledError);
    cancel = false;
    EXPECT_FALSE(buildTextGeometry(latoShape(QStringLiteral("Morvex\rActiveX")), &cancel).empty());
}

}  // namespace
}  // namespace morvex::test
