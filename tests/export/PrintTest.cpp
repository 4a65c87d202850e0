// Prints: plates, engraving, stencils, layered letters, 3MF and one STL per body. Every body is
// read back by independent readers (lib3mf for 3MF, assimp for STL and OBJ) and checked as a
// solid; then the property each layout promises.

#include "ExportTestSupport.h"
#include "MeshChecks.h"
#include "ThreeMfReadBack.h"

#include "export/ExportError.h"
#include "export/TextExport.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <numeric>
#include <set>

namespace morvex {
namespace {

using test::ThreeMf;
using test::ThreeMfBody;

// Heights below are compared in millimetres, so this allows a tenth of a micrometre of float
// rounding between bodies read back from a file.
constexpr float kTolerance = 1e-4f;

// Every print in this file uses this one shape, Lato at weight 900 and left aligned, so the
// expected heights, piece counts and stroke widths all rest on that face's outlines.
TextShape latoShape(const QString& text)
{
    TextShape shape;
    shape.text = text;
    shape.font.family = QStringLiteral("Lato");
    shape.font.weight = 900;
    shape.alignment = TextAlignment::Left;
    return shape;
}

float minZ(const TextMesh& m)
{
    // Starts at the largest float, so an empty mesh yields that value rather than zero.
    float z = std::numeric_limits<float>::max();
    for (const MeshVertex& v : m.vertices)
        z = std::min(z, v.position.z());
    return z;
}

float maxZ(const TextMesh& m)
{
    // Starts at the lowest float, so an empty mesh yields that value; maxZ and minZ of one empty
    // mesh never meet.
    float z = std::numeric_limits<float>::lowest();
    for (const MeshVertex& v : m.vertices)
        z = std::max(z, v.position.z());
    return z;
}

// Heights of the horizontal faces that face up (all three corners at one height, winding +Z).
std::set<float> upFacingLevels(const TextMesh& m)
{
    // A std::set keeps each height once, so a plate whose pocket floors all lie at 2 mm adds 2
    // only once.
    std::set<float> levels;
    // The bound t + 2 < size skips any trailing indices that do not make a whole triangle.
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const QVector3D a = m.vertices[m.indices[t]].position, b = m.vertices[m.indices[t + 1]].position,
                        c = m.vertices[m.indices[t + 2]].position;
        // Heights must match exactly, not within a tolerance; a positive z in the cross product
        // means counter-clockwise seen from above. For a=(0,0,2), b=(1,0,2), c=(0,1,2) the cross
        // product is (0,0,1), so 2 is recorded; the same corners in the order a, c, b give
        // (0,0,-1), a floor facing down, and are skipped.
        if (a.z() == b.z() && b.z() == c.z() && QVector3D::crossProduct(b - a, c - a).z() > 0.0f)
            levels.insert(a.z());
    }
    return levels;
}

// Pieces of a mesh that share no welded vertex.
int connectedPieces(const TextMesh& m)
{
    // Vertices are welded by exact position: two vertices at the same point get one id even when
    // the mesh stores them separately, as the faces of a solid often do.
    std::map<std::array<float, 3>, int> ids;
    std::vector<int> parent;
    auto id = [&](const QVector3D& p) {
        // A new point's id is the current size of parent, and it becomes its own root, so ids run
        // 0, 1, 2… in the order points first appear.
        const auto [it, added] = ids.try_emplace({p.x(), p.y(), p.z()}, static_cast<int>(parent.size()));
        if (added)
            parent.push_back(it->second);
        return it->second;
    };
    // A std::function lets the lambda call itself; each lookup also points every visited node
    // straight at its root, keeping later lookups short.
    std::function<int(int)> find = [&](int i) { return parent[i] == i ? i : parent[i] = find(parent[i]); };
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        // Only positions that an index refers to get an id, so unused vertices never count as a
        // piece, and a mesh with no triangles has no pieces.
        const int a = id(m.vertices[m.indices[t]].position);
        const int b = id(m.vertices[m.indices[t + 1]].position);
        const int c = id(m.vertices[m.indices[t + 2]].position);
        // Joining both other corners to the root of the first puts all three corners of a triangle
        // in one set; the pieces are then the triangles linked through shared corners.
        parent[find(b)] = find(a);
        parent[find(c)] = find(a);
    }
    std::set<int> roots;
    // Each id is counted by its root, so the number of distinct roots is the number of pieces.
    for (int i = 0; i < static_cast<int>(parent.size()); ++i)
        roots.insert(find(i));
    return static_cast<int>(roots.size());
}

// Each piece's top face: its middle and the direction of its longest extent.
struct PieceAxis {
    QPointF middle;
    QPointF direction;
};

