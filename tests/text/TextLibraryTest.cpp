// Morvex::Text through its public header alone: closed, outward meshes for a table of texts
// and options, per-character ranges that tile the mesh, background builds equal to direct
// ones, cancelling, several threads at once, picking, saving and refused values.

#include <morvex/Text.h>

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace {

using morvex::TextDescription;
using morvex::TextError;
using morvex::TextMeshData;

// Every case starts from this: the text, with its font asked for by family alone and every other
// option left at TextDescription's defaults.
TextDescription describe(const QString& text, const QString& family = QStringLiteral("DejaVu Sans"))
{
    TextDescription d;
    d.setText(text);
    d.setFont(QFont(family));
    return d;
}

// Whether every edge of the mesh, once equal positions are welded, is used once in each
// direction (closed, 2-manifold and consistently wound), and the signed volume it encloses.
struct Solidity {
    // True only when every welded directed edge occurs exactly once and its reverse also occurs
    // exactly once.
    bool closed = false;
    // The sum over triangles of the signed volume of the tetrahedron each one makes with the
    // origin; it is positive for a closed mesh wound so that it faces outward.
    double volume = 0.0;
};

Solidity solidity(const TextMeshData& m)
{
    // Maps each distinct position to a small id, so vertices repeated to carry separate normals
    // count as one corner.
    std::map<std::array<float, 3>, std::uint32_t> welded;
    std::vector<std::uint32_t> id(m.vertexCount());
    for (std::size_t v = 0; v < m.vertexCount(); ++v) {
        const std::array<float, 3> p{m.positions()[3 * v], m.positions()[3 * v + 1], m.positions()[3 * v + 2]};
        // emplace leaves an existing entry alone and returns it, so a repeated position keeps its
        // first id; a new position gets the map's size before insertion, giving ids 0, 1, 2 in
        // order.
        id[v] = welded.emplace(p, static_cast<std::uint32_t>(welded.size())).first->second;
    }
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> directed;
    Solidity s;
    // Steps one whole triangle at a time; one or two trailing indices that make no triangle are
    // skipped.
    for (std::size_t t = 0; t + 2 < m.indices().size(); t += 3) {
        const std::uint32_t c[3] = {m.indices()[t], m.indices()[t + 1], m.indices()[t + 2]};
        for (int k = 0; k < 3; ++k)
            ++directed[{id[c[k]], id[c[(k + 1) % 3]]}];
        const float* a = &m.positions()[3 * c[0]];
        const float* b = &m.positions()[3 * c[1]];
        const float* d = &m.positions()[3 * c[2]];
        // The determinant of the three corners divided by six: for corners (1,0,0), (0,1,0) and
        // (0,0,1) it is 1/6.
        s.volume += (double(a[0]) * (double(b[1]) * d[2] - double(b[2]) * d[1]) -
                     double(a[1]) * (double(b[0]) * d[2] - double(b[2]) * d[0]) +
                     double(a[2]) * (double(b[0]) * d[1] - double(b[1]) * d[0])) / 6.0;
    }
    // An empty mesh counts as not closed, and so does any direction used twice, as with a doubled
    // triangle.
    s.closed = !directed.empty() && std::all_of(directed.begin(), directed.end(), [&](const auto& e) {
        const auto reverse = directed.find({e.first.second, e.first.first});
        return e.second == 1 && reverse != directed.end() && reverse->second == 1;
    });
    return s;
}

// The characters' ranges tile the face range and the side range, each triangle once.
void expectCharactersTile(const TextMeshData& m)
{
    // Non-empty face and side ranges as (first index, index count), gathered into one list so they
    // can be sorted and checked for gaps together.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    for (const morvex::CharacterMesh& c : m.characters()) {
        if (c.faces.count)
            ranges.emplace_back(c.faces.first, c.faces.count);
        if (c.sides.count)
            ranges.emplace_back(c.sides.first, c.sides.count);
        EXPECT_GE(c.faces.first, m.faces().first);
        EXPECT_LE(c.faces.first + c.faces.count, m.faces().first + m.faces().count);
        EXPECT_GE(c.sides.first, m.sides().first);
        EXPECT_LE(c.sides.first + c.sides.count, m.sides().first + m.sides().count);
    }
    // Each character's box, and the mesh's, is the box of its own triangles' corners.
    QVector3D allMin(INFINITY, INFINITY, INFINITY);
    QVector3D allMax(-INFINITY, -INFINITY, -INFINITY);
    for (const morvex::CharacterMesh& c : m.characters()) {
        // This box is built only from the corners this character's indices reach, and is compared
        // exactly with the box the mesh reports.
        QVector3D lo(INFINITY, INFINITY, INFINITY);
        QVector3D hi(-INFINITY, -INFINITY, -INFINITY);
        for (const morvex::IndexRange& r : {c.faces, c.sides})
            for (std::uint32_t i = r.first; i < r.first + r.count; ++i) {
                const QVector3D p(m.positions()[3 * m.indices()[i]], m.positions()[3 * m.indices()[i] + 1],
                                  m.positions()[3 * m.indices()[i] + 2]);
                for (int k = 0; k < 3; ++k) {
                    lo[k] = std::min(lo[k], p[k]);
                    hi[k] = std::max(hi[k], p[k]);
                }
            }
        // With no triangles, lo and hi stay infinite, so only the reported box's emptiness is
        // checked and the character stays out of the overall box.
        if (c.faces.count + c.sides.count == 0) {
            EXPECT_GT(c.boundsMin.x(), c.boundsMax.x()) << "a character that draws nothing has an empty box";
            continue;
        }
        EXPECT_EQ(c.boundsMin, lo);
        EXPECT_EQ(c.boundsMax, hi);
        for (int k = 0; k < 3; ++k) {
            allMin[k] = std::min(allMin[k], lo[k]);
            allMax[k] = std::max(allMax[k], hi[k]);
        }
    }
    // An empty mesh's overall box is left unchecked, since allMin and allMax would still be
    // infinite.
    if (!m.indices().empty()) {
        EXPECT_EQ(m.boundsMin(), allMin);
        EXPECT_EQ(m.boundsMax(), allMax);
    }
    // Sorted by first index, each range must start where the one before it ended: (0,6), (6,12)
    // and (18,3) end at 21, which must equal the index count.
    std::sort(ranges.begin(), ranges.end());
    std::uint32_t at = 0;
    for (const auto& [first, count] : ranges) {
        EXPECT_EQ(first, at) << "a gap or an overlap among the characters' ranges";
        at = first + count;
    }
    EXPECT_EQ(at, m.indices().size());
    // Faces and sides together must account for every index.
    EXPECT_EQ(m.faces().count + m.sides().count, m.indices().size());
}

