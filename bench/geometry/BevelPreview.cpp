// Draws bevelled glyph meshes into a PNG with a small software rasterizer (z-buffer, normals
// interpolated per pixel, faces and sides in two colours), so a bevel can be looked at without
// a display or GL. Usage: morvex-bevel-preview out.png [font file] [text] [size] [segments]
#include "geometry/solid/BevelExtruder.h"
#include "geometry/outline/CurveFlattener.h"
#include "geometry/outline/FilledRegion.h"
#include "geometry/layout/FontResolver.h"
#include "geometry/outline/GluTessellator.h"
#include "support/Bounds.h"
#include "support/FontFiles.h"
#include "support/QtTests.h"

#include <QGuiApplication>
#include <QImage>
#include <QMatrix4x4>
#include <QPainterPath>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

// A glyph's mesh with its pen offset along x, in em.
struct Placed {
    morvex::TextMesh mesh;
    float dx = 0.0f;
};

// Each triangle is mapped through the view, scaled to pixels with y flipped and culled if it faces
// away; every pixel centre in its clamped bounding box is tested by barycentric weights,
// depth-tested with larger z counting as nearer, and lit by a fixed light.
void rasterize(QImage& image, std::vector<float>& depth, const QMatrix4x4& view, const morvex::TextMesh& mesh, float dx,
               float scale, QPointF origin)
{
    const QVector3D light = QVector3D(-0.4f, 0.5f, 1.0f).normalized();
    const int w = image.width(), h = image.height();
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        // Indices before faceIndexCount belong to the front and back faces; the rest are sides,
        // which get the second colour.
        const bool face = t < mesh.faceIndexCount;
        QVector3D p[3], n[3];
        for (int k = 0; k < 3; ++k) {
            const morvex::MeshVertex& v = mesh.vertices[mesh.indices[t + k]];
            // The offset is added before the rotation, so all glyphs turn as one line of text.
            const QVector3D world = view.map(v.position + QVector3D(dx, 0, 0));
            p[k] = QVector3D(origin.x() + world.x() * scale, origin.y() - world.y() * scale, world.z());
            // mapVector applies only the matrix's 3x3 part; the normal is renormalised after
            // interpolation.
            n[k] = view.mapVector(v.normal);
        }
        // Twice the signed screen area, also the denominator that makes the barycentric weights
        // sum to 1.
        const float area = (p[1].x() - p[0].x()) * (p[2].y() - p[0].y()) - (p[1].y() - p[0].y()) * (p[2].x() - p[0].x());
        if (area >= 0.0f)
            continue;  // y is flipped on screen: counter-clockwise triangles come out with negative area
        // The box is clamped to the image; a triangle wholly outside gives an empty range and
        // draws nothing.
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].x(), p[1].x(), p[2].x()}))));
        const int x1 = std::min(w - 1, static_cast<int>(std::ceil(std::max({p[0].x(), p[1].x(), p[2].x()}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].y(), p[1].y(), p[2].y()}))));
        const int y1 = std::min(h - 1, static_cast<int>(std::ceil(std::max({p[0].y(), p[1].y(), p[2].y()}))));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const float px = x + 0.5f, py = y + 0.5f;
                float b[3];
                for (int k = 0; k < 3; ++k) {
                    const QVector3D& a = p[(k + 1) % 3];
                    const QVector3D& c = p[(k + 2) % 3];
                    // The edge function of the edge opposite vertex k divided by the area: 1 at
                    // vertex k, 0 on that edge, and all three non-negative only inside the
                    // triangle.
                    b[k] = ((c.x() - a.x()) * (py - a.y()) - (c.y() - a.y()) * (px - a.x())) / area;
                }
                if (b[0] < 0 || b[1] < 0 || b[2] < 0)
                    continue;
                const float z = b[0] * p[0].z() + b[1] * p[1].z() + b[2] * p[2].z();
                float& stored = depth[static_cast<std::size_t>(y) * w + x];
                // The buffer starts at minus the largest float, so the first fragment at a pixel
                // always wins.
                if (z <= stored)
                    continue;
                stored = z;
                const QVector3D normal = (b[0] * n[0] + b[1] * n[1] + b[2] * n[2]).normalized();
                const float diffuse = std::max(0.0f, QVector3D::dotProduct(normal, light));
                const QVector3D base = face ? QVector3D(0.95f, 0.75f, 0.25f) : QVector3D(0.25f, 0.45f, 0.85f);
                // A quarter of the base colour is ambient and the rest scales with the diffuse
                // term; the min(255) guards the conversion at the top of the range.
                const QVector3D colour = base * (0.25f + 0.75f * diffuse);
                image.setPixel(x, y, qRgb(std::min(255, int(colour.x() * 255)), std::min(255, int(colour.y() * 255)),
                                          std::min(255, int(colour.z() * 255))));
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    morvex::test::preferOffscreenPlatform();
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: morvex-bevel-preview out.png [font file] [text] [bevel size em] [segments]\n");
        return 2;
    }
    const QString fontPath = args.size() > 2 ? args[2] : QString::fromLatin1(morvex::test::fontfiles::kLatoBlack);
    const QString text = args.size() > 3 ? args[3] : QStringLiteral("Morvex");
    morvex::ExtrusionProfile profile;
    profile.depth = 0.3;
    // A non-numeric size reads as 0, which asks for no bevel.
    profile.bevelSize = args.size() > 4 ? args[4].toDouble() : 0.04;
    profile.bevelDepth = profile.bevelSize;
    profile.bevelSegments = args.size() > 5 ? args[5].toInt() : 4;

    // Loaded without hinting so the outlines are not snapped to the pixel grid.
    const QRawFont font(fontPath, morvex::kOutlinePixelSize, QFont::PreferNoHinting);
    if (!font.isValid()) {
        std::fprintf(stderr, "cannot load %s\n", qPrintable(fontPath));
        return 1;
    }
    const QList<quint32> glyphs = font.glyphIndexesForString(text);
    const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
    const morvex::CurveFlattener flattener(morvex::flatteningTolerance(5));
    morvex::GluTessellator tessellator;
    morvex::BevelExtruder extruder;
    std::vector<Placed> placed;
    float x = 0.0f;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        morvex::ContourSet contours;
        flattener.flattenPath(font.pathForGlyph(glyphs[i]), 1.0 / font.pixelSize(), contours);
        const morvex::FilledRegion region = morvex::fillRegion(contours, tessellator);
        placed.push_back({extruder.extrude(region.boundary, profile), x});
        // The advance is divided by the pixel size to be in em, like the outline.
        x += static_cast<float>(advances[i].x() / font.pixelSize());
    }

    QMatrix4x4 view;
    // QMatrix4x4::rotate multiplies on the right, so points turn -28 degrees about y first, then
    // 22 degrees about x.
    view.rotate(22.0f, 1.0f, 0.0f, 0.0f);
    view.rotate(-28.0f, 0.0f, 1.0f, 0.0f);
    // Fit the projected bounds of every vertex into the picture.
    morvex::test::Bounds projected;
    for (const Placed& p : placed) {
        for (const morvex::MeshVertex& v : p.mesh.vertices)
            projected.add(view.map(v.position + QVector3D(p.dx, 0, 0)));
    }
    const int width = 1400, height = 600;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(30, 30, 36));
    std::vector<float> depth(static_cast<std::size_t>(width) * height, -std::numeric_limits<float>::max());
    const QVector3D size = projected.size(), middle = (projected.min + projected.max) / 2.0f;
    // The bounds fill the tighter dimension with an 8% margin; for bounds 4 em wide and 1 em high,
    // min(350, 600) × 0.92 gives 322 pixels per em. The 1e-3 floor prevents division by zero for a
    // flat or empty extent.
    const float scale = 0.92f * std::min(width / std::max(1e-3f, size.x()), height / std::max(1e-3f, size.y()));
    // Places the bounds' centre at the picture's centre; y is added because screen y runs opposite
    // to model y.
    const QPointF origin(width / 2.0 - scale * middle.x(), height / 2.0 + scale * middle.y());
    for (const Placed& p : placed)
        rasterize(image, depth, view, p.mesh, p.dx, scale, origin);
    // The image format follows the file suffix; a failed save exits with 1.
    return image.save(args[1]) ? 0 : 1;
}