std::vector<PieceAxis> pieceAxes(const TextMesh& m)
{
    // The top is the height of the whole mesh, so only pieces whose top face reaches that exact
    // height get an axis; with one extrusion depth that is every letter.
    const float top = maxZ(m);
    std::map<std::array<float, 3>, int> ids;
    std::vector<int> parent;
    std::vector<QVector3D> points;
    // Same welding and union-find as connectedPieces, but each new id also records its point, so
    // that a root's corners can be found again afterwards.
    auto id = [&](const QVector3D& p) {
        const auto [it, added] = ids.try_emplace({p.x(), p.y(), p.z()}, static_cast<int>(parent.size()));
        if (added) {
            parent.push_back(it->second);
            points.push_back(p);
        }
        return it->second;
    };
    std::function<int(int)> find = [&](int i) { return parent[i] == i ? i : parent[i] = find(parent[i]); };
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const int a = id(m.vertices[m.indices[t]].position), b = id(m.vertices[m.indices[t + 1]].position),
                  c = id(m.vertices[m.indices[t + 2]].position);
        parent[find(b)] = find(a);
        parent[find(c)] = find(a);
    }
    // The map is ordered by root id, not by position, so the first and last axes are two different
    // pieces but not necessarily the outermost ones.
    std::map<int, std::vector<QPointF>> tops;
    for (int i = 0; i < static_cast<int>(points.size()); ++i) {
        if (points[i].z() == top)
            tops[find(i)].push_back(QPointF(points[i].x(), points[i].y()));
    }
    std::vector<PieceAxis> axes;
    for (const auto& [root, corners] : tops) {
        QPointF mean;
        for (const QPointF& p : corners)
            mean += p / static_cast<double>(corners.size());
        double xx = 0, xy = 0, yy = 0;
        for (const QPointF& p : corners) {
            const QPointF d = p - mean;
            xx += d.x() * d.x();
            xy += d.x() * d.y();
            yy += d.y() * d.y();
        }
        // The principal axis of the corners' 2×2 covariance. Corners at (±2, ±0.5) give xx=16,
        // yy=1 and xy=0, so atan2(0, 15)=0 and the direction is (1,0). A stem with corners at
        // (±0.5, ±2) gives atan2(0, -15)=π, so the angle is π/2 and the direction is (0,1).
        const double angle = 0.5 * std::atan2(2.0 * xy, xx - yy);
        axes.push_back({mean, QPointF(std::cos(angle), std::sin(angle))});
    }
    return axes;
}

// Stems laid on a circle stand upright when every stem's long axis runs through one point,
// the circle's centre: below the stems for a positive radius, above them for a negative one,
// and about the radius plus (or minus) half a stem from each.
void expectStemsUpright(const TextMesh& text, double radius, double halfStem)
{
    // The centre is taken from the first and last pieces alone; every piece is then checked
    // against it, so three or more pieces are needed for the check to test anything.
    const std::vector<PieceAxis> axes = pieceAxes(text);
    ASSERT_GE(axes.size(), 3u);
    const PieceAxis& a = axes.front();
    const PieceAxis& b = axes.back();
    // a.middle + t a.direction = b.middle + s b.direction
    const double det = a.direction.x() * -b.direction.y() + b.direction.x() * a.direction.y();
    // Nearly parallel axes meet far away or nowhere, so the test stops instead of judging stems
    // against a meaningless centre.
    ASSERT_GT(std::abs(det), 1e-3);
    const QPointF d = b.middle - a.middle;
    const double t = (d.x() * -b.direction.y() + b.direction.x() * d.y()) / det;
    const QPointF centre = a.middle + t * a.direction;
    // With the 10 mm cap height set by the parametrised test, halfStem is 5: radius 30 puts each
    // stem's middle 35 mm from the centre, and radius −40 puts it 40 − 5 = 35 mm from the centre.
    const double expected = std::abs(radius) + (radius > 0 ? halfStem : -halfStem);
    for (const PieceAxis& piece : axes) {
        const QPointF toCentre = centre - piece.middle;
        const double distance = std::hypot(toCentre.x(), toCentre.y());
        EXPECT_NEAR(distance, expected, 0.5);
        // The long axis points at the centre.
        EXPECT_GT(std::abs(toCentre.x() * piece.direction.x() + toCentre.y() * piece.direction.y()) / distance, 0.999);
        // A positive radius curves the text over a centre below it; a negative one curves it along
        // the bottom of a centre above it.
        if (radius > 0)
            EXPECT_LT(centre.y(), piece.middle.y());
        else
            EXPECT_GT(centre.y(), piece.middle.y());
    }
}

