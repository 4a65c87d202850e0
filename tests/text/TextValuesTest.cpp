// The public values of Morvex::Text as a program holds them: one pointer each, so that fields
// can be added without breaking programs built against the library; copies that share until
// one is written; equality field by field; the documented defaults; and values refused by
// name and value when they are used.

#include <morvex/Text.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>

namespace {

using morvex::TextDescription;
using morvex::TextError;
using morvex::TextFileOptions;
using morvex::TextMeshData;

// These checks stop the build if any of the three values grows past one pointer. A field added
// directly to the class, rather than behind its pointer, is therefore caught at compile time.
static_assert(sizeof(TextDescription) == sizeof(void*));
static_assert(sizeof(TextFileOptions) == sizeof(void*));
static_assert(sizeof(TextMeshData) == sizeof(void*));

TEST(TextValues, DefaultsAreTheDocumentedOnes)
{
    // Doubles are compared with exact equality here, so each default must be stored exactly as the
    // literal written in its expectation.
    const TextDescription d;
    EXPECT_TRUE(d.text().isEmpty());
    EXPECT_EQ(d.extrusion(), 0.3);
    EXPECT_EQ(d.bevelSize(), 0.0);
    EXPECT_EQ(d.bevelDepth(), 0.0);
    EXPECT_EQ(d.bevelSegments(), 1);
    EXPECT_EQ(d.quality(), 5);
    EXPECT_EQ(d.alignment(), Qt::AlignLeft);
    EXPECT_EQ(d.lineSpacing(), 1.0);
    EXPECT_EQ(d.letterSpacing(), 0.0);
    EXPECT_EQ(d.wrapWidth(), 0.0);
    EXPECT_EQ(d.smoothAngle(), 35.0);
    EXPECT_FALSE(d.monochrome());
    EXPECT_EQ(d.colorPalette(), 0);

    const TextFileOptions o;
    EXPECT_EQ(o.capHeightMm(), 10.0);
    EXPECT_EQ(o.faceColor(), QColor(0xe0, 0xe0, 0xe0));
    EXPECT_EQ(o.sideColor(), QColor(0x80, 0x80, 0x80));
    EXPECT_TRUE(o.overwrite());

    const TextMeshData m;
    EXPECT_TRUE(m.isEmpty());
    EXPECT_EQ(m.vertexCount(), 0u);
    // An empty mesh reports an inverted box, with the minimum above the maximum. A box of all
    // zeros would fail this check.
    EXPECT_GT(m.boundsMin().x(), m.boundsMax().x()) << "an empty mesh has an empty box";
}

// Each field on its own: a change makes the description differ, a copy taken before keeps the
// old value, and setting the old value back makes the two equal again.
TEST(TextValues, DescriptionCopiesAreIndependentAndCompareFieldByField)
{
    const std::pair<const char*, std::function<void(TextDescription&)>> changes[] = {
        {"text", [](TextDescription& d) { d.setText(QStringLiteral("x")); }},
        {"font", [](TextDescription& d) { d.setFont(QFont(QStringLiteral("Lato"), 12, QFont::Bold)); }},
        {"extrusion", [](TextDescription& d) { d.setExtrusion(0.5); }},
        {"bevelSize", [](TextDescription& d) { d.setBevelSize(0.02); }},
        {"bevelDepth", [](TextDescription& d) { d.setBevelDepth(0.02); }},
        {"bevelSegments", [](TextDescription& d) { d.setBevelSegments(3); }},
        {"quality", [](TextDescription& d) { d.setQuality(9); }},
        {"alignment", [](TextDescription& d) { d.setAlignment(Qt::AlignRight); }},
        {"lineSpacing", [](TextDescription& d) { d.setLineSpacing(1.5); }},
        {"letterSpacing", [](TextDescription& d) { d.setLetterSpacing(0.1); }},
        {"wrapWidth", [](TextDescription& d) { d.setWrapWidth(4); }},
        {"smoothAngle", [](TextDescription& d) { d.setSmoothAngle(10); }},
        {"monochrome", [](TextDescription& d) { d.setMonochrome(true); }},
        {"colorPalette", [](TextDescription& d) { d.setColorPalette(2); }},
    };
    for (const auto& [field, change] : changes) {
        SCOPED_TRACE(field);
        // A fresh value for each row keeps earlier rows' changes out. Its text "Same" makes the
        // "text" row's change to "x" a real difference.
        TextDescription a;
        a.setText(QStringLiteral("Same"));
        const TextDescription before = a;
        TextDescription b = a;
        EXPECT_EQ(a, b);
        change(b);
        EXPECT_NE(a, b);
        // `before` was copied ahead of `b`, so this shows that writing `b` detached it instead of
        // writing the data it shared with `a`.
        EXPECT_EQ(a, before) << "writing a copy left the original alone";
        change(a);
        // Now `a` and `b` hold separate data yet compare equal. This shows equality looks at field
        // values, not at whether the pointer is shared.
        EXPECT_EQ(a, b);
        EXPECT_NE(a, before);
    }
}

TEST(TextValues, MovedFromValuesStayUsable)
{
    TextDescription a;
    a.setText(QStringLiteral("moved"));
    TextDescription b = std::move(a);
    EXPECT_EQ(b.text(), QStringLiteral("moved"));
    a.setExtrusion(0.5); // a moved-from value takes writes and reads like any other
    EXPECT_EQ(a.extrusion(), 0.5);
    TextDescription c;
    c = std::move(b);
    EXPECT_EQ(c.text(), QStringLiteral("moved"));
    // After a move-assignment the source's contents are not pinned down, so both an empty text and
    // the old text are accepted.
    EXPECT_TRUE(b.text().isEmpty() || b.text() == QStringLiteral("moved"));
    // `swap` exchanges the contents, which brings "moved" back into `b` from `c`.
    b.swap(c);
    EXPECT_EQ(b.text(), QStringLiteral("moved"));

    TextFileOptions o;
    o.setCapHeightMm(20);
    TextFileOptions p = o;
    p.setOverwrite(false);
    EXPECT_TRUE(o.overwrite());
    EXPECT_NE(o, p);
    p.setOverwrite(true);
    // `p` has written its own data by now. Equality returning after `overwrite` is set back shows
    // that options also compare by value.
    EXPECT_EQ(o, p);
    p.setFaceColor(Qt::red);
    EXPECT_NE(o, p);
}

// The mesh a solid keeps is handed out as it is; a copy written to is the program's own and
// leaves the solid's untouched.
TEST(TextValues, MeshCopiesDetachOnWrite)
{
    TextDescription d;
    d.setText(QStringLiteral("Mesh"));
    d.setFont(QFont(QStringLiteral("DejaVu Sans")));
    const morvex::TextSolid solid = morvex::buildText(d);
    const TextMeshData& kept = solid.mesh();
    ASSERT_FALSE(kept.isEmpty());
    // Both calls return the same address, so `mesh()` hands out a reference to the mesh the solid
    // keeps rather than a new copy.
    EXPECT_EQ(&kept, &solid.mesh());
    TextMeshData copy = kept;
    EXPECT_EQ(copy, kept);
    EXPECT_EQ(copy.positions().data(), kept.positions().data()) << "a copy shares the arrays until written";

    const std::size_t triangles = kept.triangleCount();
    std::vector<std::uint32_t> fewer(copy.indices().begin(), copy.indices().begin() + 3);
    copy.setIndices(std::move(fewer));
    EXPECT_EQ(copy.triangleCount(), 1u);
    // The solid's mesh keeps its old triangle count, so `setIndices` wrote only to the detached
    // copy.
    EXPECT_EQ(solid.mesh().triangleCount(), triangles);
    EXPECT_NE(copy, kept);
    // Positions still compare equal although the index arrays now differ.
    EXPECT_EQ(copy.positions(), kept.positions()) << "the rest is as it was";

    // Two builds of one description make equal meshes.
    EXPECT_EQ(morvex::buildText(d).mesh(), kept);
}

// A refused value names the field and the value it was given.
TEST(TextValues, RefusedValuesNameFieldAndValue)
{
    // `value` is the text the error message must contain. It is written the way the library prints
    // it; for example, the alignment is in hex.
    struct Row {
        const char* field;
        const char* value;
        std::function<void(TextDescription&)> change;
    };
    const Row rows[] = {
        {"extrusion", "0.005", [](TextDescription& d) { d.setExtrusion(0.005); }},
        {"extrusion", "11", [](TextDescription& d) { d.setExtrusion(11); }},
        {"bevelDepth", "1.5", [](TextDescription& d) { d.setBevelDepth(1.5); }},
        {"bevelSegments", "0", [](TextDescription& d) { d.setBevelSegments(0); }},
        {"quality", "11", [](TextDescription& d) { d.setQuality(11); }},
        {"lineSpacing", "0.05", [](TextDescription& d) { d.setLineSpacing(0.05); }},
        {"letterSpacing", "-2", [](TextDescription& d) { d.setLetterSpacing(-2); }},
        {"wrapWidth", "200000", [](TextDescription& d) { d.setWrapWidth(200000); }},
        {"smoothAngle", "-1", [](TextDescription& d) { d.setSmoothAngle(-1); }},
        {"colorPalette", "-1", [](TextDescription& d) { d.setColorPalette(-1); }},
        {"colorPalette", "65536", [](TextDescription& d) { d.setColorPalette(65536); }},
        {"alignment", "0x80", [](TextDescription& d) { d.setAlignment(Qt::AlignVCenter); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.field) + " " + row.value);
        TextDescription d;
        d.setText(QStringLiteral("x"));
        // Only `buildText` is inside the try block, so each setter must take the bad value without
        // throwing. Any exception from a setter would end the test.
        row.change(d);
        try {
            morvex::buildText(d);
            ADD_FAILURE() << "taken";
        } catch (const TextError& e) {
            const std::string message = e.what();
            // The message must name the field with its class prefix, e.g.
            // "TextDescription::quality", and contain the value exactly as the row writes it.
            EXPECT_NE(message.find(std::string("TextDescription::") + row.field), std::string::npos) << message;
            EXPECT_NE(message.find(row.value), std::string::npos) << message;
        }
    }

    // The range's ends are taken.
    TextDescription edges;
    edges.setText(QStringLiteral("x"));
    // Together with the 0.005 refused above, this shows the lower end of the extrusion range is
    // inclusive.
    edges.setExtrusion(0.01);
    edges.setLineSpacing(10);
    EXPECT_NO_THROW(morvex::buildText(edges));

    // QTemporaryDir deletes the directory and its contents when it goes out of scope.
    QTemporaryDir dir;
    TextDescription d;
    d.setText(QStringLiteral("H"));
    const morvex::TextSolid solid = morvex::buildText(d);
    // Zero, a negative value, NaN and infinity must each be refused by `save`, not by
    // `setCapHeightMm`.
    for (const double mm : {0.0, -3.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(mm);
        TextFileOptions options;
        options.setCapHeightMm(mm);
        const QString path = dir.filePath(QStringLiteral("h.stl"));
        try {
            solid.save(path, options);
            ADD_FAILURE() << "taken";
        } catch (const TextError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("capHeightMm"), std::string::npos) << message;
            // The value must appear in Qt's default number formatting, e.g. "0" for zero, "-3" for
            // -3.0, and "nan" and "inf" for the last two.
            EXPECT_NE(message.find(QString::number(mm).toStdString()), std::string::npos) << message;
        }
        // A refused save must not create the file at all.
        EXPECT_FALSE(QFile::exists(path));
    }
}

} // namespace
