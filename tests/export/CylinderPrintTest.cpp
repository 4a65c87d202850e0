// Text wrapped round a cylinder standing on Z: letters standing out of its surface or sunk into
// a tube, every body closed, everything between the radii it was designed at, and the flat
// faces bent closely enough to follow the curve.

#include "MeshChecks.h"
#include "ThreeMfReadBack.h"

#include "export/TextExport.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace morvex {
namespace {

double radiusOf(const QVector3D& p)
{
    return std::hypot(static_cast<double>(p.x()), static_cast<double>(p.y()));
}

struct RadialRange {
    double low = std::numeric_limits<double>::max();
    double high = 0.0;
};

RadialRange radialRange(const TextMesh& mesh)
{
    RadialRange range;
    for (const MeshVertex& v : mesh.vertices) {
        range.low = std::min(range.low, radiusOf(v.position));
        range.high = std::max(range.high, radiusOf(v.position));
    }
    return range;
}

// How far inside the circle through its ends the middle of an edge lies, the worst over the
// edges whose ends are equally far from the axis (those on a face that follows the curve).
double worstChordError(const TextMesh& mesh)
{
    double worst = 0.0;
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        for (int k = 0; k < 3; ++k) {
            const QVector3D a = mesh.vertices[mesh.indices[t + k]].position;
            const QVector3D b = mesh.vertices[mesh.indices[t + (k + 1) % 3]].position;
            const double ra = radiusOf(a), rb = radiusOf(b);
            if (std::abs(ra - rb) > 1e-4)
                continue;
            worst = std::max(worst, ra - radiusOf((a + b) * 0.5f));
        }
    }
    return worst;
}

constexpr double kDiameter = 30.0;
constexpr double kRadius = 0.5 * kDiameter;
constexpr double kRelief = 1.2;   // the letters' height or the engraving's depth
constexpr double kWall = 1.6;     // the tube's wall
constexpr double kChordError = 0.01;
constexpr double kSlack = 1e-4;   // float rounding of positions some 20 mm from the axis

struct CylinderCase {
    const char* name;
    const char* text;
    bool tube;
    Relief relief;
    bool stencil;
    int colorLayers;
};

TEST(CylinderPrint, BodiesAreClosedAndStayBetweenTheirRadii)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const CylinderCase cases[] = {
        {"letters_alone", "Ada Lovelace", false, Relief::Emboss, false, 0},
        {"letters_on_a_tube", "Mug & Co", true, Relief::Emboss, false, 0},
        {"letters_sunk_into_a_tube", "Ada", true, Relief::Engrave, false, 0},
        {"stencil_tube", "OBA8", true, Relief::Emboss, true, 0},
        {"coloured_top_layers", "Pen", true, Relief::Emboss, false, 2},
        {"two_lines", "Ada\nLovelace", true, Relief::Emboss, false, 0},
    };
    for (const CylinderCase& c : cases) {
        SCOPED_TRACE(c.name);
        TextExportOptions options;
        options.format = ExportFormat::ThreeMf;
        options.capHeightMm = 6.0;
        options.print.cylinderDiameterMm = kDiameter;
        options.print.plate = c.tube ? PlateShape::Rectangle : PlateShape::None;
        options.print.plateThicknessMm = kWall;
        options.print.relief = c.relief;
        options.print.stencil = c.stencil;
        if (c.relief == Relief::Engrave)
            options.print.engraveMm = kRelief;
        else if (!c.stencil)
            options.print.embossMm = kRelief;
        options.print.colorLayers = c.colorLayers;
        options.print.layerHeightMm = c.colorLayers > 0 ? 0.2 : 0.0;
        TextShape shape;
        shape.text = QString::fromLatin1(c.text);
        shape.font.family = QStringLiteral("Lato");
        const QString path = dir.filePath(QStringLiteral("%1.3mf").arg(QLatin1String(c.name)));
        const TextExportResult result = exportText(shape, options, path);
        EXPECT_TRUE(result.summary.closed());

        const test::ThreeMf file = test::readThreeMf(path);
        ASSERT_TRUE(file.read) << file.error.toStdString();
        ASSERT_FALSE(file.bodies.empty());
        for (const test::ThreeMfBody& body : file.bodies) {
            SCOPED_TRACE(body.name.toStdString());
            EXPECT_TRUE(test::isClosedManifold(body.mesh));
            EXPECT_TRUE(test::noSelfIntersections(body.mesh));
            EXPECT_GT(summarizeMesh(body.mesh).volume, 0.0);  // wound outward
            EXPECT_LE(worstChordError(body.mesh), kChordError + kSlack);

            const RadialRange range = radialRange(body.mesh);
            if (body.name == QLatin1String("plate")) {
                // The tube inside the surface; an engraving's floor or a stencil's cuts no deeper.
                EXPECT_NEAR(range.low, kRadius - kWall, kSlack);
                EXPECT_NEAR(range.high, kRadius, kSlack);
            } else {
                EXPECT_GE(range.low, kRadius - kSlack);
                EXPECT_LE(range.high, kRadius + kRelief + kSlack);
                // The letters stand on the surface; the topmost body reaches their full height.
                if (body.name == QLatin1String("text")) {
                    EXPECT_NEAR(range.low, kRadius, kSlack);
                }
                if (body.name == QLatin1String("text-top") || c.colorLayers == 0) {
                    EXPECT_NEAR(range.high, kRadius + kRelief, kSlack);
                }
            }
        }
        if (c.relief == Relief::Engrave) {
            // The pockets' floors lie the engraving's depth into the surface.
            int onFloor = 0;
            for (const MeshVertex& v : file.bodies.front().mesh.vertices)
                onFloor += std::abs(radiusOf(v.position) - (kRadius - kRelief)) < kSlack ? 1 : 0;
            EXPECT_GT(onFloor, 0);
        }
        // The text faces the front (-Y), its middle on the axis's plane x = 0.
        const TextMesh& letters = file.bodies.back().mesh;
        if (c.tube && (c.relief == Relief::Engrave || c.stencil))
            continue;
        double sumX = 0.0, sumY = 0.0;
        for (const MeshVertex& v : letters.vertices) {
            sumX += v.position.x();
            sumY += v.position.y();
        }
        const double n = static_cast<double>(letters.vertices.size());
        EXPECT_LT(sumY / n, -0.5 * kRadius);
        EXPECT_LT(std::abs(sumX / n), 0.25 * kRadius);
    }
}

// The same text as one STL solid: plate and letters fused into one closed part standing on z = 0.
TEST(CylinderPrint, OneSolidFusesLettersToTheTube)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TextExportOptions options;
    options.format = ExportFormat::Stl;
    options.print.cylinderDiameterMm = 40.0;
    options.print.plate = PlateShape::Rectangle;
    options.print.embossMm = 1.0;
    TextShape shape;
    shape.text = QStringLiteral("Ring");
    shape.font.family = QStringLiteral("Lato");
    const TextExportResult result = exportText(shape, options, dir.filePath(QStringLiteral("ring.stl")));
    EXPECT_TRUE(result.summary.closed());
    EXPECT_EQ(result.bodies, QStringList{QStringLiteral("plate")});
    // Across the axis: the tube's diameter and the letters' height on one side.
    EXPECT_NEAR(result.sizeMm.x(), 40.0, 0.05);
    EXPECT_NEAR(result.sizeMm.y(), 41.0, 0.05);
}

}  // namespace
}  // namespace morvex
