// Colour glyphs in files: every format writes their layers in the palette's colours, read back by
// independent readers (lib3mf, assimp): a body per colour in 3MF, a material per colour in glTF
// and OBJ, an STL per colour with --split.

#include "ExportTestSupport.h"
#include "ThreeMfReadBack.h"
#include "support/ColourFonts.h"

#include "export/TextExport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace morvex {
namespace {

using test::ColourFont;

TextShape colourShape(const QString& text)
{
    TextShape shape;
    shape.font.family = test::colourFontFamily(ColourFont::Layers);
    shape.text = text;
    shape.alignment = TextAlignment::Left;
    return shape;
}

QColor colour(QRgb rgba)
{
    return QColor::fromRgba(rgba);
}

double linear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Whether (x, y) lies inside the triangle, edges included.
bool inTriangle(const QVector3D& a, const QVector3D& b, const QVector3D& c, float x, float y)
{
    const auto side = [x, y](const QVector3D& p, const QVector3D& q) {
        return (q.x() - p.x()) * (y - p.y()) - (q.y() - p.y()) * (x - p.x());
    };
    const float d1 = side(a, b), d2 = side(b, c), d3 = side(c, a);
    return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
}

// Whether a point strictly inside the body's front cap (its top, flat at the highest z).
bool frontCapCovers(const TextMesh& mesh, float x, float y)
{
    float top = -1e30f;
    for (const MeshVertex& v : mesh.vertices)
        top = std::max(top, v.position.z());
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const QVector3D& a = mesh.vertices[mesh.indices[t]].position;
        const QVector3D& b = mesh.vertices[mesh.indices[t + 1]].position;
        const QVector3D& c = mesh.vertices[mesh.indices[t + 2]].position;
        if (std::abs(a.z() - top) > 1e-4f || std::abs(b.z() - top) > 1e-4f || std::abs(c.z() - top) > 1e-4f)
            continue;
        if (inTriangle(a, b, c, x, y))
            return true;
    }
    return false;
}

// The two overlapping layers of a colour glyph as 3MF: two closed bodies in the palette's two
// colours, in one object, whose cross-sections do not overlap anywhere; the text's other
// letters a body of their own in the face colour.
TEST(ColourExport, ThreeMfHasAClosedBodyPerColourWithoutOverlap)
{
    QTemporaryDir dir;
    TextExportOptions options;
    options.format = ExportFormat::ThreeMf;
    options.faceColor = QColor(0x20, 0x60, 0x20);
    const QString path = dir.filePath(QStringLiteral("colour.3mf"));
    const TextExportResult result = exportText(colourShape(QStringLiteral("A") + test::kOverlapGlyph), options, path);
    EXPECT_EQ(result.bodies, (QStringList{QStringLiteral("text"), QStringLiteral("colour-ff0000"),
                                          QStringLiteral("colour-0000ff")}));

    const test::ThreeMf file = test::readThreeMf(path);
    ASSERT_TRUE(file.read) << file.error.toStdString();
    EXPECT_EQ(file.meshObjects, 1) << "one object, so the parts move together";
    ASSERT_EQ(file.bodies.size(), 3u);
    std::map<QString, const test::ThreeMfBody*> byName;
    for (const test::ThreeMfBody& body : file.bodies) {
        byName[body.name] = &body;
        EXPECT_TRUE(body.manifoldAndOriented) << body.name.toStdString();
        std::vector<QVector3D> corners;
        for (const std::uint32_t i : body.mesh.indices)
            corners.push_back(body.mesh.vertices[i].position);
        EXPECT_TRUE(test::isWatertight(corners)) << body.name.toStdString();
    }
    ASSERT_TRUE(byName.count(QStringLiteral("colour-ff0000")) && byName.count(QStringLiteral("colour-0000ff")));
    EXPECT_EQ(byName[QStringLiteral("colour-ff0000")]->colour.rgb(), colour(test::kColourPalettes[0][0]).rgb());
    EXPECT_EQ(byName[QStringLiteral("colour-0000ff")]->colour.rgb(), colour(test::kColourPalettes[0][1]).rgb());
    EXPECT_EQ(byName[QStringLiteral("text")]->colour.rgb(), options.faceColor.rgb());
    // Each body on its own extruder in the slicer's settings.
    EXPECT_TRUE(file.prusaConfig.contains("colour-ff0000") && file.prusaConfig.contains("colour-0000ff"));

    // Across the glyph, every point is under the front cap of one layer at most, and both show.
    const TextMesh& red = byName[QStringLiteral("colour-ff0000")]->mesh;
    const TextMesh& blue = byName[QStringLiteral("colour-0000ff")]->mesh;
    PointBounds box;
    for (const TextMesh* m : {&red, &blue})
        for (const MeshVertex& v : m->vertices)
            box.add(v.position);
    int redOnly = 0, blueOnly = 0, both = 0;
    constexpr int kSteps = 120;
    for (int i = 0; i < kSteps; ++i) {
        for (int j = 0; j < kSteps; ++j) {
            // Off the grid of the glyphs' corners, so no sample lies on a shared edge.
            const float x = box.min.x() + (box.max.x() - box.min.x()) * (i + 0.37f) / kSteps;
            const float y = box.min.y() + (box.max.y() - box.min.y()) * (j + 0.61f) / kSteps;
            const bool r = frontCapCovers(red, x, y), b = frontCapCovers(blue, x, y);
            both += r && b;
            redOnly += r && !b;
            blueOnly += b && !r;
        }
    }
    EXPECT_EQ(both, 0) << "the layers' cross-sections overlap";
    EXPECT_GT(redOnly, 0);
    EXPECT_GT(blueOnly, 0);
}