// A named description for the parameterised tests; the name becomes the test's suffix.
struct Case {
    const char* name;
    TextDescription description;
};

// One case per feature: a plain word, a black bevelled face, centred lines with spacing, wrapping,
// combining marks with ligatures and Arabic, and underlined descenders.
std::vector<Case> cases()
{
    std::vector<Case> all;
    all.push_back({"word", describe(QStringLiteral("Morvex"))});
    TextDescription bevelled = describe(QStringLiteral("Bevel 8&g"), QStringLiteral("Lato"));
    QFont black = bevelled.font();
    black.setWeight(QFont::Black);
    bevelled.setFont(black);
    bevelled.setBevelSize(0.02);
    bevelled.setBevelDepth(0.02);
    bevelled.setBevelSegments(3);
    all.push_back({"bevelled", bevelled});
    TextDescription lines = describe(QStringLiteral("Two\nlines, centred"));
    lines.setAlignment(Qt::AlignHCenter);
    lines.setLineSpacing(1.5);
    lines.setLetterSpacing(0.1);
    all.push_back({"lines", lines});
    TextDescription wrapped = describe(QStringLiteral("words that wrap at a narrow width"));
    wrapped.setWrapWidth(4.0);
    wrapped.setQuality(8);
    all.push_back({"wrapped", wrapped});
    // Marks, ligatures and overlapping glyphs merge into one solid: their triangles are still
    // shared out among the characters.
    all.push_back({"marks", describe(QStringLiteral("e\u0301\u0302 fi ffl \u0645\u0631\u062D\u0628\u0627"))});
    TextDescription underlined = describe(QStringLiteral("gjpqy"));
    QFont underline = underlined.font();
    underline.setUnderline(true);
    underlined.setFont(underline);
    all.push_back({"underlined", underlined});
    return all;
}

