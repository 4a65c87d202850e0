// Every format written, then read back by assimp: same triangles, same bounds, the materials.

#include "ExportTestSupport.h"

#include "export/ExportError.h"
#include "export/CapitalHeight.h"
#include "support/TextMeshes.h"
#include "geometry/layout/FontResolver.h"
#include "export/FileUnits.h"
#include "export/MeshWriter.h"
#include "export/TextExport.h"
#include "geometry/TextGeometryBuilder.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace morvex {
namespace {

using test::ReadBack;

// One row per written format for the parameterized read-back test; its name doubles as the test's
// suffix and its printed value.
struct FormatCase {
    const char* name;
    ExportFormat format;
    const char* fileName;
    // Scales the millimetre bounds from inFileUnits into what the reader should see: 1 for STL and
    // OBJ, 0.001 for glTF, whose numbers are metres, so a 25 mm wide text reads back as 0.025.
    double unitsPerMillimetre;  // what the file's numbers mean
    bool hasMaterials;
    // The test compares the directory's sorted listing with the main name plus this one, so an
    // extra or a missing file fails it.
    const char* companion;      // nullptr: one file
};

// Lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

// The last two rows cover naming: spaces in a glTF name, and an OBJ path with no extension whose
// .mtl takes the bare stem.
const FormatCase kFormats[] = {
    {"stl", ExportFormat::Stl, "text.stl", 1.0, false, nullptr},
    {"obj", ExportFormat::Obj, "text.obj", 1.0, true, "text.mtl"},
    {"glb", ExportFormat::Glb, "text.glb", 0.001, true, nullptr},
    {"gltf", ExportFormat::Gltf, "text.gltf", 0.001, true, "text.bin"},
    // The .bin's URI must name the file written.
    {"gltf_name_with_space", ExportFormat::Gltf, "my text 1.gltf", 0.001, true, "my text 1.bin"},
    {"obj_name_without_extension", ExportFormat::Obj, "plain", 1.0, true, "plain.mtl"},
};

// Turns an sRGB channel in 0..1 into linear light by the sRGB transfer curve, a straight line up
// to 0.04045 and a 2.4 power above it. For example, 200/255 ≈ 0.784 gives about 0.578.
double linear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

class ExportReadBackTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ExportReadBackTest, ReaderSeesTheSameMesh)
{
    const FormatCase& c = GetParam();
    // Two lines, and a descender in "bag", so the bounds span a line break and go below the base
    // line.
    const TextMesh emMesh = test::sampleTextMesh(QStringLiteral("Morvex 3D\nbag"));
    ASSERT_FALSE(emMesh.empty());