// Whether every point of the text's bottom face lies on the plate's top face (in x and y), so
// that no letter hangs past the plate's edge.
void expectLettersOnThePlate(const TextMesh& plate, const TextMesh& text)
{
    // Only plate triangles with all three corners within 1e-4 of its highest point count as its
    // top face.
    const float top = maxZ(plate);
    const float bottom = minZ(text);
    std::vector<std::array<QPointF, 3>> topTriangles;
    for (std::size_t k = 0; k + 2 < plate.indices.size(); k += 3) {
        std::array<QPointF, 3> t;
        bool onTop = true;
        for (int i = 0; i < 3; ++i) {
            const QVector3D& v = plate.vertices[plate.indices[k + i]].position;
            onTop = onTop && std::abs(v.z() - top) < 1e-4f;
            t[i] = QPointF(v.x(), v.y());
        }
        if (onTop)
            topTriangles.push_back(t);
    }
    ASSERT_FALSE(topTriangles.empty());
    // A point counts as inside when the three edge tests all agree in sign, which accepts either
    // winding; the 1e-6 slack counts points lying on a triangle's edge, where letters and plate
    // meet flush.
    const auto inside = [&](QPointF p) {
        for (const auto& t : topTriangles) {
            const auto side = [](QPointF a, QPointF b, QPointF c) {
                return (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
            };
            const double d0 = side(t[0], t[1], p), d1 = side(t[1], t[2], p), d2 = side(t[2], t[0], p);
            const double e = 1e-6;
            if ((d0 >= -e && d1 >= -e && d2 >= -e) || (d0 <= e && d1 <= e && d2 <= e))
                return true;
        }
        return false;
    };
    int outside = 0;
    // Only the letters' corners on their lowest level are tested, and only their corners, not
    // points along their edges.
    for (const MeshVertex& v : text.vertices)
        if (std::abs(v.position.z() - bottom) < 1e-4f && !inside(QPointF(v.position.x(), v.position.y())))
            ++outside;
    EXPECT_EQ(outside, 0) << "letter corners past the plate's edge";
}

// Returns the first body with that name, or nullptr; the promises dereference the result directly,
// relying on the body list already checked against the case's names.
const ThreeMfBody* bodyNamed(const ThreeMf& file, const char* name)
{
    for (const ThreeMfBody& b : file.bodies) {
        if (b.name == QLatin1String(name))
            return &b;
    }
    return nullptr;
}

// A volume of PrusaSlicer's model config: a run of its object's triangles.
struct SlicerVolume {
    // First and last are the volume's triangle ids in its object, both inclusive: a body of 10
    // triangles starting at 0 has last 9.
    std::size_t first = 0, last = 0;
    QString name;
    int extruder = 0;
};

// Reads the slicer's model config: each volume element opens a new entry, and volume metadata that
// follows it sets that entry's name and extruder; metadata before any volume is ignored.
std::vector<SlicerVolume> prusaVolumes(const QByteArray& config)
{
    std::vector<SlicerVolume> volumes;
    QXmlStreamReader xml(config);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("volume")) {
            volumes.push_back({xml.attributes().value(QLatin1String("firstid")).toULongLong(),
                               xml.attributes().value(QLatin1String("lastid")).toULongLong(), {}, 0});
        } else if (xml.name() == QLatin1String("metadata") && !volumes.empty() &&
                   xml.attributes().value(QLatin1String("type")) == QLatin1String("volume")) {
            const auto key = xml.attributes().value(QLatin1String("key"));
            const QString value = xml.attributes().value(QLatin1String("value")).toString();
            if (key == QLatin1String("name"))
                volumes.back().name = value;
            else if (key == QLatin1String("extruder"))
                volumes.back().extruder = value.toInt();
        }
    }
    // A parse error is reported as a test failure, but the volumes read up to that point are still
    // returned.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return volumes;
}

struct PrintCase {
    const char* name;
    QString text;
    // Changes the print options from the suite's defaults; bodies lists the expected body names in
    // file order; promise runs last, on the file as read back.
    std::function<void(PrintOptions&)> set;
    std::vector<const char*> bodies;  // names, in file order
    std::function<void(const ThreeMf&)> promise;
};

// Lets googletest print a failing parameter as its name.
void PrintTo(const PrintCase& c, std::ostream* os)
{
    *os << c.name;
}

// Three distinct colours, so a body's colour in the file shows which option it took: letters'
// face, their sides, or the plate.
const QColor kFace(0xc0, 0x39, 0x2b);
const QColor kSide(0x20, 0x60, 0xa0);
const QColor kPlate(0x10, 0x10, 0x10);