class TextLibrary : public ::testing::TestWithParam<Case> {};

TEST_P(TextLibrary, MeshIsClosedOutwardAndTiledByCharacters)
{
    const TextDescription& d = GetParam().description;
    const morvex::TextSolid solid = morvex::buildText(d);
    ASSERT_FALSE(solid.isEmpty());
    EXPECT_FALSE(solid.faceName().isEmpty());
    const TextMeshData& m = solid.mesh();
    // There is one character entry per UTF-16 unit of the text, spaces and combining marks
    // included.
    ASSERT_EQ(m.characters().size(), static_cast<std::size_t>(d.text().size()));
    EXPECT_EQ(m.positions().size(), m.normals().size());
    const Solidity s = solidity(m);
    EXPECT_TRUE(s.closed);
    EXPECT_GT(s.volume, 0.0) << "outward";
    expectCharactersTile(m);
    // The solid is centred in depth: its front and its back both lie half the extrusion away from
    // z = 0.
    for (float z : {m.boundsMin().z(), m.boundsMax().z()})
        EXPECT_NEAR(std::abs(z), d.extrusion() / 2, 1e-4);

    // The glyph meshes and their instances make the same triangles.
    const std::vector<TextMeshData> glyphs = solid.glyphMeshes();
    // Counting per instance rather than per distinct glyph mesh means that a glyph used twice
    // counts twice.
    std::size_t triangles = 0;
    for (const morvex::GlyphInstance& i : solid.glyphInstances()) {
        ASSERT_LT(i.mesh, glyphs.size());
        triangles += glyphs[i.mesh].triangleCount();
    }
    EXPECT_EQ(triangles, m.triangleCount());
}

TEST_P(TextLibrary, BackgroundBuildEqualsDirectOne)
{
    const TextDescription& d = GetParam().description;
    QFuture<morvex::TextSolid> future = morvex::buildTextAsync(d);
    future.waitForFinished();
    ASSERT_EQ(future.resultCount(), 1);
    const morvex::TextSolid background = future.result();
    const morvex::TextSolid direct = morvex::buildText(d);
    const TextMeshData& a = background.mesh();
    const TextMeshData& b = direct.mesh();
    // These are exact comparisons, element by element, so the background path must not differ even
    // by rounding.
    EXPECT_EQ(a.indices(), b.indices());
    EXPECT_EQ(a.positions(), b.positions());
    EXPECT_EQ(a.normals(), b.normals());
}

// Each instantiation is named after its case, for example
// Texts/TextLibrary.BackgroundBuildEqualsDirectOne/word.
INSTANTIATE_TEST_SUITE_P(Texts, TextLibrary, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextLibraryThreads, TwoThreadsBuildingAtOnceAgree)
{
    // Accented Latin and CJK characters, with a small bevel.
    TextDescription d = describe(QStringLiteral("Threads \u00e9\u00e8 \u4e2d\u6587 agree"));
    d.setBevelSize(0.01);
    d.setBevelDepth(0.01);
    // Qt threads, whose end Qt sees: the library drops a thread's font caches when it ends.
    TextMeshData results[2];
    std::unique_ptr<QThread> threads[2];
    for (int i = 0; i < 2; ++i) {
        // Each thread writes only its own slot of results; d and results are captured by reference
        // and stay alive because both threads are waited for below.
        threads[i].reset(QThread::create([&, i] { results[i] = morvex::buildText(d).mesh(); }));
        threads[i]->start();
    }
    for (auto& t : threads)
        t->wait();
    EXPECT_FALSE(results[0].indices().empty());
    EXPECT_EQ(results[0].indices(), results[1].indices());
    EXPECT_EQ(results[0].positions(), results[1].positions());
}

