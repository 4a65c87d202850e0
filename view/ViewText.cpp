/*
 * Turns the view's properties into a mesh of boxes measured in em units and centred on the origin,
 * and reports the name of the face the font resolves to. Both public functions build their font
 * through viewFont at a 100-pixel size. Every length is divided by that size, so the mesh does not
 * depend on it. addBox appends the six faces of one box to the mesh's shared vertex and index
 * arrays.
 */
#include "ViewText.h"

// Interim stand-in until the outline-to-mesh builder is merged: one extruded block per
// character, as wide as its advance and as tall as the font's cap height, laid out in lines.

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QStringList>

namespace morvex {
namespace {

// Builds the font the geometry is measured in. One particular family name is replaced by another
// family forced to weight 900. The clamp lifts a stored weight of 0, which the Font property
// accepts, up to 1.
QFont viewFont(const TextViewProperties& properties)
{
    const FontObject& f = properties.font();
    QString family = QString::fromStdU16String(f.name);
    int weight = f.weight;
    if (family == QLatin1String("Arial Black")) {
        family = QStringLiteral("Lato");
        weight = 900;
    }
    QFont font(family);
    font.setPixelSize(100);
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    font.setItalic(f.italic);
    return font;
}

// Each face gets its own four vertices carrying that face's normal, so the normal stays flat
// across the face. One box adds 24 vertices and 36 indices (12 triangles), and each face's indices
// are offset by the vertex count before it.
void addBox(TextMesh& mesh, QVector3D lo, QVector3D hi)
{
    const QVector3D normals[6] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (const QVector3D& n : normals) {
        // Two axes spanning the face so that u x v = n (counter-clockwise seen from outside).
        QVector3D u = std::abs(n.z()) > 0 ? QVector3D(1, 0, 0) : std::abs(n.x()) > 0 ? QVector3D(0, 1, 0)
                                                                                      : QVector3D(0, 0, 1);
        QVector3D v = QVector3D::crossProduct(n, u);
        const QVector3D centre = (lo + hi) / 2;
        const QVector3D half = (hi - lo) / 2;
        // This is a componentwise product. n pushes the point out to the face, a and b of ±1 move
        // it to the face's corners, and half scales each axis to the box's extent.
        auto corner = [&](float a, float b) { return centre + (n + a * u + b * v) * half; };
        const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        mesh.vertices.push_back({corner(-1, -1), n});
        mesh.vertices.push_back({corner(1, -1), n});
        mesh.vertices.push_back({corner(1, 1), n});
        mesh.vertices.push_back({corner(-1, 1), n});
        for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            mesh.indices.push_back(base + i);
    }
}

} // namespace

TextMesh buildViewMesh(const TextViewProperties& properties)
{
    const QFont font = viewFont(properties);
    const QFontMetricsF metrics(font);
    const double em = font.pixelSize();
    QString text = QString::fromStdU16String(properties.text());
    // CR LF is replaced first so it counts as a single break: "a\r\nb" gives two lines, not three
    // with an empty one between them.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = text.split(QLatin1Char('\n'));
    const int alignment = properties.integer(Property::Alignment);
    const float depth = static_cast<float>(properties.number(Property::Extrusion));
    const float cap = static_cast<float>(metrics.capHeight() / em);
    const float lineStep = static_cast<float>(metrics.lineSpacing() / em);

    double widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line) / em);

    TextMesh mesh;
    for (qsizetype l = 0; l < lines.size(); ++l) {
        const double width = metrics.horizontalAdvance(lines[l]) / em;
        // Lines are aligned within the widest line's span, which is centred on x = 0. With a
        // widest line of 3 and a line of width 1, left (0) starts at -1.5, right (2) at 0.5, and
        // any other value at -0.5.
        double x = alignment == 0 ? -widest / 2 : alignment == 2 ? widest / 2 - width : -width / 2;
        // Lines stack downward by lineStep and the block is centred on y = 0. For two lines, the
        // first row of boxes starts at lineStep/2 - cap/2 and the second starts one lineStep
        // lower.
        const float y = static_cast<float>(lines.size() - 1) * lineStep / 2 - static_cast<float>(l) * lineStep - cap / 2;
        for (const QChar c : lines[l]) {
            const double advance = metrics.horizontalAdvance(c) / em;
            // Whitespace still advances x but adds no box. Each box covers the middle 84% of its
            // advance, which leaves gaps between letters, and it spans the extrusion depth centred
            // on z = 0.
            if (!c.isSpace())
                addBox(mesh, QVector3D(static_cast<float>(x + advance * 0.08), y, -depth / 2),
                       QVector3D(static_cast<float>(x + advance * 0.92), y + cap, depth / 2));
            x += advance;
        }
    }
    // Empty or all-blank text produces no vertices, and the bounds then keep whatever TextMesh
    // starts with.
    if (!mesh.vertices.empty()) {
        mesh.boundsMin = mesh.boundsMax = mesh.vertices.front().position;
        for (const MeshVertex& v : mesh.vertices) {
            mesh.boundsMin = QVector3D(std::min(mesh.boundsMin.x(), v.position.x()),
                                       std::min(mesh.boundsMin.y(), v.position.y()),
                                       std::min(mesh.boundsMin.z(), v.position.z()));
            mesh.boundsMax = QVector3D(std::max(mesh.boundsMax.x(), v.position.x()),
                                       std::max(mesh.boundsMax.y(), v.position.y()),
                                       std::max(mesh.boundsMax.z(), v.position.z()));
        }
    }
    return mesh;
}

// Reports the family Qt actually resolved, not the one requested. " Black" is appended when the
// resolved weight is 900 or more.
QString drawnFaceName(const TextViewProperties& properties)
{
    const QFontInfo info(viewFont(properties));
    return info.family() + (info.weight() >= 900 ? QStringLiteral(" Black") : QString());
}

} // namespace morvex