std::vector<PrintCase> printCases()
{
    return {
        {"text_alone", QStringLiteral("Morvex"), [](PrintOptions&) {}, {"text"},
         [](const ThreeMf& f) {
             // With no plate or layers there is one body, and it takes the face colour.
             EXPECT_EQ(f.bodies[0].colour.rgba(), kFace.rgba());
             EXPECT_EQ(f.metadata.at("Title"), QStringLiteral("Morvex"));
             EXPECT_TRUE(f.metadata.at("Application").startsWith(QStringLiteral("morvex-text3d ")));
             EXPECT_TRUE(f.metadata.at("Description").contains(QStringLiteral("Lato")));
             // Lato's name table has both.
             EXPECT_TRUE(f.metadata.at("Copyright").contains(QStringLiteral("Copyright")));
             EXPECT_FALSE(f.metadata.at("LicenseTerms").isEmpty());
         }},
        // Markup and a control character in the title: the package still parses, and keeps
        // the title as far as XML can hold it.
        {"title_with_markup", QStringLiteral("R&D <\"x\"> \u0001"), [](PrintOptions&) {}, {"text"},
         [](const ThreeMf& f) {
             ASSERT_TRUE(f.metadata.count("Title"));
             // lib3mf hands a value back as it stands in the file; an XML reader reads it.
             QXmlStreamReader xml(QStringLiteral("<t>") + f.metadata.at("Title") + QStringLiteral("</t>"));
             ASSERT_TRUE(xml.readNextStartElement());
             EXPECT_EQ(xml.readElementText(), QStringLiteral("R&D <\"x\"> \uFFFD"));
             EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
         }},
        {"rounded_plate_letters_stand_on_its_top",
         QStringLiteral("Morvex"),
         [](PrintOptions& p) {
             p.plate = PlateShape::Rounded;
             p.plateThicknessMm = 2.0;
             p.embossMm = 1.5;
         },
         {"plate", "text"},
         [](const ThreeMf& f) {
             const TextMesh& plate = bodyNamed(f, "plate")->mesh;
             const TextMesh& text = bodyNamed(f, "text")->mesh;
             // The plate starts exactly at zero, so a slicer sets it on the bed unmoved.
             EXPECT_EQ(minZ(plate), 0.0f);
             EXPECT_NEAR(maxZ(plate), 2.0f, kTolerance);
             // They meet in a plane, without a gap or an overlap.
             EXPECT_EQ(minZ(text), maxZ(plate));
             EXPECT_NEAR(maxZ(text) - minZ(text), 1.5f, kTolerance);
             EXPECT_EQ(bodyNamed(f, "plate")->colour.rgba(), kPlate.rgba());
             EXPECT_EQ(bodyNamed(f, "text")->colour.rgba(), kFace.rgba());
             // The second body, the text, is on extruder 2 in the PrusaSlicer config.
             EXPECT_TRUE(f.prusaConfig.contains("key=\"extruder\" value=\"2\""));
             EXPECT_TRUE(f.bambuConfig.contains("subtype=\"normal_part\""));
         }},
        // A corner radius far above the margin, and a capsule around two lines: the rounded ends
        // would cut the outer letters' corners unless the plate grows to hold them.
        {"rounded_corners_wider_than_the_margin_keep_the_letters_on",
         QStringLiteral("HXH"),
         [](PrintOptions& p) {
             // A 10 mm radius against a 1 mm margin puts the rounded corners well inside the
             // letters' bounding box unless the plate grows.
             p.plate = PlateShape::Rounded;
             p.cornerRadiusMm = 10.0;
             p.marginMm = 1.0;
         },
         {"plate", "text"},
         [](const ThreeMf& f) { expectLettersOnThePlate(bodyNamed(f, "plate")->mesh, bodyNamed(f, "text")->mesh); }},
        {"capsule_around_two_lines_keeps_the_letters_on",
         QStringLiteral("HXH\nHXH"),
         [](PrintOptions& p) { p.plate = PlateShape::Capsule; },
         {"plate", "text"},
         [](const ThreeMf& f) { expectLettersOnThePlate(bodyNamed(f, "plate")->mesh, bodyNamed(f, "text")->mesh); }},
        {"engraved_pockets_as_deep_as_asked",
         QStringLiteral("Ab"),
         [](PrintOptions& p) {
             // A 3 mm plate engraved 1 mm deep: pocket floors at 2 mm and the top at 3 mm, the
             // only two up-facing levels.
             p.plate = PlateShape::Rectangle;
             p.plateThicknessMm = 3.0;
             p.relief = Relief::Engrave;
             p.engraveMm = 1.0;
         },
         {"plate"},
         [](const ThreeMf& f) {
             const std::set<float> levels = upFacingLevels(f.bodies[0].mesh);
             ASSERT_EQ(levels.size(), 2u);
             EXPECT_NEAR(*levels.begin(), 2.0f, kTolerance);   // pocket floors
             EXPECT_NEAR(*levels.rbegin(), 3.0f, kTolerance);  // the plate's top
             // Engraving leaves the plate whole; pockets must not cut it apart.
             EXPECT_EQ(connectedPieces(f.bodies[0].mesh), 1);
         }},
        {"stencil_is_one_piece",
         QStringLiteral("OBA8"),
         [](PrintOptions& p) {
             p.plate = PlateShape::Capsule;
             // A stencil cuts the letters right through the plate, so the bridges have to hold
             // counters such as the inside of an O to the rest.
             p.stencil = true;
             p.bridgeMm = 1.0;
         },
         {"plate"},
         [](const ThreeMf& f) {
             EXPECT_EQ(connectedPieces(f.bodies[0].mesh), 1);
             // One up-facing level means the letters were cut through, with no pocket floors.
             EXPECT_EQ(upFacingLevels(f.bodies[0].mesh).size(), 1u);
         }},
        // Many loose counters, bridged together round by round, and the counter of an "a"
        // inside the "@": the bridge out of it lands on the loose ring around it first.
        {"stencil_of_many_counters_is_one_piece",
         QStringLiteral("O8O8O8\n@B@Q@A"),
         [](PrintOptions& p) {
             p.plate = PlateShape::Rectangle;
             p.stencil = true;
             p.bridgeMm = 0.8;
         },
         {"plate"},
         [](const ThreeMf& f) {
             // Exactly one piece: every counter among the many bridged in, including the a inside
             // each @, is joined to the plate.
             EXPECT_EQ(connectedPieces(f.bodies[0].mesh), 1);
             EXPECT_EQ(upFacingLevels(f.bodies[0].mesh).size(), 1u);
         }},
        {"color_layers_snapped_to_layers",
         QStringLiteral("Hi"),
         [](PrintOptions& p) {
             p.plate = PlateShape::Rectangle;
             p.plateThicknessMm = 2.0;
             p.embossMm = 1.1;  // 5.5 layers: 6
             p.colorLayers = 2;
             p.layerHeightMm = 0.2;
         },
         {"plate", "text", "text-top"},
         [](const ThreeMf& f) {
             const TextMesh& text = bodyNamed(f, "text")->mesh;
             const TextMesh& top = bodyNamed(f, "text-top")->mesh;
             // Six 0.2 mm layers above the 2 mm plate reach 3.2 mm; the top two layers, 0.4 mm,
             // make text-top from 2.8 to 3.2, and text holds the rest from 2.0 to 2.8.
             EXPECT_NEAR(minZ(text), 2.0f, kTolerance);
             EXPECT_EQ(maxZ(text), minZ(top));
             EXPECT_NEAR(maxZ(top) - minZ(top), 0.4f, kTolerance);
             EXPECT_NEAR(maxZ(top), 3.2f, kTolerance);
             EXPECT_EQ(bodyNamed(f, "text")->colour.rgba(), kSide.rgba());
             EXPECT_EQ(bodyNamed(f, "text-top")->colour.rgba(), kFace.rgba());
         }},
        {"arc_over_the_top_letters_upright", QStringLiteral("IIIII"), [](PrintOptions& p) { p.arcRadiusMm = 30.0; },
         {"text"}, [](const ThreeMf& f) { expectStemsUpright(f.bodies[0].mesh, 30.0, 5.0); }},
        {"arc_inside_along_the_bottom_on_a_disc", QStringLiteral("IIIII"),
         [](PrintOptions& p) {
             // A negative radius lays the text inside the circle, along its bottom, here on a
             // round plate.
             p.arcRadiusMm = -40.0;
             p.plate = PlateShape::Circle;
         },
         {"plate", "text"}, [](const ThreeMf& f) { expectStemsUpright(bodyNamed(f, "text")->mesh, -40.0, 5.0); }},
        {"layers_without_plate", QStringLiteral("xo"),
         [](PrintOptions& p) {
             // One colour layer of 0.3 mm: text-top, the second body, must be exactly one layer
             // thick.
             p.colorLayers = 1;
             p.layerHeightMm = 0.3;
         },
         {"text", "text-top"},
         [](const ThreeMf& f) { EXPECT_NEAR(maxZ(f.bodies[1].mesh) - minZ(f.bodies[1].mesh), 0.3f, kTolerance); }},
    };
}