    ExportOptions options;
    options.format = c.format;
    options.millimetresPerEm = 25.0;
    options.faceColor = QColor(200, 40, 20);
    options.sideColor = QColor(10, 90, 230);
    options.origin = TextAlignment::Center;
    // The millimetre reference for the bounds; the file itself is written from the em mesh with
    // the same options, so both must place the text alike.
    const TextMesh placed = inFileUnits(emMesh, options);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QString::fromUtf8(c.fileName));
    // The list writeMesh returns is only printed on failure; the check is what actually lies in
    // the directory.
    const QStringList written = writeMesh(emMesh, options, path);
    QStringList expected{QString::fromUtf8(c.fileName)};
    if (c.companion)
        expected << QString::fromUtf8(c.companion);
    expected.sort();
    EXPECT_EQ(test::directoryEntries(dir.path()), expected) << "written: " << written.join(", ").toStdString();

    const ReadBack read = test::readWithAssimp(path);
    // One triangle per three indices, so writing and reading neither drops nor splits any.
    EXPECT_EQ(read.triangles, emMesh.indices.size() / 3);
    EXPECT_TRUE(read.onlyTriangles);
    EXPECT_TRUE(read.hasNormals);
    // 1e-4 em at 25 mm per em is 0.0025 mm, scaled into file units: 0.0025 for STL and OBJ, 2.5e-6
    // for glTF.
    const float tolerance = static_cast<float>(1e-4 * 25.0 * c.unitsPerMillimetre);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(read.boundsMin[axis], placed.boundsMin[axis] * c.unitsPerMillimetre, tolerance) << "axis " << axis;
        EXPECT_NEAR(read.boundsMax[axis], placed.boundsMax[axis] * c.unitsPerMillimetre, tolerance) << "axis " << axis;
    }
    // Base line on y = 0 and the back on z = 0 whatever the unit.
    EXPECT_LT(read.boundsMin.y(), 0.0f);  // "g" descends
    EXPECT_NEAR(read.boundsMin.z(), 0.0f, tolerance);
    // A centred origin makes the box symmetric about x = 0.
    EXPECT_NEAR(read.boundsMin.x(), -read.boundsMax.x(), tolerance) << "centred origin";

    // STL carries no materials; the rest checks the two named ones.
    if (!c.hasMaterials)
        return;
    // Linear search by material name; nullptr when no material has it.
    const auto find = [&read](const char* name) -> const test::ReadMaterial* {
        for (const test::ReadMaterial& m : read.materials) {
            if (m.name == QLatin1String(name))
                return &m;
        }
        return nullptr;
    };
    const test::ReadMaterial* face = find("face");
    const test::ReadMaterial* side = find("side");
    ASSERT_TRUE(face && side) << "materials named face and side";
    // The first faceIndexCount indices are cap triangles and the rest are sides, so the two
    // materials must split the triangles exactly that way.
    EXPECT_EQ(face->triangles, emMesh.faceIndexCount / 3);
    EXPECT_EQ(side->triangles, (emMesh.indices.size() - emMesh.faceIndexCount) / 3);
    // OBJ colours are plain sRGB values; glTF's are linear.
    const bool linearColours = c.format == ExportFormat::Glb || c.format == ExportFormat::Gltf;
    // 2e-3 is about half an 8-bit step (1/255 ≈ 0.0039), enough for colours stored as bytes.
    const auto expect = [linearColours](const QColor& read, const QColor& given) {
        const auto convert = [linearColours](double v) { return linearColours ? linear(v) : v; };
        EXPECT_NEAR(read.redF(), convert(given.redF()), 2e-3);
        EXPECT_NEAR(read.greenF(), convert(given.greenF()), 2e-3);
        EXPECT_NEAR(read.blueF(), convert(given.blueF()), 2e-3);
    };
    expect(face->diffuse, options.faceColor);
    expect(side->diffuse, options.sideColor);
}

// Each instance is named by its case, so the names must be unique and use only letters, digits and
// underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Formats, ExportReadBackTest, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

struct SolidCase {
    const char* name;
    const char* text;
};

void PrintTo(const SolidCase& c, std::ostream* os)
{
    *os << c.name;
}

// Texts that are hard to close: holes in B, &, O, 8 and %; a second line; glyphs that touch or
// overlap in "ffi" and "WAVE"; and many small separate pieces of punctuation.
const SolidCase kSolids[] = {
    {"word", "Morvex"},
    {"holes_and_lines", "B&O\n80%"},
    {"touching_glyphs", "ffi WAVE"},
    {"punctuation", "a.b,c;d!?"},
};

class StlSolidTest : public ::testing::TestWithParam<SolidCase> {};

TEST_P(StlSolidTest, ReadBackIsClosedManifoldWithPositiveVolume)
{
    const TextMesh emMesh = test::sampleTextMesh(QString::fromUtf8(GetParam().text));
    ExportOptions options;
    options.format = ExportFormat::Stl;
    options.millimetresPerEm = 14.0;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("solid.stl"));
    writeMesh(emMesh, options, path);
    const ReadBack read = test::readWithAssimp(path);
    // ASSERT so the watertight check never runs on a short read.
    ASSERT_EQ(read.triangles, emMesh.indices.size() / 3);
    EXPECT_TRUE(test::isWatertight(read.corners));
}

INSTANTIATE_TEST_SUITE_P(Texts, StlSolidTest, ::testing::ValuesIn(kSolids),
                         [](const auto& info) { return std::string(info.param.name); });

// The OBJ read as a slicer reads it: by its own v indices, with no welding. Each position is
// written once, and every edge between two of them belongs to exactly two faces, once each way,
// so the faces make the same closed solid as the STL.
class ObjSolidTest : public ::testing::TestWithParam<SolidCase> {};