TEST(TextLibraryThreads, CancellingEndsTheBuildCleanly)
{
    // 4000 numbered words, about 45,000 characters, built at quality 9 so the build runs long
    // enough to be cancelled partway.
    QString text;
    for (int i = 0; i < 4000; ++i)
        text += QStringLiteral("cancel %1 ").arg(i);
    TextDescription d = describe(text);
    d.setQuality(9);
    // Cancelled before it starts, and while it runs (the application's event loop turning, as
    // in a program).
    for (int wait : {0, 30}) {
        QFuture<morvex::TextSolid> future = morvex::buildTextAsync(d);
        if (wait)
            QThread::msleep(wait);
        future.cancel();
        // Processes events in slices of at most 5 ms until the future reports that it has
        // finished, as a program's event loop would.
        while (!future.isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_TRUE(future.isCanceled());
        // A cancelled build gives no result at all, not a partial solid.
        EXPECT_EQ(future.resultCount(), 0);
    }
    // Nothing of the cancelled build lingers in the way of the next one.
    EXPECT_FALSE(morvex::buildText(describe(QStringLiteral("after"))).isEmpty());
}

TEST(TextLibraryPicking, RayThroughALetterGivesItsIndex)
{
    const morvex::TextSolid solid = morvex::buildText(describe(QStringLiteral("I O")));
    const TextMeshData& m = solid.mesh();
    for (int index : {0, 2}) {
        const morvex::CharacterMesh& c = m.characters()[index];
        // Index 1 is the space, so only the two letters are probed.
        ASSERT_LT(c.boundsMin.x(), c.boundsMax.x());
        // "I" is solid in its middle; the "O" is hit on its left stroke.
        const float x = index == 0 ? (c.boundsMin.x() + c.boundsMax.x()) / 2 : c.boundsMin.x() + 0.03f;
        const float y = (c.boundsMin.y() + c.boundsMax.y()) / 2;
        // The ray starts in front of the text at z = 5 and points into it along -z.
        EXPECT_EQ(solid.characterAt({x, y, 5.0f}, {0, 0, -1}), index);
    }
    EXPECT_EQ(solid.characterAt({-50, 0, 5}, {0, 0, -1}), -1) << "misses the text";
    // A zero direction, a NaN origin and an empty solid each give -1, just as a miss does.
    EXPECT_EQ(solid.characterAt({0, 0, 5}, {0, 0, 0}), -1) << "no direction";
    EXPECT_EQ(solid.characterAt({NAN, 0, 5}, {0, 0, -1}), -1);
    EXPECT_EQ(morvex::TextSolid().characterAt({0, 0, 5}, {0, 0, -1}), -1);
}

TEST(TextLibraryFiles, SavesWhatTheExtensionNamesAndNothingHalfWay)
{
    QTemporaryDir dir;
    const morvex::TextSolid solid = morvex::buildText(describe(QStringLiteral("File")));
    const QString stl = dir.filePath(QStringLiteral("file.stl"));
    EXPECT_EQ(solid.save(stl), QStringList{stl});
    QFile file(stl);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // A binary STL starts with an 80-byte header followed by a 4-byte triangle count.
    ASSERT_GE(bytes.size(), 84);
    std::uint32_t count = 0;
    std::memcpy(&count, bytes.constData() + 80, 4);
    EXPECT_EQ(count, solid.mesh().triangleCount());
    // Each triangle record is 50 bytes: twelve 4-byte floats (a normal and three corners) followed
    // by a 2-byte attribute, so 100 triangles make 5084 bytes.
    EXPECT_EQ(bytes.size(), 84 + 50 * static_cast<qint64>(count));

    const QString obj = dir.filePath(QStringLiteral("file.obj"));
    // Saving as OBJ returns two paths: the .obj file and its material file.
    EXPECT_EQ(solid.save(obj).size(), 2) << "with its .mtl";

    morvex::TextFileOptions keep;
    keep.setOverwrite(false);
    // Refusing to overwrite, an unknown extension, a missing folder and an empty solid each throw
    // TextError, and the refused .png is never written.
    EXPECT_THROW(solid.save(stl, keep), TextError);
    EXPECT_THROW(solid.save(dir.filePath(QStringLiteral("file.png"))), TextError);
    EXPECT_THROW(solid.save(dir.filePath(QStringLiteral("missing/file.stl"))), TextError);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("file.png"))));
    EXPECT_THROW(morvex::TextSolid().save(stl), TextError);
}