// Runs each case of printCases as its own test, named after the case.
class PrintLayoutTest : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintLayoutTest, EveryBodyIsASolidAndTheLayoutKeepsItsPromise)
{
    const PrintCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TextExportOptions options;
    options.format = ExportFormat::ThreeMf;
    // 10 mm capitals make every height and distance in the promises a plain number, for example
    // the 5 mm half stem.
    options.capHeightMm = 10.0;
    options.faceColor = kFace;
    options.sideColor = kSide;
    options.print.plateColor = kPlate;
    // Applied after the defaults above, so a case can override the plate colour as well.
    c.set(options.print);
    const QString path = dir.filePath(QStringLiteral("print.3mf"));
    const TextExportResult result = exportText(latoShape(c.text), options, path);
    EXPECT_TRUE(result.summary.closed());

    const ThreeMf file = test::readThreeMf(path);
    ASSERT_TRUE(file.read) << file.error.toStdString();
    // The file must declare millimetres; otherwise a slicer would scale every expected size.
    EXPECT_TRUE(file.millimetres);
    ASSERT_EQ(file.bodies.size(), c.bodies.size());
    // One object of parts: a slicer moves and drops the bodies together.
    EXPECT_EQ(file.meshObjects, 1);
    EXPECT_EQ(file.componentsObjects, 0);
    EXPECT_EQ(file.buildItems, 1);
    // The PrusaSlicer config must list one volume per body, in the same order as the bodies.
    const std::vector<SlicerVolume> volumes = prusaVolumes(file.prusaConfig);
    ASSERT_EQ(volumes.size(), c.bodies.size()) << file.prusaConfig.toStdString();
    std::size_t triangles = 0;
    for (std::size_t i = 0; i < c.bodies.size(); ++i) {
        const ThreeMfBody& body = file.bodies[i];
        SCOPED_TRACE(body.name.toStdString());
        EXPECT_EQ(body.name, QLatin1String(c.bodies[i]));
        EXPECT_TRUE(body.colour.isValid());
        // manifoldAndOriented comes from the 3MF reader; the checks that follow are this suite's
        // own, so two independent readings agree.
        EXPECT_TRUE(body.manifoldAndOriented);
        EXPECT_TRUE(test::isClosedManifold(body.mesh));
        EXPECT_TRUE(test::noDegenerateTriangles(body.mesh));
        // A positive signed volume means the triangles wind outward; an inside-out body gives a
        // negative one.
        EXPECT_GT(test::signedVolume(body.mesh), 0.0);
        // PrusaSlicer's volume for the body is exactly its triangles, on the next extruder.
        EXPECT_EQ(volumes[i].name, body.name);
        EXPECT_EQ(volumes[i].first, body.firstTriangle);
        // Body triangles run consecutively in the one object, so the last id is first + count − 1.
        EXPECT_EQ(volumes[i].last, body.firstTriangle + body.mesh.indices.size() / 3 - 1);
        // Extruders are numbered from 1 in file order: the first body on 1, the second on 2.
        EXPECT_EQ(volumes[i].extruder, static_cast<int>(i) + 1);
        triangles += body.mesh.indices.size() / 3;
    }
    // The file holds exactly the triangles the export's summary counted, neither more nor fewer.
    EXPECT_EQ(triangles, result.summary.triangles);
    EXPECT_EQ(result.bodies.size(), c.bodies.size());
    c.promise(file);
}

