// A View3D pick on a TextGeometry gives the letter drawn at that pixel, whether the pick lands on
// a letter's face, its wall or its bevel: the letters are turned toward the camera, each
// surface's screen position is found from the geometry's own triangles, and the pixel there
// shows that surface's material before it is picked.

#include "QuickTestSupport.h"

#include <QQuick3DGeometry>
#include <QQuickItem>
#include <QTest>
#include <QVector3D>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace morvex::test {
namespace {

const QColor kFaceRed(255, 0, 0);
const QColor kSideBlue(0, 0, 255);

enum class Surface { Face, Wall, Bevel };

const char* nameOf(Surface s)
{
    switch (s) {
    case Surface::Face: return "face";
    case Surface::Wall: return "wall";
    case Surface::Bevel: return "bevel";
    }
    return "?";
}

struct Triangle {
    QVector3D a, b, c;
    QVector3D normal() const { return QVector3D::crossProduct(b - a, c - a).normalized(); }
    float area() const { return QVector3D::crossProduct(b - a, c - a).length() / 2; }
    QVector3D middle() const { return (a + b + c) / 3; }
};

// What kind of surface a triangle of the mesh is, by its normal in the model's space.
std::optional<Surface> surfaceOf(const QVector3D& n)
{
    if (n.z() > 0.99f)
        return Surface::Face;
    if (std::abs(n.z()) < 0.01f && std::abs(n.y()) < 0.01f)
        return Surface::Wall;
    if (n.z() > 0.3f && n.z() < 0.95f && std::abs(n.y()) < 0.01f)
        return Surface::Bevel;
    return std::nullopt;
}

// The largest triangle of that kind on the letter (left or right of the middle) whose normal
// turns toward the camera once the scene's 35 degrees about Y are applied.
std::optional<Triangle> largestFacingTriangle(const QQuick3DGeometry& g, Surface surface, bool left)
{
    const QByteArray vertices = g.vertexData(), indices = g.indexData();
    const auto* v = reinterpret_cast<const float*>(vertices.constData());
    const auto* index = reinterpret_cast<const quint32*>(indices.constData());
    const auto position = [&](quint32 i) { return QVector3D(v[i * 6], v[i * 6 + 1], v[i * 6 + 2]); };
    const float middleX = (g.boundsMin().x() + g.boundsMax().x()) / 2;
    const float turn = qDegreesToRadians(35.0f);
    std::optional<Triangle> best;
    for (qsizetype i = 0; i + 2 < indices.size() / 4; i += 3) {
        const Triangle t{position(index[i]), position(index[i + 1]), position(index[i + 2])};
        const QVector3D n = t.normal();
        const float turnedZ = -std::sin(turn) * n.x() + std::cos(turn) * n.z(); // toward the camera
        if (surfaceOf(n) != surface || turnedZ < 0.3f || (t.middle().x() < middleX) != left)
            continue;
        if (!best || t.area() > best->area())
            best = t;
    }
    return best;
}

struct PickCase {
    Surface surface;
    bool left;
};

class PickInView3D : public ::testing::TestWithParam<PickCase> {};

TEST_P(PickInView3D, GivesTheLetterDrawnWhereThePickLands)
{
    const PickCase c = GetParam();
    const auto view = showScene("PickScene.qml");
    QObject* root = view->rootObject();
    auto* geometry = qobject_cast<QQuick3DGeometry*>(root->property("geometry").value<QObject*>());
    ASSERT_TRUE(geometry);
    ASSERT_TRUE(waitFor([&] { return geometry->property("status").toInt() == 2; }));
    QTest::qWait(300);
    const QImage image = view->grabWindow();
    image.save(QStringLiteral("quick-view3d-pick.png"));

    const std::optional<Triangle> triangle = largestFacingTriangle(*geometry, c.surface, c.left);
    ASSERT_TRUE(triangle) << "no " << nameOf(c.surface) << " turned toward the camera";
    QVariant screen;
    QMetaObject::invokeMethod(root, "screenOf", Q_RETURN_ARG(QVariant, screen),
                              Q_ARG(QVariant, QVariant::fromValue(triangle->middle())));
    const QVector3D at = screen.value<QVector3D>();
    const QPoint pixel(qRound(at.x() * image.devicePixelRatio()), qRound(at.y() * image.devicePixelRatio()));
    // The surface is what is drawn there: faces red, walls and bevels blue.
    EXPECT_EQ(countPixels(image, QRect(pixel, QSize(1, 1)), c.surface == Surface::Face ? kFaceRed : kSideBlue, 10), 1)
        << nameOf(c.surface) << " at " << pixel.x() << ", " << pixel.y() << " is drawn as "
        << image.pixelColor(pixel).name().toStdString();

    QVariant index;
    QMetaObject::invokeMethod(root, "pickedCharacter", Q_RETURN_ARG(QVariant, index), Q_ARG(QVariant, at.x()),
                              Q_ARG(QVariant, at.y()));
    EXPECT_EQ(index.toInt(), c.left ? 0 : 4) << nameOf(c.surface) << " at " << at.x() << ", " << at.y();
    if (c.surface == Surface::Face) {
        // Quick 3D's own hit lies on the face's triangles, and the point alone names the letter.
        QMetaObject::invokeMethod(root, "pickedPoint", Q_RETURN_ARG(QVariant, index), Q_ARG(QVariant, at.x()),
                                  Q_ARG(QVariant, at.y()));
        EXPECT_EQ(index.toInt(), c.left ? 0 : 4);
    }
}

INSTANTIATE_TEST_SUITE_P(Surfaces, PickInView3D,
                         ::testing::Values(PickCase{Surface::Face, true}, PickCase{Surface::Face, false},
                                           PickCase{Surface::Wall, true}, PickCase{Surface::Wall, false},
                                           PickCase{Surface::Bevel, true}, PickCase{Surface::Bevel, false}),
                         [](const auto& info) {
                             return std::string(nameOf(info.param.surface)) + (info.param.left ? "_first" : "_last");
                         });

TEST(PickInView3D, APickBetweenTheLettersOrBesideThemGivesNone)
{
    const auto view = showScene("PickScene.qml");
    QObject* root = view->rootObject();
    auto* geometry = qobject_cast<QQuick3DGeometry*>(root->property("geometry").value<QObject*>());
    ASSERT_TRUE(waitFor([&] { return geometry->property("status").toInt() == 2; }));
    QTest::qWait(300);
    const QImage image = view->grabWindow();
    // The middle of the text, between the two I's (white there), and a corner of the window.
    QVariant screen;
    const QVector3D lo = geometry->boundsMin(), hi = geometry->boundsMax();
    QMetaObject::invokeMethod(root, "screenOf", Q_RETURN_ARG(QVariant, screen),
                              Q_ARG(QVariant, QVariant::fromValue((lo + hi) / 2)));
    const QVector3D between = screen.value<QVector3D>();
    for (const QPointF p : {QPointF(between.x(), between.y()), QPointF(5, 5)}) {
        ASSERT_EQ(countPixels(image, QRect(p.toPoint() * image.devicePixelRatio(), QSize(1, 1)), Qt::white, 2), 1);
        QVariant index;
        QMetaObject::invokeMethod(root, "pickedCharacter", Q_RETURN_ARG(QVariant, index), Q_ARG(QVariant, p.x()),
                                  Q_ARG(QVariant, p.y()));
        EXPECT_EQ(index.toInt(), -1) << "at " << p.x() << ", " << p.y();
    }
}

TEST(PickInView3D, AnythingButAViewAndItsPickIsRefusedWithAWarning)
{
    const auto view = showScene("PickScene.qml");
    QObject* geometry = view->rootObject()->property("geometry").value<QObject*>();
    QuickWarnings warnings;
    int index = 0;
    QMetaObject::invokeMethod(geometry, "characterAtPick", Q_RETURN_ARG(int, index),
                              Q_ARG(QObject*, view->rootObject()), Q_ARG(QVariant, QVariant(42)));
    EXPECT_EQ(index, -1);
    ASSERT_EQ(warnings.messages().size(), 1);
    EXPECT_TRUE(warnings.messages().first().contains(QStringLiteral("characterAtPick")));
}

} // namespace
} // namespace morvex::test