TEST_P(ObjSolidTest, SharedPositionsMakeAClosedSolid)
{
    const TextMesh emMesh = test::sampleTextMesh(QString::fromUtf8(GetParam().text));
    ExportOptions options;
    options.format = ExportFormat::Obj;
    options.millimetresPerEm = 14.0;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("solid.obj"));
    writeMesh(emMesh, options, path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));

    // The whole "v" line is the key, so two positions written with the same text are reported as
    // written twice.
    std::set<QByteArray> positions;
    std::size_t positionCount = 0;
    std::size_t normalCount = 0;
    std::vector<std::array<long, 3>> faces;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        const QList<QByteArray> parts = line.split(' ');
        if (parts.front() == "v") {
            ++positionCount;
            EXPECT_TRUE(positions.insert(line).second) << "position written twice: " << line.toStdString();
        } else if (parts.front() == "vn") {
            ++normalCount;
        } else if (parts.front() == "f") {
            // Only triangles: "f" and three corner references.
            ASSERT_EQ(parts.size(), 4) << line.toStdString();
            std::array<long, 3> face{};
            for (int k = 0; k < 3; ++k) {
                const QList<QByteArray> refs = parts[k + 1].split('/');
                // Each corner must split into three parts on '/'; only the first, the position,
                // and the last, the normal, are read.
                ASSERT_EQ(refs.size(), 3) << "v//vn expected: " << line.toStdString();
                face[k] = refs[0].toLong();
                const long normal = refs[2].toLong();
                // OBJ indices count from 1 and are checked against what has been read so far, so a
                // face that refers to a position written after it also fails.
                ASSERT_TRUE(face[k] >= 1 && face[k] <= static_cast<long>(positionCount)) << line.toStdString();
                ASSERT_TRUE(normal >= 1 && normal <= static_cast<long>(normalCount)) << line.toStdString();
            }
            faces.push_back(face);
        }
    }
    ASSERT_EQ(faces.size(), emMesh.indices.size() / 3);

    // Counts each directed edge by its position indices, with no welding.
    std::map<std::pair<long, long>, int> directed;
    for (const auto& f : faces) {
        ASSERT_TRUE(f[0] != f[1] && f[1] != f[2] && f[0] != f[2]) << "a face with a repeated corner";
        for (int k = 0; k < 3; ++k)
            ++directed[{f[k], f[(k + 1) % 3]}];
    }
    // Each directed edge occurs once and its reverse exists: a closed, consistently wound surface.
    // Faces 1-2-3 and 1-3-4, for example, share edge 3→1 and 1→3.
    for (const auto& [edge, count] : directed) {
        const auto reverse = directed.find({edge.second, edge.first});
        ASSERT_EQ(count, 1) << "edge " << edge.first << "-" << edge.second << " runs one way in " << count << " faces";
        ASSERT_TRUE(reverse != directed.end())
            << "edge " << edge.first << "-" << edge.second << " belongs to one face only";
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, ObjSolidTest, ::testing::ValuesIn(kSolids),
                         [](const auto& info) { return std::string(info.param.name); });

// The scale from millimetresPerEm must make an H exactly 20 mm tall from the base line, and the
// 0.25 em depth must use the same scale.
TEST(ExportScale, CapitalHeightSetsTheHeightOfH)
{
    const ResolvedFont font = resolveFont({QStringLiteral("Lato"), 900});
    const double capEm = capitalHeightEm(font.rawFont);
    // A loose range for a capital height, so a bad measurement fails before the scale is tested.
    ASSERT_GT(capEm, 0.5);
    ASSERT_LT(capEm, 0.9);

    ExportOptions options;
    options.millimetresPerEm = millimetresPerEm(20.0, capEm);
    const TextMesh placed = inFileUnits(test::sampleTextMesh(QStringLiteral("H"), 0.25), options);
    EXPECT_NEAR(placed.boundsMin.y(), 0.0, 1e-3) << "base line";
    EXPECT_NEAR(placed.boundsMax.y(), 20.0, 0.02) << "capital height";
    EXPECT_NEAR(placed.boundsMin.z(), 0.0, 1e-4);
    EXPECT_NEAR(placed.boundsMax.z(), 0.25 * options.millimetresPerEm, 1e-3) << "depth";
}