// Test names come from the case names, which hold only letters and underscores, as googletest
// requires.
INSTANTIATE_TEST_SUITE_P(Layouts, PrintLayoutTest, ::testing::ValuesIn(printCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The letters' top faces drawn into a bitmap, `pixelsPerMm` pixels per millimetre.
QImage topFaces(const TextMesh& m, double pixelsPerMm)
{
    // Bounds are taken over all vertices, but only triangles whose three corners lie exactly at
    // the highest point are drawn.
    const float top = maxZ(m);
    float left = std::numeric_limits<float>::max(), bottom = left, right = std::numeric_limits<float>::lowest(),
          high = right;
    for (const MeshVertex& v : m.vertices) {
        left = std::min(left, v.position.x());
        right = std::max(right, v.position.x());
        bottom = std::min(bottom, v.position.y());
        high = std::max(high, v.position.y());
    }
    const int margin = 4;
    // Ten millimetres at 40 pixels per millimetre is 400 pixels, plus a 4-pixel border on each
    // side, 408 in all.
    QImage image(static_cast<int>((right - left) * pixelsPerMm) + 2 * margin,
                 static_cast<int>((high - bottom) * pixelsPerMm) + 2 * margin, QImage::Format_Grayscale8);
    image.fill(0);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    auto at = [&](const QVector3D& p) {
        // y is flipped, so the highest point lands in the top row, as an image is read.
        return QPointF(margin + (p.x() - left) * pixelsPerMm, margin + (high - p.y()) * pixelsPerMm);
    };
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const QVector3D a = m.vertices[m.indices[t]].position, b = m.vertices[m.indices[t + 1]].position,
                        c = m.vertices[m.indices[t + 2]].position;
        if (a.z() == top && b.z() == top && c.z() == top)
            painter.drawPolygon(QPolygonF{at(a), at(b), at(c)});
    }
    return image;
}

// Pixels within `radius` of a background pixel cleared: an erosion by a disc.
QImage eroded(const QImage& image, int radius)
{
    // Each test reads the input image, never the output, so a cleared pixel does not spread the
    // erosion further within one pass.
    QImage out = image;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!image.pixelColor(x, y).value())
                continue;
            bool keep = true;
            for (int dy = -radius; dy <= radius && keep; ++dy) {
                for (int dx = -radius; dx <= radius && keep; ++dx) {
                    if (dx * dx + dy * dy > radius * radius)
                        continue;
                    const int u = x + dx, v = y + dy;
                    // A neighbour beyond the image counts as background, so shapes touching the
                    // edge erode from it too.
                    keep = u >= 0 && v >= 0 && u < image.width() && v < image.height() && image.pixelColor(u, v).value();
                }
            }
            if (!keep)
                out.setPixelColor(x, y, Qt::black);
        }
    }
    return out;
}

// Four-connected pieces of set pixels.
int pixelPieces(QImage image)
{
    // The image is taken by value because visited pixels are cleared to black; the caller's image
    // stays untouched.
    int pieces = 0;
    std::vector<QPoint> stack;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!image.pixelColor(x, y).value())
                continue;
            ++pieces;
            stack.push_back({x, y});
            image.setPixelColor(x, y, Qt::black);
            while (!stack.empty()) {
                const QPoint p = stack.back();
                stack.pop_back();
                // Only the four direct neighbours count, so two pixels touching at a corner are
                // separate pieces.
                for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint q = p + d;
                    if (q.x() >= 0 && q.y() >= 0 && q.x() < image.width() && q.y() < image.height() &&
                        image.pixelColor(q).value()) {
                        image.setPixelColor(q, Qt::black);
                        stack.push_back(q);
                    }
                }
            }
        }
    }
    return pieces;
}

// A hairline face at 5 mm has strokes a nozzle cannot draw. With --min-stroke 0.8 mm, eroding the
// letters' top (drawn into a bitmap, apart from the geometry code) by a little under 0.4 mm
// breaks no letter; without it, the same erosion does.
TEST(PrintStrokes, ThickenedStrokesAreAtLeastTheMinimumMeasuredOnABitmap)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TextShape shape = latoShape(QStringLiteral("Hil"));
    shape.font.weight = 100;
    constexpr double kPixelsPerMm = 40.0;
    constexpr double kMin = 0.8;
    // 0.5 × 0.8 × 40 × 0.9 = 14.4, truncated to 14 pixels, 0.35 mm: a stroke 0.8 mm wide (32
    // pixels) keeps 4 pixels after eroding from both sides, while one under 28 pixels, 0.7 mm,
    // vanishes and splits its letter.
    const int radius = static_cast<int>(0.5 * kMin * kPixelsPerMm * 0.9);
    for (const bool thicken : {false, true}) {
        SCOPED_TRACE(thicken ? "thickened" : "as drawn");
        TextExportOptions options;
        options.format = ExportFormat::ThreeMf;
        options.capHeightMm = 5.0;
        options.measureStrokes = true;
        options.print.minStrokeMm = thicken ? kMin : 0.0;
        options.print.colorLayers = thicken ? 0 : 1;  // the letters rebuilt from their outline either way
        options.print.layerHeightMm = 0.1;
        const QString path = dir.filePath(thicken ? QStringLiteral("thick.3mf") : QStringLiteral("thin.3mf"));
        // The three trailing arguments are passed empty.
        const TextExportResult result = exportText(shape, options, path, {}, {}, {});
        // measureStrokes being set is what makes the export report a thinnest stroke at all; a
        // negative value would mean nothing was measured.
        ASSERT_GE(result.thinnestStrokeMm, 0.0);
        const ThreeMf file = test::readThreeMf(path);
        ASSERT_TRUE(file.read);
        // The thin run asked for one colour layer, so its letters' top lies in text-top; the
        // thickened run has no layers, so it lies in text.
        const ThreeMfBody* text = bodyNamed(file, thicken ? "text" : "text-top");
        ASSERT_NE(text, nullptr);
        const QImage letters = topFaces(text->mesh, kPixelsPerMm);
        const int pieces = pixelPieces(letters);
        // Counted before erosion, so both runs start from the same four shapes and only the
        // erosion can change the count.
        EXPECT_EQ(pieces, 4);  // H, i's stem and dot, l
        if (thicken) {
            EXPECT_GE(result.thinnestStrokeMm, kMin - 0.01);
            EXPECT_GT(result.strokeGrownMm, 0.0);
            EXPECT_LT(result.strokeBeforeMm, kMin);
            // With strokes at least the minimum width, erosion just under half of it splits no
            // shape.
            EXPECT_EQ(pixelPieces(eroded(letters, radius)), pieces);
        } else {
            EXPECT_LT(result.thinnestStrokeMm, kMin);
            // Without thickening, the hairline strokes vanish or split under the same erosion.
            EXPECT_NE(pixelPieces(eroded(letters, radius)), pieces);
        }
    }
}