struct MaterialCase {
    const char* name;
    ExportFormat format;
    const char* file;
    bool linearColours;  // glTF's colours are linear, OBJ's sRGB
};

class ColourMaterials : public ::testing::TestWithParam<MaterialCase> {};

// Formats with materials: the text's face and side materials as before, and one per colour of
// the layers, on as many triangles as those layers have; a layer in the text's own colour takes
// the face and side materials.
TEST_P(ColourMaterials, AMaterialPerColourOnItsLayers)
{
    const MaterialCase& c = GetParam();
    QTemporaryDir dir;
    TextExportOptions options;
    options.format = c.format;
    const QString path = dir.filePath(QString::fromLatin1(c.file));
    const TextShape shape = colourShape(QString(test::kOverlapGlyph) + test::kOwnColourGlyph);
    const TextExportResult result = exportText(shape, options, path);
    ASSERT_FALSE(result.files.isEmpty());

    const test::ReadBack read = test::readWithAssimp(path);
    std::map<QString, const test::ReadMaterial*> materials;
    for (const test::ReadMaterial& m : read.materials)
        materials[m.name] = &m;
    for (const char* name : {"face", "side", "colour-ff0000", "colour-0000ff"})
        ASSERT_TRUE(materials.count(QString::fromLatin1(name))) << name;
    EXPECT_GT(materials[QStringLiteral("face")]->triangles, 0u) << "the square in the text's colour";
    std::size_t total = 0;
    for (const auto& [name, m] : materials)
        total += m->triangles;
    EXPECT_EQ(total, read.triangles);
    const auto expect = [&](const QString& name, QRgb rgba) {
        const QColor given = colour(rgba);
        const QColor got = materials[name]->diffuse;
        const auto convert = [&](double v) { return c.linearColours ? linear(v) : v; };
        EXPECT_NEAR(got.redF(), convert(given.redF()), 2e-3) << name.toStdString();
        EXPECT_NEAR(got.greenF(), convert(given.greenF()), 2e-3) << name.toStdString();
        EXPECT_NEAR(got.blueF(), convert(given.blueF()), 2e-3) << name.toStdString();
    };
    expect(QStringLiteral("colour-ff0000"), test::kColourPalettes[0][0]);
    expect(QStringLiteral("colour-0000ff"), test::kColourPalettes[0][1]);
}