TEST(TextLibraryErrors, RefusedValuesAreNamed)
{
    // The field name expected in the error message, and a change that puts that field out of
    // range.
    struct Refused {
        const char* field;
        void (*change)(TextDescription&);
    };
    // Each entry breaks one limit: a NaN extrusion or one of 11, a bevel of 2, 17 segments,
    // quality 0, conflicting or justified alignment, zero line spacing, infinite letter spacing, a
    // negative wrap, an angle of 181 and a text one character over 2×1024×1024.
    const Refused refused[] = {
        {"extrusion", [](TextDescription& d) { d.setExtrusion(std::nan("")); }},
        {"extrusion", [](TextDescription& d) { d.setExtrusion(11); }},
        {"bevelSize", [](TextDescription& d) { d.setBevelSize(2); }},
        {"bevelSegments", [](TextDescription& d) { d.setBevelSegments(17); }},
        {"quality", [](TextDescription& d) { d.setQuality(0); }},
        {"alignment", [](TextDescription& d) { d.setAlignment(Qt::AlignLeft | Qt::AlignRight); }},
        {"alignment", [](TextDescription& d) { d.setAlignment(Qt::AlignJustify); }},
        {"lineSpacing", [](TextDescription& d) { d.setLineSpacing(0); }},
        {"letterSpacing", [](TextDescription& d) { d.setLetterSpacing(INFINITY); }},
        {"wrapWidth", [](TextDescription& d) { d.setWrapWidth(-1); }},
        {"smoothAngle", [](TextDescription& d) { d.setSmoothAngle(181); }},
        {"text", [](TextDescription& d) { d.setText(QString(2 * 1024 * 1024 + 1, QLatin1Char('x'))); }},
    };
    for (const Refused& r : refused) {
        TextDescription d = describe(QStringLiteral("x"));
        r.change(d);
        try {
            morvex::buildText(d);
            ADD_FAILURE() << r.field << " was taken";
        } catch (const TextError& e) {
            // The message must name the refused field.
            EXPECT_NE(std::string(e.what()).find(r.field), std::string::npos) << e.what();
        }
        // The background build reports the same error through its future.
        QFuture<morvex::TextSolid> future = morvex::buildTextAsync(d);
        // The test expects waitForFinished to rethrow the error that the background build stored.
        EXPECT_THROW(future.waitForFinished(), TextError) << r.field;
    }
}

TEST(TextLibraryErrors, EmptyTextIsAnEmptySolid)
{
    // No text, spaces only and newlines only all count as empty.
    for (const QString& text : {QString(), QStringLiteral("   "), QStringLiteral("\n\n")}) {
        const morvex::TextSolid solid = morvex::buildText(describe(text));
        EXPECT_TRUE(solid.isEmpty());
        EXPECT_TRUE(solid.mesh().indices().empty());
        // Even with no triangles, each character keeps an entry: 0, 3 and 2 here.
        EXPECT_EQ(solid.mesh().characters().size(), static_cast<std::size_t>(text.size()));
    }
}

} // namespace