// Formats that hold one mesh get the print as one solid; --split gives one STL per body.
TEST(PrintFiles, OneSolidPerFileInEveryFormat)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        ExportFormat format;
        Relief relief;
        bool split;
        QStringList files;
    } cases[] = {
        {"stl_emboss_united", ExportFormat::Stl, Relief::Emboss, false, {QStringLiteral("a.stl")}},
        {"obj_engrave", ExportFormat::Obj, Relief::Engrave, false, {QStringLiteral("b.obj"), QStringLiteral("b.mtl")}},
        {"split_stl", ExportFormat::Stl, Relief::Emboss, true, {QStringLiteral("c-plate.stl"), QStringLiteral("c-text.stl")}},
    };
    // Each case's base name: an OBJ also writes an MTL beside it, and split STL files take the
    // base name with -plate and -text appended.
    const char* names[] = {"a.stl", "b.obj", "c.stl"};
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextExportOptions options;
        options.format = c.format;
        options.print.plate = PlateShape::Rounded;
        options.print.relief = c.relief;
        options.print.engraveMm = 0.8;
        options.print.split = c.split;
        const QString path = dir.filePath(QString::fromLatin1(names[i++]));
        const TextExportResult result = exportText(latoShape(QStringLiteral("Ok 8")), options, path);
        ASSERT_EQ(result.files.size(), c.files.size());
        for (qsizetype f = 0; f < c.files.size(); ++f) {
            EXPECT_EQ(result.files[f], dir.filePath(c.files[f]));
            // An MTL holds materials, not a mesh, so there is nothing to read back as a solid.
            if (c.files[f].endsWith(QLatin1String(".mtl")))
                continue;
            const test::ReadBack read = test::readWithAssimp(result.files[f]);
            // Assimp's corners are checked for watertightness apart from this project's own
            // readers.
            EXPECT_TRUE(test::isWatertight(read.corners));
        }
    }
}

// The STL files --split writes share the 3MF's origin: loaded together they stand where the
// one 3MF object's parts stand, the letters on the plate's top.
TEST(PrintFiles, SplitFilesShareTheOriginOfTheWholePrint)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TextExportOptions options;
    options.print.plate = PlateShape::Rounded;
    options.print.embossMm = 1.5;
    options.print.colorLayers = 2;
    // Two colour layers of 0.25 mm give three bodies: plate, text and text-top.
    options.print.layerHeightMm = 0.25;
    options.format = ExportFormat::ThreeMf;
    const QString whole = dir.filePath(QStringLiteral("whole.3mf"));
    exportText(latoShape(QStringLiteral("Ada\nLovelace")), options, whole);
    const ThreeMf file = test::readThreeMf(whole);
    ASSERT_TRUE(file.read) << file.error.toStdString();
    ASSERT_EQ(file.bodies.size(), 3u);

    options.format = ExportFormat::Stl;
    options.print.split = true;
    // With split, part.stl becomes one file per body, part-<body name>.stl, which is how the loop
    // below finds each.
    const TextExportResult split = exportText(latoShape(QStringLiteral("Ada\nLovelace")), options,
                                              dir.filePath(QStringLiteral("part.stl")));
    ASSERT_EQ(split.files.size(), 3);
    for (const ThreeMfBody& body : file.bodies) {
        SCOPED_TRACE(body.name.toStdString());
        // Start values beyond any plausible coordinate, so the first vertex sets both bounds.
        QVector3D lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
        for (const MeshVertex& v : body.mesh.vertices) {
            for (int axis = 0; axis < 3; ++axis) {
                lo[axis] = std::min(lo[axis], v.position[axis]);
                hi[axis] = std::max(hi[axis], v.position[axis]);
            }
        }
        const test::ReadBack read =
            test::readWithAssimp(dir.filePath(QStringLiteral("part-%1.stl").arg(body.name)));
        for (int axis = 0; axis < 3; ++axis) {
            // Each STL's bounds must equal its 3MF body's bounds on every axis, so neither was
            // recentred or dropped to the bed on its own.
            EXPECT_NEAR(read.boundsMin[axis], lo[axis], 1e-4f) << "axis " << axis;
            EXPECT_NEAR(read.boundsMax[axis], hi[axis], 1e-4f) << "axis " << axis;
        }
    }
    // The letters stand on the plate's top, as in the 3MF.
    EXPECT_NEAR(minZ(bodyNamed(file, "text")->mesh), maxZ(bodyNamed(file, "plate")->mesh), kTolerance);
}

