// Files are checked in their own numbers: a weld that rounding makes is repaired where it is a
// plain edge collapse and refused, naming the triangles (and, through exportText, the
// characters) at fault, where it is not. Limits are refused from the estimate, before building.

#include "ExportTestSupport.h"

#include "export/CapitalHeight.h"
#include "export/ExportError.h"
#include "export/FileUnits.h"
#include "export/MeshWriter.h"
#include "export/SolidInFile.h"
#include "export/TextExport.h"
#include "geometry/layout/FontResolver.h"

#include <QFontDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace morvex {
namespace {

// A mesh whose triangles each have vertices of their own (as caps and sides do), so that
// only the weld by position joins them.
TextMesh meshOf(const std::vector<QVector3D>& corners, const std::vector<std::array<int, 3>>& triangles)
{
    TextMesh mesh;
    for (const auto& t : triangles) {
        for (const int c : t) {
            mesh.indices.push_back(static_cast<std::uint32_t>(mesh.vertices.size()));
            mesh.vertices.push_back({corners[static_cast<std::size_t>(c)], QVector3D(0, 0, 1)});
        }
    }
    mesh.boundsMin = QVector3D(-1, -1, -1);
    mesh.boundsMax = QVector3D(1, 1, 1);
    return mesh;
}

std::vector<QVector3D> cornersOf(const TextMesh& mesh)
{
    std::vector<QVector3D> corners;
    for (const std::uint32_t i : mesh.indices)
        corners.push_back(mesh.vertices[i].position);
    return corners;
}

// A unit tetrahedron, outward, with the edge 0-1 split at corner 4.
const std::vector<std::array<int, 3>> kSplitTetrahedron = {{0, 2, 4}, {4, 2, 1}, {0, 4, 3}, {4, 1, 3}, {0, 3, 2}, {1, 2, 3}};
// The same solid with its split side closed by a sliver 0-4-1 instead of splitting the other face.
const std::vector<std::array<int, 3>> kSliverTetrahedron = {{0, 2, 4}, {4, 2, 1}, {0, 4, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
const std::vector<std::array<int, 3>> kTetrahedron = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};

// Two tetrahedra whose edges the rounding laid on each other: four triangles on one edge.
TextMesh touchingTetrahedra()
{
    const QVector3D o(0, 0, 0), x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    TextMesh touching = meshOf({o, x, y, z}, kTetrahedron);
    const TextMesh turned = meshOf({o, x, -y, -z}, kTetrahedron);
    const auto base = static_cast<std::uint32_t>(touching.vertices.size());
    touching.vertices.insert(touching.vertices.end(), turned.vertices.begin(), turned.vertices.end());
    for (const std::uint32_t i : turned.indices)
        touching.indices.push_back(base + i);
    return touching;
}

TEST(SolidInFile, RoundingWeldsAreRepairedOrRefused)
{
    const QVector3D o(0, 0, 0), x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    TextMesh capSliver = meshOf({o, x, y, z, QVector3D(0.5f, 0, 0)}, kSliverTetrahedron);
    capSliver.faceIndexCount = 9;  // the sliver is a cap: the triangle split for it stays a side
    struct Row {
        const char* name;
        TextMesh mesh;
        bool solid;
        std::size_t triangles;  // written
        std::size_t collapsed;
        std::size_t flipped;
        const char* fault;      // in the refusal's message
    };
    const Row rows[] = {
        {"distinct_corners_kept", meshOf({o, x, y, z, QVector3D(0.5f, 0, 0)}, kSplitTetrahedron), true, 6, 0, 0, ""},
        // The split corner rounded onto corner 0: its two triangles collapse and the rest is the
        // tetrahedron, still closed.
        {"edge_collapse_repaired", meshOf({o, x, y, z, o}, kSplitTetrahedron), true, 4, 2, 0, ""},
        // A corner rounded onto the long edge of its sliver: the sliver goes, the triangle across
        // that edge is split at the corner.
        {"sliver_on_an_edge_repaired", capSliver, true, 6, 0, 1, ""},
        {"edges_laid_on_each_other", touchingTetrahedra(), false, 0, 0, 0, "edges shared by more than two triangles"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.solid) {
            const SolidInFile solid = solidInFile(row.mesh, ExportFormat::Stl);
            EXPECT_TRUE(solid.summary.watertight());
            EXPECT_EQ(solid.mesh.indices.size() / 3, row.triangles);
            EXPECT_EQ(solid.summary.triangles, row.triangles);
            EXPECT_EQ(solid.collapsedTriangles, row.collapsed);
            EXPECT_EQ(solid.flippedSlivers, row.flipped);
            EXPECT_TRUE(test::isWatertight(cornersOf(solid.mesh)));
            continue;
        }
        try {
            solidInFile(row.mesh, ExportFormat::Stl);
            ADD_FAILURE() << "not refused";
        } catch (const UnsolidMeshError& e) {
            EXPECT_NE(std::string(e.what()).find(row.fault), std::string::npos) << e.what();
            EXPECT_FALSE(e.triangles().empty());
        }
    }
}

// glTF holds metres: corners a millimetre file keeps apart may be one position there, and the
// check sees the numbers of the format written.
TEST(SolidInFile, GltfIsCheckedInMetres)
{
    // Two neighbouring floats near a metre that are one float once in metres.
    float at = 1000.0f;
    while (at < 1001.0f && storedPosition(QVector3D(at, 0, 0), ExportFormat::Glb) !=
                               storedPosition(QVector3D(std::nextafter(at, 2000.0f), 0, 0), ExportFormat::Glb))
        at = std::nextafter(at, 2000.0f);
    ASSERT_LT(at, 1001.0f);
    const QVector3D o(at, 0, 0), x(at + 1, 0, 0), y(at, 1, 0), z(at, 0, 1);
    const QVector3D nearO(std::nextafter(at, 2000.0f), 0, 0);
    const TextMesh mesh = meshOf({o, x, y, z, nearO}, kSplitTetrahedron);
    EXPECT_EQ(solidInFile(mesh, ExportFormat::Stl).collapsedTriangles, 0u);
    EXPECT_EQ(solidInFile(mesh, ExportFormat::Glb).collapsedTriangles, 2u);
}

TEST(SolidInFile, RefusedMeshWritesNothing)
{
    QTemporaryDir dir;
    ExportOptions options;
    options.millimetresPerEm = 1.0;
    EXPECT_THROW(writeMesh(touchingTetrahedra(), options, dir.filePath(QStringLiteral("s.stl"))), UnsolidMeshError);
    EXPECT_EQ(test::directoryEntries(dir.path()), QStringList());
}

std::vector<std::string> stepsOf(const TextShape& shape, const QString& path, std::string& message)
{
    std::vector<std::string> steps;
    TextExportOptions options;
    options.capHeightMm = 20.0;
    try {
        exportText(shape, options, path, {}, [&steps](const char* step) { steps.emplace_back(step); });
    } catch (const ExportError& e) {
        message = e.what();
    }
    return steps;
}

// Over a limit, the export is refused from its estimate: nothing is built.
TEST(ExportLimits, RefusedBeforeBuilding)
{
    QString many;
    for (int line = 0; line < 100; ++line)
        many += QString(99, QLatin1Char('S')) + QLatin1Char('\n');
    struct Row {
        const char* name;
        QString text;
        int quality;
        double bevel;
        const char* message;
    };
    const Row rows[] = {
        {"ten_metre_line", QString(700, QLatin1Char('W')), 5, 0.0, "mm along each side is allowed"},
        {"bevelled_quality_ten", many, 10, 0.02, "triangles (about "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TextShape shape;
        shape.text = row.text;
        shape.font.family = QStringLiteral("Lato");
        shape.quality = row.quality;
        shape.profile.bevelSize = shape.profile.bevelDepth = row.bevel;
        shape.profile.bevelSegments = 16;
        QTemporaryDir dir;
        std::string message;
        const std::vector<std::string> steps = stepsOf(shape, dir.filePath(QStringLiteral("x.stl")), message);
        EXPECT_NE(message.find(row.message), std::string::npos) << message;
        EXPECT_NE(message.find("about"), std::string::npos) << "the estimate's figures: " << message;
        EXPECT_EQ(std::count(steps.begin(), steps.end(), std::string("building the mesh")), 0);
        EXPECT_EQ(test::directoryEntries(dir.path()), QStringList());
    }
}

// The length limit counts characters: 10,000 emoji are 20,000 UTF-16 units.
TEST(ExportLimits, TextLengthInCharacters)
{
    TextShape shape;
    shape.font.family = QStringLiteral("Lato");
    QTemporaryDir dir;
    std::string message;
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    for (int i = 0; i < 10000; ++i)
        shape.text += emoji;
    stepsOf(shape, dir.filePath(QStringLiteral("x.stl")), message);
    EXPECT_EQ(message.find("too long"), std::string::npos) << message;
    shape.text += emoji;
    stepsOf(shape, dir.filePath(QStringLiteral("x.stl")), message);
    EXPECT_NE(message.find("too long to export: 10001 characters"), std::string::npos) << message;
}

// A face without capitals is scaled by its ascent. Such faces (Arabic, Hebrew) come with a
// desktop's fonts, which the test suite adds in a run of its own.
TEST(ExportScale, FaceWithoutCapitalsUsesItsAscent)
{
    if (!QFontDatabase::hasFamily(QStringLiteral("Noto Naskh Arabic")))
        GTEST_SKIP() << "Noto Naskh Arabic is not installed (scripts/with-desktop-fonts.sh adds it)";
    const ResolvedFont font = resolveFont({QStringLiteral("Noto Naskh Arabic"), 400});
    const ReferenceHeight height = referenceHeightEm(font.rawFont);
    ASSERT_EQ(height.measure, HeightMeasure::Ascent);
    EXPECT_NEAR(height.em, font.rawFont.ascent() / font.rawFont.pixelSize(), 1e-9);

    TextShape shape;
    shape.text = QStringLiteral("\u0645\u0631\u062d\u0628\u0627");
    shape.font = {QStringLiteral("Noto Naskh Arabic"), 400};
    QTemporaryDir dir;
    TextExportOptions options;
    const TextExportResult result = exportText(shape, options, dir.filePath(QStringLiteral("a.stl")));
    EXPECT_EQ(result.heightMeasure, HeightMeasure::Ascent);
    EXPECT_TRUE(result.summary.watertight());
    EXPECT_GT(result.sizeMm.y(), 3.0f);
    EXPECT_LT(result.sizeMm.y(), 20.0f);
}

// The line that once wrote a non-manifold file with success: now it is written closed or
// refused naming its characters, and never half-written.
TEST(ExportText, AdlamLineIsSolidOrRefusedByCharacter)
{
    if (!QFontDatabase::hasFamily(QStringLiteral("Noto Sans Adlam")))
        GTEST_SKIP() << "Noto Sans Adlam is not installed (scripts/with-desktop-fonts.sh adds it)";
    TextShape shape;
    for (int i = 0; i < 36; ++i)
        shape.text += i % 9 ? QString::fromUcs4(std::u32string(1, char32_t(0x1E900 + (i * 5) % 68)).c_str())
                            : QStringLiteral(" ");
    shape.font.family = QStringLiteral("Noto Sans Adlam");
    for (const int quality : {5, 10}) {
        SCOPED_TRACE(quality);
        shape.quality = quality;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("adlam.stl"));
        try {
            const TextExportResult result = exportText(shape, TextExportOptions{}, path);
            EXPECT_TRUE(result.summary.watertight());
            EXPECT_TRUE(test::isWatertight(test::readWithAssimp(path).corners));
        } catch (const ExportError& e) {
            EXPECT_NE(std::string(e.what()).find("(U+1E9"), std::string::npos) << e.what();
            EXPECT_EQ(test::directoryEntries(dir.path()), QStringList());
        }
    }
}

}  // namespace
}  // namespace morvex
