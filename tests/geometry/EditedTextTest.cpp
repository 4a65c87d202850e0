// A text built after an edit, with its other paragraphs taken from the paragraph cache, must
// be the text built from nothing, to the bit: the same meshes at the same offsets for the same
// characters. Each case builds the text before the edit, then the edited one, and compares it
// with a build that finds no paragraph cached, and with the whole-text assembly that groups
// every glyph at once (what a build does when glyphs of two lines may touch).

#include "geometry/TextGeometryBuilder.h"
#include "geometry/assembly/GeometryAssembler.h"
#include "geometry/assembly/ParagraphCache.h"
#include "geometry/assembly/ThreadTextCaches.h"
#include "geometry/layout/FontResolver.h"
#include "geometry/layout/TextLayouter.h"

#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace morvex::test {
namespace {

// One case: the text before and after the edit, plus settings shared by both builds; by default
// centred, unwrapped, single-spaced, not underlined Lato.
struct Edit {
    const char* name;
    QString before;
    QString after;
    TextAlignment alignment = TextAlignment::Center;
    double wrapWidth = 0.0;
    double lineSpacing = 1.0;
    bool underline = false;
    QString family = QStringLiteral("Lato");
};

// gtest calls this to show a parameter in failure output and test listings; printing the name
// alone keeps it readable.
void PrintTo(const Edit& edit, std::ostream* os)
{
    *os << edit.name;
}

TextShape shapeOf(const Edit& edit, const QString& text)
{
    TextShape shape;
    shape.text = text;
    shape.font.family = edit.family;
    // A fixed weight for every case, so the edited, fresh and whole-text builds all ask for the
    // same face.
    shape.font.weight = 900;
    shape.font.underline = edit.underline;
    shape.alignment = edit.alignment;
    shape.wrapWidth = edit.wrapWidth;
    shape.lineSpacing = edit.lineSpacing;
    return shape;
}

bool sameBits(double a, double b)
{
    // == alone treats 0.0 and -0.0 as equal, so the sign bit is checked too; a NaN never equals
    // itself and always counts as a difference.
    return a == b && std::signbit(a) == std::signbit(b);
}

// Empty when equal, otherwise the first difference.
std::string differences(const TextGeometry& a, const TextGeometry& b)
{
    if (a.placements.size() != b.placements.size())
        return "placements: " + std::to_string(a.placements.size()) + " against " + std::to_string(b.placements.size());
    for (std::size_t i = 0; i < a.placements.size(); ++i) {
        const GlyphPlacement& p = a.placements[i];
        const GlyphPlacement& q = b.placements[i];
        const std::string at = "placement " + std::to_string(i) + ": ";
        // Compared by pointer: equal only when both builds hold the very same cached mesh object,
        // not merely equal contents.
        if (p.mesh != q.mesh)
            return at + "another mesh";
        if (!sameBits(p.dx, q.dx) || !sameBits(p.dy, q.dy))
            return at + "offset " + std::to_string(p.dx) + ", " + std::to_string(p.dy) + " against " +
                   std::to_string(q.dx) + ", " + std::to_string(q.dy);
        if (p.firstCharacter != q.firstCharacter || p.characterCount != q.characterCount)
            return at + "characters " + std::to_string(p.firstCharacter) + "+" + std::to_string(p.characterCount) +
                   " against " + std::to_string(q.firstCharacter) + "+" + std::to_string(q.characterCount);
        // Negating both turns the pointers into bools, so this catches a cluster list present on
        // only one side.
        if (!p.characters != !q.characters)
            return at + "cluster characters on one side only";
        if (p.characters) {
            const auto& c = *p.characters;
            const auto& d = *q.characters;
            if (c.size() != d.size())
                return at + "cluster character count";
            for (std::size_t k = 0; k < c.size(); ++k) {
                if (c[k].minX != d[k].minX || c[k].minY != d[k].minY || c[k].maxX != d[k].maxX ||
                    c[k].maxY != d[k].maxY || c[k].firstCharacter != d[k].firstCharacter ||
                    c[k].characterCount != d[k].characterCount)
                    return at + "cluster character " + std::to_string(k);
            }
        }
    }
    // Bounds and skipped characters are compared with plain != and get no sign-bit check.
    if (a.boundsMin != b.boundsMin || a.boundsMax != b.boundsMax)
        return "bounds";
    if (a.skippedCharacters != b.skippedCharacters)
        return "skipped characters";
    return {};
}

TextGeometry wholeTextAssembly(const TextShape& shape)
{
    // Lays out the whole text and assembles it in one call, not through buildTextGeometry.
    const ResolvedFont& font = resolvedFont(shape.font);
    const LayoutFaces faces{font.rawFont, font.layoutFont};
    return assembleTextGeometry(shape, layOutText(shape, faces), {}, GlyphFailures::Throw);
}

class EditedText : public ::testing::TestWithParam<Edit> {};

TEST_P(EditedText, EqualsTheTextBuiltFromNothing)
{
    const Edit& edit = GetParam();
    // Cleared first so that nothing from an earlier case is reused: the edited build can reuse
    // only paragraphs that the build before it placed.
    ParagraphCache::shared().clear();
    const TextGeometry before = buildTextGeometry(shapeOf(edit, edit.before));
    ASSERT_FALSE(before.empty());
    const TextShape shape = shapeOf(edit, edit.after);
    const TextGeometry edited = buildTextGeometry(shape);
    // From nothing: no placed paragraph, and none of this thread's answers to which glyphs touch.
    ParagraphCache::shared().clear();
    clearThreadTextCaches();
    // With both caches empty, this build reuses nothing.
    const TextGeometry fresh = buildTextGeometry(shape);
    EXPECT_EQ(differences(edited, fresh), "");
    EXPECT_EQ(differences(edited, wholeTextAssembly(shape)), "");
}

// Three paragraphs split by \n. Most edits below change one paragraph, or join or split
// paragraphs, so the others can come from the cache.
const QString kThree = QStringLiteral("Wavy AVATAR Tj\nquick brown fox jumps\nover the lazy dog, WAVE To");

INSTANTIATE_TEST_SUITE_P(
    Edits, EditedText,
    ::testing::Values(
        Edit{"insert", kThree, QStringLiteral("Wavy AVATAR Tj\nquick brown fox jumpVs\nover the lazy dog, WAVE To")},
        Edit{"delete", kThree, QStringLiteral("Wavy AVATAR Tj\nquick brwn fox jumps\nover the lazy dog, WAVE To")},
        Edit{"join", kThree, QStringLiteral("Wavy AVATAR Tj\nquick brown fox jumpsover the lazy dog, WAVE To")},
        Edit{"split", kThree, QStringLiteral("Wavy AVATAR Tj\nquick brown\n fox jumps\nover the lazy dog, WAVE To")},
        Edit{"first line", kThree, QStringLiteral("Wavy AVATAR Tjy\nquick brown fox jumps\nover the lazy dog, WAVE To")},
        Edit{"last line", kThree, QStringLiteral("Wavy AVATAR Tj\nquick brown fox jumps\nover the lazy dogs, WAVE To")},
        Edit{"widest line grows", kThree, QStringLiteral("Wavy AVATAR Tj\nquick brown fox jumps\nover the lazy dog, WAVE Tony")},
        Edit{"widest line shrinks", kThree, QStringLiteral("Wavy AVATAR Tj\nquick brown fox jumps\nover the lazy dog")},
        Edit{"right aligned", kThree, QStringLiteral("Wavy AVATAR Tj\nquick brown fox jumps!\nover the lazy dog, WAVE To"),
             TextAlignment::Right},
        Edit{"left aligned", kThree, QStringLiteral("Wavy AVATAR\nquick brown fox jumps\nover the lazy dog, WAVE To"),
             TextAlignment::Left},
        Edit{"wrapped, rewraps", QStringLiteral("one two three four five six seven\neight nine ten eleven"),
             QStringLiteral("one two three fourteen five six seven\neight nine ten eleven"), TextAlignment::Center, 6.0},
        Edit{"wrapped, right, line added", QStringLiteral("one two three four\nfive six seven eight nine"),
             QStringLiteral("one two three four more\nfive six seven eight nine"), TextAlignment::Right, 5.0},
        Edit{"bidi", QStringLiteral("abc \u05E9\u05DC\u05D5\u05DD def\n\u05E2\u05D5\u05DC\u05DD 42 world\nplain"),
             QStringLiteral("abc \u05E9\u05DC\u05D5\u05DD\u05D9 def\n\u05E2\u05D5\u05DC\u05DD 42 world\nplain")},
        Edit{"joined script after the edit", QStringLiteral("first line\nabc \u0645\u0631\u062D\u0628\u0627 def"),
             QStringLiteral("first lines\nabc \u0645\u0631\u062D\u0628\u0627 def")},
        Edit{"right-to-left paragraph first", QStringLiteral("\u05E9\u05DC\u05D5\u05DD abc\nsecond"),
             QStringLiteral("\u05E9\u05DC\u05D5\u05DD abcd\nsecond"), TextAlignment::Right},
        Edit{"CR LF and empty paragraphs", QStringLiteral("first\r\n\r\nthird\rfourth\u2029fifth"),
             QStringLiteral("first\r\n\r\nthird!\rfourth\u2029fifth")},
        Edit{"underlined", kThree, QStringLiteral("Wavy AVATAR Tj\nquick brown fog jumps\nover the lazy dog, WAVE To"),
             TextAlignment::Center, 0.0, 1.0, true},
        Edit{"lines overlapping", QStringLiteral("Tall \u00C9\u00C5\nggyyjj\n\u00C9\u00C5 jq"),
             QStringLiteral("Tall \u00C9\u00C5\nggyyjjy\n\u00C9\u00C5 jq"), TextAlignment::Center, 0.0, 0.3},
        Edit{"all on one baseline", QStringLiteral("abc\ndef"), QStringLiteral("abc\ndeef"), TextAlignment::Left,
             0.0, 0.0}),
    [](const ::testing::TestParamInfo<Edit>& info) {
        // gtest names accept only letters, digits and underscores; any other character becomes
        // '_', so "wrapped, rewraps" becomes "wrapped__rewraps".
        std::string name = info.param.name;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name;
    });

// Paragraphs placed on one thread serve another: several threads editing the same text at
// once all get the text built from nothing.
TEST(EditedText, ThreadsShareParagraphs)
{
    ParagraphCache::shared().clear();
    // Only the settings are used; shapeOf is handed the texts below.
    const Edit edit{"threads", kThree, {}};
    std::vector<TextShape> shapes;
    for (int i = 0; i < 8; ++i) {
        QString text = kThree;
        // The first paragraph takes indices 0 to 14, so a letter inserted at 20 to 27 lands in the
        // second one. The first and third paragraphs stay the same across all eight texts and can
        // be shared between them.
        text.insert(20 + i, QChar(u'a' + i));
        shapes.push_back(shapeOf(edit, text));
    }
    std::vector<TextGeometry> fresh;
    for (const TextShape& shape : shapes) {
        // Each reference is built on an empty cache, so fresh[i] reuses nothing, not even
        // paragraphs of the other texts.
        ParagraphCache::shared().clear();
        fresh.push_back(buildTextGeometry(shape));
    }
    ParagraphCache::shared().clear();
    // Four threads, each building all eight texts three times. Each thread writes only its own
    // built[t], and the results are read only after every wait returns.
    std::vector<std::vector<TextGeometry>> built(4);
    std::vector<std::unique_ptr<QThread>> threads;
    for (std::size_t t = 0; t < built.size(); ++t) {
        threads.emplace_back(QThread::create([&, t] {
            for (int round = 0; round < 3; ++round) {
                for (const TextShape& shape : shapes)
                    built[t].push_back(buildTextGeometry(shape));
            }
        }));
        threads.back()->start();
    }
    for (auto& thread : threads)
        thread->wait();
    for (const auto& results : built) {
        ASSERT_EQ(results.size(), 3 * shapes.size());
        // Results come round after round in the order of shapes, so result i belongs to text i %
        // 8.
        for (std::size_t i = 0; i < results.size(); ++i)
            EXPECT_EQ(differences(results[i], fresh[i % shapes.size()]), "") << "text " << i % shapes.size();
    }
}

// The cache keeps no more than its budget, dropping the paragraphs used longest ago.
TEST(EditedText, CacheStaysWithinItsBudget)
{
    ParagraphCache::shared().clear();
    const Edit edit{"budget", {}, {}};
    QString text;
    // 8000 paragraphs, each with a different number, so no two share a key.
    for (int i = 0; i < 8000; ++i)
        text += QStringLiteral("line %1 of many lines, each its own paragraph\n").arg(i);
    const TextGeometry built = buildTextGeometry(shapeOf(edit, text));
    // Guards the premise: the text must place enough glyphs to push the cache toward its budget.
    ASSERT_GT(built.placements.size(), ParagraphCache::kPlacementBudget / 3);
    // The second build meets a cache that has had to drop paragraphs, yet it must still match the
    // first.
    const TextGeometry again = buildTextGeometry(shapeOf(edit, text));
    EXPECT_LE(ParagraphCache::shared().placementCount(), ParagraphCache::kPlacementBudget);
    EXPECT_EQ(differences(again, built), "");
}

// The paragraph cache's mesh budget for one test, the default again after it.
class MeshBudget {
public:
    // Saves the budget in force before clearing the cache and setting the new one. The destructor
    // puts it back, so later tests run on the default. Copying is deleted so the restore happens
    // once.
    explicit MeshBudget(std::size_t bytes) : m_before(ParagraphCache::shared().meshByteBudget())
    {
        ParagraphCache::shared().clear();
        ParagraphCache::shared().setMeshByteBudget(bytes);
    }
    ~MeshBudget() { ParagraphCache::shared().setMeshByteBudget(m_before); }
    MeshBudget(const MeshBudget&) = delete;
    MeshBudget& operator=(const MeshBudget&) = delete;

private:
    std::size_t m_before;
};

// Meshes that only the paragraph cache still holds (the glyph cache may have let them go) are
// bounded by bytes: every depth below makes meshes of its own, which no other text shares.
TEST(EditedText, CacheKeepsMeshesWithinItsByteBudget)
{
    // 1 MiB.
    constexpr std::size_t kSmallBudget = std::size_t{1} << 20;
    const MeshBudget budget(kSmallBudget);
    ParagraphCache& cache = ParagraphCache::shared();
    const Edit edit{"meshes", {}, {}};
    const QString text = QStringLiteral("The quick brown fox\njumps over the lazy dog");
    TextGeometry last;
    for (int i = 0; i < 24; ++i) {
        TextShape shape = shapeOf(edit, text);
        // Depths 0.10 to 0.56. The byte count is checked after every build, not only at the end.
        shape.extrusion = 0.1 + 0.02 * i;
        last = buildTextGeometry(shape);
        ASSERT_FALSE(last.empty());
        EXPECT_LE(cache.meshByteSize(), kSmallBudget) << "after depth " << shape.extrusion;
    }
    EXPECT_GT(cache.meshByteSize(), 0u) << "the newest paragraphs are kept";
    // What the cache kept still builds the text as it was.
    TextShape shape = shapeOf(edit, text);
    // The same depth as the last loop pass (0.1 + 0.02 × 23 = 0.56), so this build can reuse what
    // the cache kept.
    shape.extrusion = 0.1 + 0.02 * 23;
    EXPECT_EQ(differences(buildTextGeometry(shape), last), "");
}

// Each mesh counts once however many paragraphs and keys hold it, and leaves the count with the
// last of them.
TEST(EditedText, CacheCountsEachMeshOnce)
{
    const MeshBudget budget(std::size_t{1} << 20);
    ParagraphCache& cache = ParagraphCache::shared();
    // Made-up meshes whose byte size grows with their vertex count. Each has one triangle, enough
    // to count as a mesh.
    const auto meshOf = [](std::size_t vertices) {
        GlyphMesh mesh;
        mesh.mesh.vertices.resize(vertices);
        mesh.mesh.indices = {0, 1, 2};
        return std::make_shared<const GlyphMesh>(std::move(mesh));
    };
    const GlyphMeshPtr shared = meshOf(1000);
    const GlyphMeshPtr own = meshOf(2000);
    const auto paragraphOf = [](std::vector<GlyphMeshPtr> meshes) {
        auto paragraph = std::make_shared<PlacedParagraph>();
        paragraph->lines.emplace_back();
        for (GlyphMeshPtr& mesh : meshes)
            paragraph->lines.back().placements.push_back({std::move(mesh), 0.0, 0.0, 0, 1, nullptr, {}});
        paragraph->placementCount = paragraph->lines.back().placements.size();
        // Fills meshBytes, which the expectation below shows counting the repeated shared mesh
        // once.
        paragraph->noteMeshes();
        return paragraph;
    };
    const auto first = paragraphOf({shared, shared, own});
    EXPECT_EQ(first->meshBytes, shared->byteSize() + own->byteSize());
    cache.insert(QStringLiteral("first"), first);
    // The same paragraph under a second key adds no bytes.
    cache.insert(QStringLiteral("first@0"), first);  // one paragraph under two keys
    EXPECT_EQ(cache.meshByteSize(), first->meshBytes);
    // This paragraph holds only shared, which is already counted.
    cache.insert(QStringLiteral("second"), paragraphOf({shared}));
    EXPECT_EQ(cache.meshByteSize(), first->meshBytes);
    // The paragraph that held own is no longer under "first", but "first@0" still holds it, so the
    // count is unchanged.
    cache.insert(QStringLiteral("first"), paragraphOf({shared}));  // replaced: "first@0" still holds own
    EXPECT_EQ(cache.meshByteSize(), first->meshBytes);
    cache.insert(QStringLiteral("first@0"), paragraphOf({shared}));
    // Only shared is held now; own has left the count with the last key holding it.
    EXPECT_EQ(cache.meshByteSize(), shared->byteSize());
    cache.clear();
    EXPECT_EQ(cache.meshByteSize(), 0u);
}

// A paragraph too large for the cache is built all the same, alone (its placements handed over
// whole) and after another paragraph.
TEST(EditedText, ParagraphTooLargeToKeep)
{
    const Edit edit{"large", {}, {}};
    QString large;
    // About 90000 characters with no line break: one paragraph, more than a quarter of the
    // placement budget.
    while (large.size() < 90000)
        large += QStringLiteral("Wavy AVATAR boxes, quick brown fox. ");
    // Built alone and after a short paragraph, each compared with the whole-text assembly.
    for (const QString& text : {large, QStringLiteral("first\n") + large}) {
        const TextShape shape = shapeOf(edit, text);
        const TextGeometry built = buildTextGeometry(shape);
        ASSERT_GT(built.placements.size(), ParagraphCache::kPlacementBudget / 4);
        EXPECT_EQ(differences(built, wholeTextAssembly(shape)), "");
    }
}

}  // namespace
}  // namespace morvex::test