// Values no print can be made of: a clear error, and nothing written.
TEST(PrintFiles, HostileValuesAreRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        std::function<void(PrintOptions&)> set;
        const char* message;
    } cases[] = {
        {"plate_thinner_than_engraving",
         [](PrintOptions& p) {
             p.plate = PlateShape::Rectangle;
             p.plateThicknessMm = 1.0;
             p.relief = Relief::Engrave;
             p.engraveMm = 1.5;
         },
         "less than the plate's thickness"},
        {"engraving_as_deep_as_plate_after_snapping",
         [](PrintOptions& p) {
             // In 0.5 mm layers the 0.9 mm engraving takes two whole layers, 1.0 mm, as thick as
             // the plate, so it is refused after snapping even though 0.9 is below 1.0.
             p.plate = PlateShape::Rectangle;
             p.plateThicknessMm = 1.0;
             p.relief = Relief::Engrave;
             p.engraveMm = 0.9;
             p.layerHeightMm = 0.5;
         },
         "less than the plate's thickness"},
        {"margin_1e9", [](PrintOptions& p) { p.plate = PlateShape::Rounded; p.marginMm = 1e9; }, "--margin"},
        {"nan_thickness", [nan](PrintOptions& p) { p.plate = PlateShape::Rounded; p.plateThicknessMm = nan; }, "--plate-thickness"},
        {"nan_corner", [nan](PrintOptions& p) { p.plate = PlateShape::Rounded; p.cornerRadiusMm = nan; }, "--corner-radius"},
        {"stencil_without_plate", [](PrintOptions& p) { p.stencil = true; }, "--plate"},
        {"layers_without_height", [](PrintOptions& p) { p.colorLayers = 3; }, "--layer-height"},
        {"bridge_too_wide_to_cut",
         [](PrintOptions& p) {
             p.plate = PlateShape::Rectangle;
             p.stencil = true;
             p.bridgeMm = 1e9;
         },
         "--bridge"},
        {"plate_too_large", [](PrintOptions& p) { p.plate = PlateShape::Rectangle; p.marginMm = 6000.0; }, "at most"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextExportOptions options;
        options.format = ExportFormat::ThreeMf;
        c.set(options.print);
        // exportText must throw ExportError; if it returns, the case fails as having raised no
        // error.
        try {
            exportText(latoShape(QStringLiteral("O")), options, dir.filePath(QStringLiteral("x.3mf")));
            ADD_FAILURE() << "no error";
        } catch (const ExportError& e) {
            // The message need only contain the expected words, such as the option's name.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // Every case shares one directory, so checking after each shows that case left nothing
        // behind, not even a partly written file.
        EXPECT_TRUE(test::directoryEntries(dir.path()).isEmpty());
    }
}

// The command line refuses what no print can be made of before building anything (exit 2), and
// a body file that exists is not replaced without --force (exit 1), with nothing written.
TEST(PrintCommandLine, RefusedValuesExitWithAUsageError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        QStringList arguments;
        int exitCode;
        const char* message;
    } cases[] = {
        {"nan_margin", {"--plate", "rect", "--margin", "nan"}, 2, "--margin"},
        {"margin_1e9", {"--plate", "rect", "--margin", "1e9"}, 2, "--margin"},
        {"engraving_deeper_than_plate", {"--plate", "rect", "--plate-thickness", "2", "--engrave", "3"}, 2,
         "less than the plate's thickness"},
        {"unknown_plate", {"--plate", "hexagon"}, 2, "expected rect, rounded"},
        {"margin_without_plate", {"--margin", "2"}, 2, "--plate"},
        {"emboss_and_engrave", {"--plate", "rect", "--emboss", "1", "--engrave", "1"}, 2, "exclude"},
        {"split_glb", {"--split", "--format", "glb"}, 2, "--split"},
        {"bevel_on_plate", {"--plate", "rect", "--bevel-size", "0.02", "--bevel-depth", "0.02"}, 2, "bevel"},
        {"zero_color_layers", {"--color-layers", "0", "--layer-height", "0.2"}, 2, "--color-layers"},
        {"split_file_exists", {"--plate", "rect", "--split"}, 1, "already exists"},
    };
    // An empty file where the split text body would go; the last case must refuse to replace it.
    QFile taken(dir.filePath(QStringLiteral("tag-text.stl")));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess process;
        process.setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(test::text3dProgram(),
                      QStringList{QStringLiteral("Tag"), QStringLiteral("-o"), QStringLiteral("tag.stl")} + c.arguments);
        // Waits up to 60 seconds for the program to finish.
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), c.exitCode);
        EXPECT_TRUE(QString::fromUtf8(process.readAllStandardError()).contains(QLatin1String(c.message)));
        // After every case only the file made above remains: refused runs write nothing, and the
        // existing file is left in place.
        EXPECT_EQ(test::directoryEntries(dir.path()), QStringList{QStringLiteral("tag-text.stl")});
    }
}

}  // namespace
}  // namespace morvex
