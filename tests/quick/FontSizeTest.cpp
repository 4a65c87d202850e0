// Both QML types take the letters' size from font.pointSize, by one rule: one em is a tenth of
// the point size in the text's own 3D space (TextGeometry's model space, TextView3D's world).

#include "QuickTestSupport.h"

#include <QQuick3DGeometry>
#include <QQuickItem>
#include <QTest>
#include <QVector3D>

#include <gtest/gtest.h>

#include <cmath>

namespace morvex::test {
namespace {

TEST(FontSize, SetsTextGeometrysUnitsPerEmAndItsPicking)
{
    QQmlEngine engine;
    const auto small = createQml(
        engine, "import QtQuick\nimport Morvex\nTextGeometry { text: \"I   I\"; font.family: \"DejaVu Sans\"; "
                "font.pointSize: 10; extrusion: 0.25; asynchronous: false }");
    const auto large = createQml(
        engine, "import QtQuick\nimport Morvex\nTextGeometry { text: \"I   I\"; font.family: \"DejaVu Sans\"; "
                "font.pointSize: 25; extrusion: 0.25; asynchronous: false }");
    ASSERT_TRUE(small && large);
    ASSERT_TRUE(
        waitFor([&] { return small->property("status").toInt() == 2 && large->property("status").toInt() == 2; }));
    const auto* s = qobject_cast<QQuick3DGeometry*>(small.get());
    const auto* l = qobject_cast<QQuick3DGeometry*>(large.get());
    // The same mesh, 2.5 times as large; lengths given in em (the depth) scale with it.
    EXPECT_EQ(small->property("triangleCount"), large->property("triangleCount"));
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(l->boundsMin()[axis], 2.5f * s->boundsMin()[axis], 1e-4f) << "axis " << axis;
        EXPECT_NEAR(l->boundsMax()[axis], 2.5f * s->boundsMax()[axis], 1e-4f) << "axis " << axis;
    }
    EXPECT_NEAR(s->boundsMax().z() - s->boundsMin().z(), 0.25f, 1e-4f); // 0.25 em at one unit to the em
    // Picking takes points and rays in the model's units.
    const float midY = (l->boundsMin().y() + l->boundsMax().y()) / 2;
    const float stem = 0.04f * 2.5f;
    int index = -2;
    QMetaObject::invokeMethod(large.get(), "characterAtPoint", Q_RETURN_ARG(int, index),
                              Q_ARG(QVector3D, QVector3D(l->boundsMax().x() - stem, midY, l->boundsMax().z())));
    EXPECT_EQ(index, 4);
    QMetaObject::invokeMethod(large.get(), "characterAtPoint", Q_RETURN_ARG(int, index),
                              Q_ARG(QVector3D, QVector3D(l->boundsMax().x() - stem, midY, l->boundsMax().z() + 0.1f)));
    EXPECT_EQ(index, -1); // a tenth of a unit in front: 0.04 em, beyond the point's tolerance
    QMetaObject::invokeMethod(large.get(), "characterAt", Q_RETURN_ARG(int, index),
                              Q_ARG(QVector3D, QVector3D(l->boundsMin().x() + stem, midY, 10)),
                              Q_ARG(QVector3D, QVector3D(0, 0, -1)));
    EXPECT_EQ(index, 0);
    // Without a size, the view's 8.25 points, whatever the application's font.
    const auto unsized = createQml(engine, "import QtQuick\nimport Morvex\nTextGeometry { text: \"I   I\"; "
                                           "font.family: \"DejaVu Sans\"; extrusion: 0.25; asynchronous: false }");
    ASSERT_TRUE(unsized);
    ASSERT_TRUE(waitFor([&] { return unsized->property("status").toInt() == 2; }));
    EXPECT_NEAR(qobject_cast<QQuick3DGeometry*>(unsized.get())->boundsMax().y(), 0.825f * s->boundsMax().y(), 1e-4f);
    // A size change rebuilds at the new size.
    QFont font = large->property("font").value<QFont>();
    font.setPointSizeF(5);
    large->setProperty("font", font);
    ASSERT_TRUE(waitFor([&] { return std::abs(l->boundsMax().x() - 0.5f * s->boundsMax().x()) < 1e-4f; }))
        << l->boundsMax().x() << " against " << s->boundsMax().x();
}

// The distance between the middles of the two letters of "I   I" along the view's middle row,
// as TextView3D's own picking finds them; -1 unless it finds two letters.
double letterDistance(QQuickItem* view)
{
    QList<double> middles;
    int run = -1;
    for (int x = 0; x <= 313; ++x) {
        int hit = -1;
        if (x < 313)
            QMetaObject::invokeMethod(view, "characterAt", Q_RETURN_ARG(int, hit), Q_ARG(qreal, x + 0.5),
                                      Q_ARG(qreal, 132.5));
        if (hit >= 0 && run < 0)
            run = x;
        if (hit < 0 && run >= 0) {
            middles << (run + x - 1) / 2.0;
            run = -1;
        }
    }
    return middles.size() == 2 ? middles[1] - middles[0] : -1.0;
}

TEST(FontSize, SetsTextView3DsLettersAsItSetsTextGeometrys)
{
    const auto window = showScene("TextViewScene.qml");
    auto* view = window->rootObject()->findChild<QQuickItem*>(QStringLiteral("view"));
    ASSERT_TRUE(view);
    view->setProperty("text", QStringLiteral("I   I"));
    ASSERT_TRUE(waitFor([&] { return letterDistance(view) > 0; }));
    const double at8 = letterDistance(view);
    QFont half = view->property("font").value<QFont>();
    half.setPointSizeF(4.125);
    view->setProperty("font", half);
    ASSERT_TRUE(waitFor([&] { return std::abs(letterDistance(view) - at8 / 2) < 3; }))
        << letterDistance(view) << " pixels apart at 4.125 points, " << at8 << " at 8.25";
}

} // namespace
} // namespace morvex::test