INSTANTIATE_TEST_SUITE_P(Formats, ColourMaterials,
                         ::testing::Values(MaterialCase{"obj", ExportFormat::Obj, "colour.obj", false},
                                           MaterialCase{"glb", ExportFormat::Glb, "colour.glb", true},
                                           MaterialCase{"gltf", ExportFormat::Gltf, "colour.gltf", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// STL: one file with every layer, or with --split one closed file per colour beside the
// letters'.
TEST(ColourExport, StlIsOneFileOrOnePerColourWithSplit)
{
    QTemporaryDir dir;
    TextExportOptions options;
    options.format = ExportFormat::Stl;
    const TextShape shape = colourShape(QStringLiteral("A") + test::kOverlapGlyph);

    const QString whole = dir.filePath(QStringLiteral("whole.stl"));
    EXPECT_EQ(exportText(shape, options, whole).files, QStringList{whole});
    // Its layers touch along their walls: the file holds closed solids side by side (the split
    // files below are each closed).
    const test::ReadBack all = test::readWithAssimp(whole);
    EXPECT_GT(all.triangles, 0u);

    options.print.split = true;
    const QString split = dir.filePath(QStringLiteral("split.stl"));
    const TextExportResult result = exportText(shape, options, split);
    EXPECT_EQ(result.files, (QStringList{dir.filePath(QStringLiteral("split-text.stl")),
                                         dir.filePath(QStringLiteral("split-colour-ff0000.stl")),
                                         dir.filePath(QStringLiteral("split-colour-0000ff.stl"))}));
    std::size_t triangles = 0;
    for (const QString& file : result.files) {
        const test::ReadBack part = test::readWithAssimp(file);
        EXPECT_TRUE(test::isWatertight(part.corners)) << file.toStdString();
        triangles += part.triangles;
    }
    EXPECT_EQ(triangles, all.triangles);
}

// Letters rebuilt from their outline (on a plate) take the colour glyph's whole outline, all its
// layers, in the text's colour.
TEST(ColourExport, OnAPlateTheLayersAreOneLetter)
{
    QTemporaryDir dir;
    TextExportOptions options;
    options.format = ExportFormat::Stl;
    const TextShape shape = colourShape(QString(test::kOverlapGlyph));
    const TextExportResult alone = exportText(shape, options, dir.filePath(QStringLiteral("alone.stl")));
    options.format = ExportFormat::ThreeMf;
    options.print.plate = PlateShape::Rectangle;
    const TextExportResult plate = exportText(shape, options, dir.filePath(QStringLiteral("plate.3mf")));
    EXPECT_EQ(plate.bodies, (QStringList{QStringLiteral("plate"), QStringLiteral("text")}));
    EXPECT_NEAR(plate.sizeMm.x(), alone.sizeMm.x() + 2.0 * options.print.marginMm, 0.05)
        << "the plate is the margin around the square and the diamond";
}

// Drawn in one colour, a colour glyph writes no colour of its own anywhere.
TEST(ColourExport, MonochromeWritesTheTextsColoursOnly)
{
    QTemporaryDir dir;
    TextExportOptions options;
    options.format = ExportFormat::ThreeMf;
    TextShape shape = colourShape(QStringLiteral("A") + test::kOverlapGlyph);
    shape.monochrome = true;
    EXPECT_EQ(exportText(shape, options, dir.filePath(QStringLiteral("one.3mf"))).bodies,
              QStringList{QStringLiteral("text")});
    options.format = ExportFormat::Obj;
    exportText(shape, options, dir.filePath(QStringLiteral("one.obj")));
    const test::ReadBack read = test::readWithAssimp(dir.filePath(QStringLiteral("one.obj")));
    for (const test::ReadMaterial& m : read.materials)
        EXPECT_FALSE(m.name.startsWith(QStringLiteral("colour-")) && m.triangles > 0) << m.name.toStdString();
}

}  // namespace
}  // namespace morvex