TEST(ExportScale, OriginFollowsAlignment)
{
    const TextMesh emMesh = test::sampleTextMesh(QStringLiteral("Wide line\nshort"));
    struct Row {
        const char* name;
        TextAlignment origin;
        double expectedMin;  // in units of the width, relative to the text's left edge
    };
    const Row rows[] = {
        {"left", TextAlignment::Left, 0.0},
        {"center", TextAlignment::Center, -0.5},
        {"right", TextAlignment::Right, -1.0},
    };
    for (const Row& row : rows) {
        ExportOptions options;
        options.millimetresPerEm = 10.0;
        options.origin = row.origin;
        const TextMesh placed = inFileUnits(emMesh, options);
        // The expected minimum is a fraction of the placed width: left gives 0, centre gives
        // -width/2, right gives -width.
        const double width = placed.boundsMax.x() - placed.boundsMin.x();
        EXPECT_NEAR(placed.boundsMin.x(), row.expectedMin * width, 1e-3) << row.name;
        // Front caps still face +Z after the move.
        ASSERT_GT(placed.faceIndexCount, 0u);
        // Caps come first in indices, so the first index belongs to a cap; after placing, its
        // normal must still point along z.
        const QVector3D& n = placed.vertices[placed.indices[0]].normal;
        EXPECT_NEAR(std::abs(n.z()), 1.0, 1e-5) << row.name;
    }
}

// Zero cap height, a zero em fraction, NaN and a negative scale all throw ExportError instead of
// writing a degenerate file.
TEST(ExportScale, BadScalesAreRefused)
{
    EXPECT_THROW(millimetresPerEm(0.0, 0.7), ExportError);
    EXPECT_THROW(millimetresPerEm(10.0, 0.0), ExportError);
    EXPECT_THROW(millimetresPerEm(std::nan(""), 0.7), ExportError);
    ExportOptions options;
    options.millimetresPerEm = -1.0;
    EXPECT_THROW(inFileUnits(test::sampleTextMesh(QStringLiteral("x")), options), ExportError);
}

}  // namespace
}  // namespace morvex

namespace morvex {
namespace {

// The one export entry point: format by extension, colours kept, lines kept, geometry built
// once when the caller hands it over.
TEST(ExportText, WritesWhatTheExtensionNames)
{
    TextShape shape;
    shape.text = QStringLiteral("Two\nlines");
    shape.font.family = QStringLiteral("Lato");
    shape.alignment = TextAlignment::Right;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("view.gltf"));
    TextExportOptions options;
    // ".gltf" chooses glTF, which writes a .bin beside it; that is why result.files lists two
    // paths.
    options.format = exportFormatForPath(path);
    options.faceColor = Qt::red;
    options.sideColor = Qt::blue;
    const TextExportResult result = exportText(shape, options, path);
    EXPECT_EQ(result.files, QStringList({path, dir.filePath(QStringLiteral("view.bin"))}));
    EXPECT_TRUE(result.summary.closed());
    const test::ReadBack read = test::readWithAssimp(path);
    EXPECT_EQ(read.triangles, exportTextMesh(shape).indices.size() / 3);
    // Right alignment puts the right edge at x = 0; 1e-6 in glTF metres is one micrometre.
    EXPECT_NEAR(read.boundsMax.x(), 0.0f, 1e-6f) << "right-aligned: x = 0 at the right edge";
    EXPECT_GT(read.boundsMax.y() - read.boundsMin.y(), 0.015f) << "two lines of 10 mm capitals, in metres";
    // The summary is in millimetres and the file in metres, hence the factor of 1000.
    EXPECT_NEAR(result.sizeMm.x(), 1000.0f * (read.boundsMax.x() - read.boundsMin.x()), 0.01f) << "the summary's size";
    ASSERT_GE(read.materials.size(), 2u);

    // Geometry already built is written as it is: the same triangles.
    const TextGeometry built = buildTextGeometry(shape);
    const QString again = dir.filePath(QStringLiteral("again.stl"));
    options.format = exportFormatForPath(again);
    // The second member of the fourth argument hands over the prebuilt geometry; the triangle
    // count must match the export that built its own.
    EXPECT_EQ(exportText(shape, options, again, {nullptr, &built}).summary.triangles, result.summary.triangles);

    // Saving again replaces the files; an unknown extension is refused; so is replacing without leave.
    EXPECT_NO_THROW(exportText(shape, options, again));
    EXPECT_THROW(exportFormatForPath(dir.filePath(QStringLiteral("view.png"))), ExportError);
    // With overwrite off, an existing target makes exportText throw ExportError.
    options.overwrite = false;
    EXPECT_THROW(exportText(shape, options, again), ExportError);
}

}  // namespace
}  // namespace morvex
