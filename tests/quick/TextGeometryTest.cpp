// TextGeometry without a window: the mesh it hands to Quick 3D (closed solids, two subsets
// that share the triangles out), its status through a build, picking, and refused values.

#include "MeshChecks.h"
#include "QuickTestSupport.h"

#include <QQuick3DGeometry>
#include <QSignalSpy>
#include <QTest>
#include <QVector3D>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace morvex::test {
namespace {

// Members are destroyed in reverse order, so the object goes before the engine that created it.
struct Geometry {
    QQmlEngine engine;
    std::unique_ptr<QObject> object;
    // Null when creation failed or the root is not a QQuick3DGeometry.
    QQuick3DGeometry* geometry() const { return qobject_cast<QQuick3DGeometry*>(object.get()); }
    // Dereferences object, so callers must check object first.
    int status() const { return object->property("status").toInt(); }
};

// Compared with the QML "status" property as ints: Null 0, Loading 1, Ready 2, Error 3.
enum Status { Null, Loading, Ready, Error };

// A TextGeometry from QML with the given bindings, built synchronously unless they say otherwise.
std::unique_ptr<Geometry> makeGeometry(const QByteArray& bindings, bool asynchronous = false)
{
    // The caller's bindings are spliced verbatim inside the braces, so they must be QML property
    // assignments separated by semicolons.
    auto g = std::make_unique<Geometry>();
    // 10 points: one unit of the model's space to the em.
    g->object = createQml(g->engine,
                          "import QtQuick\nimport Morvex\nTextGeometry { font.family: \"DejaVu Sans\"; font.pointSize: 10; "
                          "asynchronous: " + QByteArray(asynchronous ? "true" : "false") + "; " + bindings + " }");
    // Only synchronous builds are waited for. Empty text stays Null, so the second clause ends the
    // wait for it at once.
    if (g->object && !asynchronous) {
        EXPECT_TRUE(waitFor([&] { return g->status() != Null || g->object->property("text").toString().isEmpty(); }));
    }
    return g;
}

// The vertex and index data Quick 3D gets, as the library tests' mesh type.
TextMesh meshOf(const QQuick3DGeometry& g)
{
    TextMesh mesh;
    const QByteArray vertices = g.vertexData();
    const QByteArray indices = g.indexData();
    // 24 bytes are six floats per vertex, position xyz then normal xyz, which is how the loop
    // reads them. For example, 48 bytes give two vertices.
    EXPECT_EQ(g.stride(), 24);
    const auto* v = reinterpret_cast<const float*>(vertices.constData());
    const std::size_t count = static_cast<std::size_t>(vertices.size()) / 24;
    for (std::size_t i = 0; i < count; ++i)
        mesh.vertices.push_back({QVector3D(v[i * 6], v[i * 6 + 1], v[i * 6 + 2]),
                                 QVector3D(v[i * 6 + 3], v[i * 6 + 4], v[i * 6 + 5])});
    // Four bytes per index, copied as raw 32-bit values.
    mesh.indices.resize(static_cast<std::size_t>(indices.size()) / 4);
    std::memcpy(mesh.indices.data(), indices.constData(), static_cast<std::size_t>(indices.size()));
    // Subset 0 holds the faces, as the mesh test checks. It is 0 when there is no subset.
    mesh.faceIndexCount = static_cast<std::size_t>(g.subsetCount() > 0 ? g.subsetCount(0) : 0);
    mesh.boundsMin = g.boundsMin();
    mesh.boundsMax = g.boundsMax();
    return mesh;
}

// name becomes the instance's test-name suffix, so it may hold only letters, digits and
// underscores.
struct MeshCase {
    const char* name;
    QByteArray bindings;
};

class TextGeometryMesh : public ::testing::TestWithParam<MeshCase> {};

TEST_P(TextGeometryMesh, IsAClosedSolidWithTwoSubsetsCoveringEveryTriangleOnce)
{
    const auto g = makeGeometry(GetParam().bindings);
    ASSERT_TRUE(g->object);
    // On failure the build's errorString is printed.
    ASSERT_EQ(g->status(), Ready) << g->object->property("errorString").toString().toStdString();
    const QQuick3DGeometry& geometry = *g->geometry();
    const TextMesh mesh = meshOf(geometry);
    ASSERT_FALSE(mesh.empty());
    EXPECT_TRUE(isClosedManifold(mesh));
    EXPECT_TRUE(noDegenerateTriangles(mesh));
    EXPECT_TRUE(normalsAgreeWithWinding(mesh));
    EXPECT_TRUE(boundsMatchVertices(mesh));
    // A positive signed volume means the winding faces outward overall.
    EXPECT_GT(signedVolume(mesh), 0.0);

    // faces then sides, back to back from the first index to the last: a Model's first material
    // on the caps, its second on the walls and bevels.
    ASSERT_EQ(geometry.subsetCount(), 2);
    EXPECT_EQ(geometry.subsetName(0), QStringLiteral("faces"));
    EXPECT_EQ(geometry.subsetName(1), QStringLiteral("sides"));
    EXPECT_EQ(geometry.subsetOffset(0), 0);
    // Subset 1 starts where subset 0 ends, and together they cover every index.
    EXPECT_EQ(geometry.subsetOffset(1), geometry.subsetCount(0));
    EXPECT_EQ(geometry.subsetCount(0) + geometry.subsetCount(1), static_cast<int>(mesh.indices.size()));
    EXPECT_GT(geometry.subsetCount(0), 0);
    EXPECT_GT(geometry.subsetCount(1), 0);
    // The faces subset holds whole triangles only.
    EXPECT_EQ(geometry.subsetCount(0) % 3, 0);
    // Caps face front or back; every triangle of the faces subset does.
    for (std::size_t i = 0; i < mesh.faceIndexCount; ++i)
        ASSERT_NEAR(std::abs(mesh.vertices[mesh.indices[i]].normal.z()), 1.0f, 1e-4f) << "index " << i;
    // triangleCount matches the index data: three indices per triangle.
    EXPECT_EQ(g->object->property("triangleCount").toInt(), static_cast<int>(mesh.indices.size() / 3));
}

// Each case varies layout, bevel, wrap, quality or font options, and each must still give a closed
// solid.
INSTANTIATE_TEST_SUITE_P(Texts, TextGeometryMesh,
    ::testing::Values(
        MeshCase{"two_lines", R"(text: "Morvex\nActiveX")"},
        MeshCase{"rounded_bevel", R"(text: "Bevel 8"; bevelSize: 0.03; bevelDepth: 0.03; bevelSegments: 4)"},
        MeshCase{"right_aligned_spaced_italic",
                 R"(text: "ab\ncd"; alignment: Qt.AlignRight; letterSpacing: 0.2; lineSpacing: 1.5; font.italic: true)"},
        MeshCase{"wrapped_deep_coarse", R"(text: "one two three four"; wrapWidth: 3; extrusion: 2; quality: 1)"},
        MeshCase{"underlined_overlapping", R"(text: "xx"; letterSpacing: -0.4; font.underline: true)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The statuses a geometry went through, as QML sees them.
QList<int> seenStatuses(const QObject& object)
{
    QList<int> seen;
    // "seen" is the JavaScript array that kWatched's onStatusChanged appends to.
    for (const QVariant& v : object.property("seen").toList())
        seen << v.toInt();
    return seen;
}

// No text or asynchronous binding, so the tests use the defaults: a non-empty text and
// asynchronous building.
constexpr const char* kWatched = "import QtQuick\nimport Morvex\nTextGeometry { font.family: \"DejaVu Sans\"; font.pointSize: 10; "
                                 "property var seen: []; onStatusChanged: seen.push(status) }";

TEST(TextGeometry, StatusGoesLoadingThenReadyForALongAsynchronousText)
{
    QQmlEngine engine;
    const auto object = createQml(engine, kWatched);
    ASSERT_TRUE(object);
    EXPECT_TRUE(object->property("asynchronous").toBool()); // the default
    ASSERT_TRUE(waitFor([&] { return object->property("status").toInt() == Ready; })); // "Morvex"
    // Resets the record, so only the transitions the new text causes are checked.
    object->setProperty("seen", QVariantList());

    QString text;
    // 5000 letters cycling a to z, with a space after every seventh (i % 7 == 6); for example, i =
    // 6 adds "g ".
    for (int i = 0; i < 5000; ++i)
        text += QChar(u'a' + i % 26) + (i % 7 == 6 ? QStringLiteral(" ") : QString());
    const int before = object->property("triangleCount").toInt();
    object->setProperty("text", text);
    // Up to 60 s, but it stops once two transitions are recorded.
    ASSERT_TRUE(waitFor([&] { return seenStatuses(*object).size() >= 2; }, 60000));
    EXPECT_EQ(seenStatuses(*object), (QList<int>{Loading, Ready}));
    // The long text must give more than 100 times the default text's triangles.
    EXPECT_GT(object->property("triangleCount").toInt(), 100 * before);
    EXPECT_TRUE(object->property("errorString").toString().isEmpty());
}

TEST(TextGeometry, ANewerTextWhileBuildingEndsWithTheNewerTextOnly)
{
    QQmlEngine engine;
    const auto object = createQml(engine, kWatched);
    ASSERT_TRUE(object);
    ASSERT_TRUE(waitFor([&] { return object->property("status").toInt() == Ready; })); // "Morvex"
    object->setProperty("seen", QVariantList());
    object->setProperty("text", QString(3000, u'W'));
    // Waits until the 3,000-W build is under way, so the next set really arrives mid-build.
    ASSERT_TRUE(waitFor([&] { return object->property("status").toInt() == Loading; }));
    object->setProperty("text", QStringLiteral("I")); // while the 3,000 W's build
    ASSERT_TRUE(waitFor([&] { return object->property("status").toInt() == Ready; }, 60000));
    const auto* geometry = qobject_cast<QQuick3DGeometry*>(object.get());
    EXPECT_LT(geometry->boundsMax().x() - geometry->boundsMin().x(), 1.0f); // one letter, not 3,000
    // The stale build ends without a word: no second Ready, no Error.
    QTest::qWait(200);
    EXPECT_EQ(seenStatuses(*object).count(Ready), 1);
    EXPECT_EQ(seenStatuses(*object).count(Error), 0);
}

TEST(TextGeometry, ATextTheBuilderRefusesGivesErrorAndAnEmptyMesh)
{
    QQmlEngine engine;
    // Created before the object, so the refusal's warning is recorded.
    QuickWarnings warnings;
    const auto object = createQml(engine, kWatched);
    ASSERT_TRUE(object);
    ASSERT_TRUE(waitFor([&] { return object->property("status").toInt() == Ready; }));
    // 3 Mi UTF-16 units, above the 2 Mi limit.
    object->setProperty("text", QString(3 * 1024 * 1024, u'x')); // over the builder's 2 Mi units
    ASSERT_TRUE(waitFor([&] { return object->property("status").toInt() == Error; }, 60000))
        << "status " << object->property("status").toInt() << ", seen " << seenStatuses(*object).size();
    EXPECT_TRUE(object->property("errorString").toString().contains(QStringLiteral("UTF-16 units")))
        << object->property("errorString").toString().toStdString();
    EXPECT_EQ(object->property("triangleCount").toInt(), 0);
    EXPECT_EQ(qobject_cast<QQuick3DGeometry*>(object.get())->subsetCount(), 0);
    // Exactly one warning for the refused text.
    EXPECT_EQ(warnings.messages().size(), 1);

    object->setProperty("text", QStringLiteral("ok")); // and it recovers
    ASSERT_TRUE(waitFor([&] { return object->property("status").toInt() == Ready; }));
    EXPECT_TRUE(object->property("errorString").toString().isEmpty());
    EXPECT_GT(object->property("triangleCount").toInt(), 0);
}

TEST(TextGeometry, EmptyTextIsNullWithNoTriangles)
{
    // makeGeometry's wait ends at once here, because empty text satisfies its second clause.
    const auto g = makeGeometry(R"(text: "")");
    EXPECT_EQ(g->status(), Null);
    EXPECT_EQ(g->object->property("triangleCount").toInt(), 0);
}

TEST(TextGeometry, APointOrARayInTheMiddleOfALetterGivesItsIndex)
{
    // Two I's three spaces apart: each stem is its glyph's whole box.
    const auto g = makeGeometry(R"(text: "I   I"; alignment: Qt.AlignLeft)");
    ASSERT_EQ(g->status(), Ready);
    const QVector3D lo = g->geometry()->boundsMin(), hi = g->geometry()->boundsMax();
    // The vertical middle of the bounds, where both stems are.
    const float midY = (lo.y() + hi.y()) / 2;
    const float stem = 0.04f; // inside a bold stem from either edge
    int index = -1;
    const auto rayAt = [&](float x, float z, float dz) {
        QMetaObject::invokeMethod(g->object.get(), "characterAt", Q_RETURN_ARG(int, index),
                                  Q_ARG(QVector3D, QVector3D(x, midY, z)), Q_ARG(QVector3D, QVector3D(0, 0, dz)));
        return index;
    };
    const auto pointAt = [&](QVector3D p) {
        QMetaObject::invokeMethod(g->object.get(), "characterAtPoint", Q_RETURN_ARG(int, index), Q_ARG(QVector3D, p));
        return index;
    };
    EXPECT_EQ(rayAt(lo.x() + stem, 5, -1), 0);
    EXPECT_EQ(rayAt(hi.x() - stem, 5, -1), 4);
    EXPECT_EQ(rayAt(hi.x() - stem, -5, 1), 4);            // from behind
    // The midpoint falls among the spaces, which have no geometry.
    EXPECT_EQ(rayAt((lo.x() + hi.x()) / 2, 5, -1), -1);   // between the letters
    EXPECT_EQ(pointAt({lo.x() + stem, midY, hi.z()}), 0); // on the front face
    EXPECT_EQ(pointAt({hi.x() - stem, midY, lo.z()}), 4); // on the back face
    // x at boundsMax lies on the second I's right wall.
    EXPECT_EQ(pointAt({hi.x(), midY, 0}), 4);             // on the right wall
    EXPECT_EQ(pointAt({lo.x() + stem, midY, hi.z() + 1}), -1); // in front of it
    EXPECT_EQ(pointAt({(lo.x() + hi.x()) / 2, midY, hi.z()}), -1);
}

TEST(TextGeometry, ATextChangeMakesANewMeshAndSaysSo)
{
    const auto g = makeGeometry(R"(text: "I")");
    const QMetaObject* meta = g->object->metaObject();
    // The notify signal is looked up through the meta-object, so no signal name is assumed.
    QSignalSpy meshChanged(g->object.get(), meta->property(meta->indexOfProperty("triangleCount")).notifySignal());
    QSignalSpy textChanged(g->object.get(), meta->property(meta->indexOfProperty("text")).notifySignal());
    const int before = g->object->property("triangleCount").toInt();
    g->object->setProperty("text", QStringLiteral("Wide words"));
    // textChanged must stay at 1 below, proving that the second, equal set emits nothing.
    g->object->setProperty("text", QStringLiteral("Wide words")); // the same: no signal
    ASSERT_TRUE(waitFor([&] { return meshChanged.count() > 0; }));
    EXPECT_EQ(textChanged.count(), 1);
    // "Wide words" against one I: more than five times the triangles.
    EXPECT_GT(g->object->property("triangleCount").toInt(), 5 * before);
}

// A value the widget refuses: logged, named, and nothing changes (no signal, no rebuild).
struct RefusedValue {
    // Passed to property() and setProperty(); the warning must contain it.
    const char* property;
    QVariant value;
};

class TextGeometryRefuses : public ::testing::TestWithParam<RefusedValue> {};

TEST_P(TextGeometryRefuses, WithAWarningNamingThePropertyAndChangesNothing)
{
    const auto g = makeGeometry(R"(text: "Hi")");
    ASSERT_EQ(g->status(), Ready);
    QObject& object = *g->object;
    const char* name = GetParam().property;
    // Read before the set, to compare with afterwards.
    const QVariant before = object.property(name);
    const int triangles = object.property("triangleCount").toInt();
    const QMetaObject* meta = object.metaObject();
    QSignalSpy changed(&object, meta->property(meta->indexOfProperty(name)).notifySignal());
    // Created after the build, so only the set's warning counts; construction clears earlier
    // messages.
    QuickWarnings warnings;
    object.setProperty(name, GetParam().value);
    // Lets any queued work from the set run before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(object.property(name), before);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(object.property("triangleCount").toInt(), triangles);
    EXPECT_EQ(g->status(), Ready);
    ASSERT_EQ(warnings.messages().size(), 1);
    EXPECT_TRUE(warnings.messages().first().contains(QLatin1String(name))) << warnings.messages().first().toStdString();
    EXPECT_TRUE(warnings.messages().first().startsWith(QStringLiteral("TextGeometry: ")));
}

// A font sized in pixels, listed below among the values TextGeometry refuses.
QFont pixelFont()
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(20);
    return f;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Values past each range's ends, non-finite numbers, a justified or left-and-right alignment, the
// pixel-sized font, and a font whose family name is 300 characters long.
INSTANTIATE_TEST_SUITE_P(Values, TextGeometryRefuses,
    ::testing::Values(
        RefusedValue{"extrusion", 0.0}, RefusedValue{"extrusion", 11.0}, RefusedValue{"extrusion", kNaN},
        RefusedValue{"extrusion", -kInf}, RefusedValue{"bevelSize", 2.0}, RefusedValue{"bevelDepth", kInf},
        RefusedValue{"bevelSegments", 0}, RefusedValue{"bevelSegments", 17}, RefusedValue{"quality", 0},
        RefusedValue{"quality", 11}, RefusedValue{"lineSpacing", 0.01}, RefusedValue{"letterSpacing", -2.0},
        RefusedValue{"wrapWidth", -1.0}, RefusedValue{"wrapWidth", 1e9}, RefusedValue{"smoothAngle", 181.0},
        RefusedValue{"smoothAngle", kNaN},
        RefusedValue{"alignment", QVariant::fromValue(Qt::Alignment(Qt::AlignJustify))},
        RefusedValue{"alignment", QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignRight))},
        RefusedValue{"font", QVariant::fromValue(pixelFont())},
        RefusedValue{"font", QVariant::fromValue(QFont(QString(300, u'F')))}));

} // namespace
} // namespace morvex::test
